#include "attesa.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace qz {

void attendi(int ms)
{
    if (ms <= 0)
        return;
    QElapsedTimer trascorso;
    trascorso.start();
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer fine;
        fine.setSingleShot(true);
        fine.setTimerType(Qt::PreciseTimer);
        QObject::connect(&fine, &QTimer::timeout, &loop, &QEventLoop::quit);
        fine.start(ms);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A loop that cannot run (the application is quitting) still keeps the
    // pause its whole length.
    const qint64 resto = ms - trascorso.elapsed();
    if (resto > 0)
        QThread::msleep(static_cast<unsigned long>(resto));
}

} // namespace qz
