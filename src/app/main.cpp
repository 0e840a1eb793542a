// QZ: the scales configurator. The program starts with the login window,
// whose loading does the whole set-up.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "apri_report.h"
#include "database.h"
#include "f_login.h"
#include "menuprincipale.h"
#include "paths.h"
#include "startup.h"
#include "qtdomande.h"
#include "registra_finestre.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The windows end the program themselves (login cancelled, main window
    // closed); the invisible restart window must not be mistaken for the last.
    app.setQuitOnLastWindowClosed(false);

    // Standard dialog buttons in Italian.
    qz::CARICA_TRADUZIONE_QT();

    qz::setProgramFolder(QCoreApplication::applicationDirPath());
    app.setWindowIcon(qz::iconaProgramma());
    // Finished reports open in the desktop's PDF viewer.
    qz::installaApriReport();

    qz::QtDomande domande;
    qz::setDomande(&domande);

    // The windows the main window opens.
    qz::REGISTRA_FINESTRE();

    int rc = 0;
    if (qz::F_LOGIN* login = qz::F_LOGIN::apri()) {
        // Start-up measuring (bench/): report the login window once it is
        // on screen and stop there.
        if (qEnvironmentVariableIsSet("QZ_ESCI_AL_LOGIN")) {
            QTimer::singleShot(0, login, [] {
                std::fputs("LOGIN\n", stdout);
                std::fflush(stdout);
                qz::CHIUDE_DB();
                QCoreApplication::exit(0);
            });
        }
        rc = app.exec();
    }
    qz::setDomande(nullptr);
    return rc;
}
