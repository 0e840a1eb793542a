/*
 * Changes the surroundings of a test for the life of an object, and waits for conditions in the
 * event loop. Constructors lower a limit, mount a file system, switch the program folder or
 * install a scripted answerer, and destructors take that back. Limit, folder and answerer are
 * process-wide, so nested objects of one kind must end in reverse order.
 */
#include "testsupport.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>

#include "paths.h"

namespace qztest {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // By default this signal ends the process; ignored, it lets the write fail with an error the
    // tested code can handle. It stays ignored after the scope. Only the soft limit is lowered, as
    // a lowered hard limit could not be raised again without privileges.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit l = old_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
}

FileSizeLimit::~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

FileSystemProva::FileSystemProva(qint64 byte)
{
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir(QStringLiteral("fs"))) {
        perche_ = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray opzioni = "size=" + QByteArray::number(byte) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0, opzioni.constData()) != 0) {
        perche_ = QStringLiteral("cannot mount a tmpfs here (") + QString::fromLocal8Bit(std::strerror(errno)) +
                  QStringLiteral("); needs root");
        return;
    }
    montato_ = true;
}

FileSystemProva::~FileSystemProva()
{
    // Detaching works even while files on it are still open, and it runs before dir_ removes the
    // folder beneath.
    if (montato_)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool FileSystemProva::riempi()
{
    const int fd = ::open(QFile::encodeName(file(QStringLiteral(".riempimento"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray blocco(64 * 1024, 'r');
    int errore = 0;
    // A refused write is retried at half the size, 65536, 32768 and so on down to 1, and n reaches
    // 0 only when a single byte is refused. A success, even a short one, starts again from the
    // full block. The last error must be a full disk.
    for (;;) {
        qsizetype n = blocco.size();
        // Down to single bytes, so not even a short write finds room.
        while (n > 0 && ::write(fd, blocco.constData(), static_cast<size_t>(n)) < 0) {
            errore = errno;
            n /= 2;
        }
        if (n == 0)
            break;
    }
    ::close(fd);
    return errore == ENOSPC;
}

void FileSystemProva::svuota() { QFile::remove(file(QStringLiteral(".riempimento"))); }

bool FileSystemProva::solaLettura(bool si)
{
    const unsigned long flag = MS_REMOUNT | (si ? MS_RDONLY : 0);
    return montato_ && ::mount(nullptr, QFile::encodeName(path()).constData(), nullptr, flag, nullptr) == 0;
}

bool attendiFinche(const std::function<bool()>& fatto)
{
    if (fatto())
        return true;
    QEventLoop loop;
    QTimer controllo;
    controllo.setInterval(5);
    QObject::connect(&controllo, &QTimer::timeout, &loop, [&] {
        if (fatto())
            loop.quit();
    });
    QTimer guardia;
    guardia.setSingleShot(true);
    QObject::connect(&guardia, &QTimer::timeout, &loop, &QEventLoop::quit);
    controllo.start();
    guardia.start(120000);
    loop.exec();
    // Asked once more because the guard may have ended the loop. fatto() must therefore still hold
    // when called again after its first success.
    return fatto();
}

ProgramFolder::ProgramFolder() : previous_(qz::programFolder())
{
    qz::setProgramFolder(dir_.path());
}

ProgramFolder::~ProgramFolder() { qz::setProgramFolder(previous_); }

QByteArray ProgramFolder::read(const QString& name) const { return leggiFile(file(name)); }

QByteArray ProgramFolder::leggiFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void ProgramFolder::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The destructor leaves no answerer installed; it does not bring back an earlier one.
ScriptedDomande::ScriptedDomande() { qz::setDomande(this); }
ScriptedDomande::~ScriptedDomande() { qz::setDomande(nullptr); }

int ScriptedDomande::chiedi(const QString& testo, const QString&, int, int, const QStringList&)
{
    asked << testo;
    if (buttons_.empty())
        return 0;
    const int b = buttons_.front();
    buttons_.pop_front();
    return b;
}

// Goes through chiedi(), so both kinds of question draw on one queue of buttons and are recorded
// in one list, in the order asked.
int ScriptedDomande::msgBox(const QString& testo, int, const QString&, int)
{
    return chiedi(testo, {}, 0, 1, {});
}

QString ScriptedDomande::file(const qz::FileRequest& r)
{
    fileRequests << r;
    if (files_.empty())
        return {};
    const QString f = files_.front();
    files_.pop_front();
    return f;
}

void ScriptedDomande::tastierino(qz::KeypadRequest& r)
{
    asked << r.Testo;
    if (keypads_.empty()) {
        r.SCELTA = 0;
        return;
    }
    r.Valore = keypads_.front().first;
    r.SCELTA = keypads_.front().second;
    keypads_.pop_front();
}

QString binDir() { return qEnvironmentVariable("QZ_BIN_DIR"); }
QString sourceDir() { return qEnvironmentVariable("QZ_SOURCE_DIR"); }

} // namespace qztest
