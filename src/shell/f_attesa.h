#pragma once
// The restart window: invisible, it shows the login window again two
// seconds after the main window has closed, so the whole start-up repeats.
#include <QTimer>
#include <QWidget>

namespace qz {

class F_ATTESA : public QWidget {
    Q_OBJECT
public:
    explicit F_ATTESA(QWidget* parent = nullptr);
    ~F_ATTESA() override;

    // Shows a new restart window (deleted when it closes).
    static F_ATTESA* avvia();

    // Timer1 fired: the login window is loaded and shown, this window closes.
    void Timer1_Timer();
    QTimer* Timer1() const { return timer_; }

private:
    QTimer* timer_ = nullptr;
};

} // namespace qz
