#pragma once
// The login window: its loading runs the whole start-up, then it asks the
// operator's password and opens the main window.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz {

class F_LOGIN : public QWidget {
    Q_OBJECT
public:
    explicit F_LOGIN(QWidget* parent = nullptr);
    ~F_LOGIN() override;

    // The window's loading: the start-up, then caption, size and colours.
    // False when no database was chosen: the window has closed itself and
    // the program ends.
    bool carica();

    // Loads and shows a new login window (deleted when it closes). Null when
    // the start-up ended the program.
    static F_LOGIN* apri();

    // BT_CONFERMA / Enter in the password box.
    void conferma();
    // BT_EXIT "ANNULLA".
    void annulla();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLabel* Label1_ = nullptr;
    QLineEdit* TXT_PASS_ = nullptr;
    QCheckBox* Check1_ = nullptr;
    QPushButton* BT_CONFERMA_ = nullptr;
    QPushButton* BT_EXIT_ = nullptr;
    bool accesso_ = false;    // a login opened the main window
    bool inVerifica_ = false;
};

} // namespace qz
