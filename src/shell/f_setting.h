#pragma once
// The settings dialog: three keys of the settings file, taken by the
// program at its next start.
#include <QDialog>
#include <array>

#include "fuoco.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qz {

class F_SETTING : public QDialog {
    Q_OBJECT
public:
    explicit F_SETTING(QWidget* parent = nullptr);
    ~F_SETTING() override;

    QLabel* LBL(int i) const { return lbl_.at(i); }
    QLineEdit* TXT(int i) const { return txt_.at(i); }
    QPushButton* Cmd(int i) const { return cmd_.at(i); }

    // "Salva": the three keys in order, each with its box's text without
    // the blanks around it; then the dialog closes.
    void salva();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    FuocoFinestra fuoco_;
    std::array<QLabel*, 7> lbl_{};
    std::array<QLineEdit*, 7> txt_{};
    std::array<QPushButton*, 2> cmd_{};
};

} // namespace qz
