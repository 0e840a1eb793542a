#include "scrittura.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errore.h"

namespace qz {

namespace {

// The reason in Italian: a full disk and a file size limit read alike, as
// the user can do the same about both.
bool fallito(QString* motivo, int numero)
{
    if (motivo)
        *motivo = motivoErrno(numero == EFBIG ? ENOSPC : numero);
    return false;
}

// A new name must survive a power cut too: the folder holding it is synced.
void sincronizzaCartella(const QString& file)
{
    const int cartella = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (cartella >= 0) {
        ::fsync(cartella);
        ::close(cartella);
    }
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


// A device (/dev/null, /dev/full) has no old content to keep: it is
// written straight, each write checked.
bool scriviDispositivo(const QByteArray& nome, const QByteArray& dati, QString* motivo)
{
    const int fd = ::open(nome.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fallito(motivo, errno);
    int errore = scriviTutto(fd, dati);
    if (::close(fd) != 0 && errore == 0)
        errore = errno;
    return errore == 0 || fallito(motivo, errore);
}

bool scrivi(const QString& richiesto, const QByteArray& dati, QString* motivo, bool privato)
{
    // A link keeps pointing where it did: the file it leads to is replaced.
    const QFileInfo collegamento(richiesto);
    const QString percorso = collegamento.isSymLink() && collegamento.exists() ? collegamento.canonicalFilePath()
                                                                             : richiesto;
    const QByteArray nome = QFile::encodeName(percorso);
    struct stat vecchio {};
    const bool esiste = ::stat(nome.constData(), &vecchio) == 0;
    if (esiste && S_ISDIR(vecchio.st_mode))
        return fallito(motivo, EISDIR);
    if (!esiste && errno != ENOENT)
        return fallito(motivo, errno);
    if (esiste && !S_ISREG(vecchio.st_mode))
        return scriviDispositivo(nome, dati, motivo);

    // A new file gets the usual permissions (the umask applies to the
    // temporary); an old one keeps its own.
    const QFileInfo info(percorso);
    QByteArray temporaneo;
    int fd = -1;
    for (int prova = 0; fd < 0 && prova < 100; ++prova) {
        temporaneo = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
                                       QString::number(QRandomGenerator::global()->generate(), 36));
        fd = ::open(temporaneo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privato ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fallito(motivo, errno);

    int errore = 0;
    if (privato || esiste)
        errore = ::fchmod(fd, privato ? mode_t(0600) : (vecchio.st_mode & 07777)) == 0 ? 0 : errno;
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
    sincronizzaCartella(percorso);
    return true;
}

} // namespace

bool scriviFileIntero(const QString& percorso, const QByteArray& dati, QString* motivo)
{
    return scrivi(percorso, dati, motivo, false);
}

bool scriviFilePrivato(const QString& percorso, const QByteArray& dati, QString* motivo)
{
    return scrivi(percorso, dati, motivo, true);
}

bool rinominaFile(const QString& da, const QString& a, QString* motivo)
{
    if (::rename(QFile::encodeName(da).constData(), QFile::encodeName(a).constData()) != 0)
        return fallito(motivo, errno);
    sincronizzaCartella(a);
    return true;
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
