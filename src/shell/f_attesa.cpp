#include "f_attesa.h"

#include "f_login.h"

namespace qz {

F_ATTESA::F_ATTESA(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_ATTESA"));
    setWindowTitle(QStringLiteral("ATTENDERE..."));
    // One twip wide and high at the top left corner: nothing of it is seen.
    setGeometry(0, 0, 1, 1);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setSingleShot(true);
    timer_->setInterval(2000);
    connect(timer_, &QTimer::timeout, this, &F_ATTESA::Timer1_Timer);
    timer_->start();
}

F_ATTESA::~F_ATTESA() = default;

F_ATTESA* F_ATTESA::avvia()
{
    auto* w = new F_ATTESA;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

void F_ATTESA::Timer1_Timer()
{
    timer_->stop();
    F_LOGIN::apri();
    close();
}

} // namespace qz
