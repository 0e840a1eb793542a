#include "fuoco.h"

#include <QApplication>
#include <QEvent>

namespace qz {

FuocoFinestra::FuocoFinestra(QWidget* finestra, std::function<void(QWidget*, bool)> marca)
    : finestra_(finestra), marca_(std::move(marca))
{
}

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

} // namespace qz
