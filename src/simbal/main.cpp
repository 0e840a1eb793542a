// SIMBAL: the virtual scale. No command line; it starts idle.
#include <QApplication>

#include "fmain.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    simbal::FMAIN finestra;
    finestra.show();
    return app.exec();
}
