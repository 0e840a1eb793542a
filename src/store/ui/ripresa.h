#pragma once
// A child window that must catch up when it comes back to the front (a
// change of counter made meanwhile) follows its MDI frame's activation.
#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>

namespace qz {

// Runs azione each time the window's frame is about to become active. The
// frame exists only once the window is shown, so this is called from
// showEvent; later calls find the link made and do nothing.
inline void allaRipresa(QWidget* finestra, std::function<void()> azione)
{
    auto* cornice = qobject_cast<QMdiSubWindow*>(finestra->parentWidget());
    if (!cornice || finestra->property("qzRipresaCollegata").toBool())
        return;
    finestra->setProperty("qzRipresaCollegata", true);
    QObject::connect(cornice, &QMdiSubWindow::aboutToActivate, finestra, std::move(azione));
}

} // namespace qz
