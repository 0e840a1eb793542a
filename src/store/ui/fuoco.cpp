#include "fuoco.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace qz {

FuocoFinestra::FuocoFinestra(QWidget* finestra, std::function<void(QWidget*, bool)> marca)
    : finestra_(finestra), marca_(std::move(marca)), guardia_(std::make_unique<QObject>())
{
    // Tab past a window's last control goes through its MDI frame, which
    // hands the focus on: the control left sees the frame, outside the
    // window, as the new focus and keeps its mark. The mark goes once the
    // focus lands on another control of the window, whichever way it came.
    QObject::connect(qApp, &QApplication::focusChanged, guardia_.get(), [this](QWidget*, QWidget* ora) {
        if (!segnato_ || !ora || ora == segnato_ || !finestra_->isAncestorOf(ora))
            return;
        QWidget* lasciato = segnato_;
        segnato_ = nullptr;
        marca_(lasciato, false);
    });
}

FuocoFinestra::~FuocoFinestra() = default;

bool FuocoFinestra::evento(QObject* o, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !finestra_->isAncestorOf(w))
        return false;
    if (e->type() == QEvent::FocusIn) {
        if (w == segnato_)
            return false;
        if (segnato_)
            marca_(segnato_, false);
        segnato_ = w;
        marca_(w, true);
        return true;
    }
    if (e->type() != QEvent::FocusOut)
        return false;
    // Qt names the new focus widget before it sends the focus-out. One
    // outside this window (or none while the control stays shown) means
    // the focus left the window, and comes back here.
    const QWidget* nuovo = QApplication::focusWidget();
    const bool fuori = nuovo ? !finestra_->isAncestorOf(nuovo) : w->isVisible();
    if (fuori || QApplication::activePopupWidget())
        return false;
    if (w == segnato_)
        segnato_ = nullptr;
    marca_(w, false);
    return true;
}

void primoFuoco(QWidget* finestra, QWidget* controllo)
{
    QTimer::singleShot(100, finestra, [finestra, c = QPointer<QWidget>(controllo)] {
        if (c && !finestra->isAncestorOf(QApplication::focusWidget()))
            c->setFocus();
    });
}

} // namespace qz
