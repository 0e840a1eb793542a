// RASTEL: one picture into a display picture file, from the command line
//   rastel source destination width height
// (names relative to the program folder). No window; the only message, one
// line on the console's error stream, says why a damaged source, the
// hand-over files or a failed write left no destination. The exit code is
// always 0.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "rastel.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
void silenzio(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(silenzio);
#ifdef Q_OS_UNIX
    // The console stays reachable for the program's own message.
    const int console = dup(STDERR_FILENO);
    // Picture decoders write their complaints straight to the console.
    const int nulla = open("/dev/null", O_WRONLY);
    if (nulla >= 0) {
        dup2(nulla, STDERR_FILENO);
        close(nulla);
    }
#endif
    QCoreApplication app(argc, argv);
    QString avviso;
    rastel::esegui(QCoreApplication::applicationDirPath(),
                   rastel::rigaDaArgomenti(QCoreApplication::arguments().mid(1)), &avviso);
    if (!avviso.isEmpty()) {
        const QByteArray testo = avviso.toLocal8Bit() + '\n';
#ifdef Q_OS_UNIX
        if (console >= 0) {
            [[maybe_unused]] const ssize_t scritti =
                write(console, testo.constData(), static_cast<size_t>(testo.size()));
        }
#else
        std::fputs(testo.constData(), stderr);
#endif
    }
    return 0;
}
