// RASTEL: one picture into a display picture file, from the command line
//   rastel source destination width height
// (names relative to the program folder). No window, no messages; the exit
// code is always 0.
#include <QCoreApplication>
#include <QStringList>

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
    // Picture decoders write their complaints straight to the console.
    const int nulla = open("/dev/null", O_WRONLY);
    if (nulla >= 0) {
        dup2(nulla, STDERR_FILENO);
        close(nulla);
    }
#endif
    QCoreApplication app(argc, argv);
    rastel::esegui(QCoreApplication::applicationDirPath(),
                   rastel::rigaDaArgomenti(QCoreApplication::arguments().mid(1)));
    return 0;
}
