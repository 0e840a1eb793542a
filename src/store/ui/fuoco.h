#pragma once
// The mark (yellow) of the control that holds an editor window's focus,
// one rule for every editor; each window paints the mark its own way.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QEvent;

namespace qz {

// Follows the focus among a window's controls and tells which focus events
// are a real change: the focus moving from one control of the window to
// another. The focus leaving the window (another window activated, a popup,
// a message box) and Qt giving it back to the control that had it are none,
// so the control keeps its mark and no handler runs again for it.
class FuocoFinestra {
public:
    // marca(control, true) marks a control, marca(control, false) unmarks it.
    FuocoFinestra(QWidget* finestra, std::function<void(QWidget*, bool)> marca);
    ~FuocoFinestra();
    // For a FocusIn or FocusOut of a followed control: marks or unmarks it
    // and returns true when it was a real change; false for any other event.
    bool evento(QObject* o, QEvent* e);
    // The control marked now, or null.
    QWidget* segnato() const { return segnato_; }

private:
    QWidget* finestra_;
    std::function<void(QWidget*, bool)> marca_;
    QPointer<QWidget> segnato_;
    std::unique_ptr<QObject> guardia_;   // ends the focus watch with this object
};

// The first focus of a window that is still loading: `controllo` gets it a
// moment later, unless the user has put it on a control of the window by then.
void primoFuoco(QWidget* finestra, QWidget* controllo);

} // namespace qz
