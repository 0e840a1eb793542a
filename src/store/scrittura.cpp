#include "scrittura.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errore.h"

namespace qz {

namespace {

bool fallito(QString* motivo, int numero)
{
    if (motivo)
        *motivo = motivoScrittura(numero);
    return false;
}

// Every byte or the errno of the write that stopped short (a write that
// returns fewer bytes without an error is asked again, and then reports it).
int scriviTutto(int fd, const QByteArray& dati)
{
    const char* p = dati.constData();
    qsizetype resto = dati.size();
    while (resto > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(resto));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        p += n;
        resto -= n;
    }
    return 0;
}

mode_t umaskAttuale()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

bool scrivi(const QString& percorso, const QByteArray& dati, QString* motivo, bool privato)
{
    const QByteArray nome = QFile::encodeName(percorso);
    struct stat vecchio {};
    const bool esiste = ::stat(nome.constData(), &vecchio) == 0;
    if (esiste && S_ISDIR(vecchio.st_mode))
        return fallito(motivo, EISDIR);
    if (!esiste && errno != ENOENT)
        return fallito(motivo, errno);

    const QFileInfo info(percorso);
    QByteArray temporaneo = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                              QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temporaneo.data());
    if (fd < 0)
        return fallito(motivo, errno);

    const mode_t modo = privato ? mode_t(0600) : esiste ? (vecchio.st_mode & 07777) : (0666 & ~umaskAttuale());
    int errore = ::fchmod(fd, modo) == 0 ? 0 : errno;
    if (errore == 0)
        errore = scriviTutto(fd, dati);
    if (errore == 0 && ::fsync(fd) != 0)
        errore = errno;
    if (::close(fd) != 0 && errore == 0)
        errore = errno;
    if (errore == 0 && ::rename(temporaneo.constData(), nome.constData()) != 0)
        errore = errno;
    if (errore != 0) {
        ::unlink(temporaneo.constData());
        return fallito(motivo, errore);
    }
    // The new name itself must survive a power cut too.
    const int cartella = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (cartella >= 0) {
        ::fsync(cartella);
        ::close(cartella);
    }
    return true;
}

} // namespace

QString motivoScrittura(int numero)
{
    if (numero == EFBIG || numero == EDQUOT)
        numero = ENOSPC;
    return motivoErrno(numero);
}

bool scriviFileIntero(const QString& percorso, const QByteArray& dati, QString* motivo)
{
    return scrivi(percorso, dati, motivo, false);
}

bool scriviFilePrivato(const QString& percorso, const QByteArray& dati, QString* motivo)
{
    return scrivi(percorso, dati, motivo, true);
}

bool aggiungiAlFile(const QString& percorso, const QByteArray& righe, QString* motivo)
{
    const int fd = ::open(QFile::encodeName(percorso).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return fallito(motivo, errno);
    struct stat prima {};
    int errore = ::fstat(fd, &prima) == 0 ? 0 : errno;
    if (errore == 0 && !S_ISREG(prima.st_mode))
        errore = EISDIR;
    if (errore == 0) {
        errore = scriviTutto(fd, righe);
        if (errore != 0)
            while (::ftruncate(fd, prima.st_size) != 0 && errno == EINTR) {
            }
    }
    if (::close(fd) != 0 && errore == 0)
        errore = errno;
    return errore == 0 || fallito(motivo, errore);
}

} // namespace qz
