#pragma once
// The large on-screen keypad for one number. The caller creates a new
// instance, sets the public variables, shows it modally (exec) and reads
// SCELTA (1 confirmed, 0 cancelled or closed) and Valore afterwards.
#include <QDialog>
#include <QList>
#include <QString>
#include <cstdint>

#include "clsdigit2txt.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qz {

class F_PANELLO : public QDialog {
    Q_OBJECT
public:
    explicit F_PANELLO(QWidget* parent = nullptr);

    // In: the starting value; after "CONFERMA" the entered value; after "ANNULLA" 0.
    double Valore = 0;
    double MaxValore = 0;
    QString Testo;
    int16_t SCELTA = 0;
    int16_t CifreDecimali = 0;
    bool FlgInseriscePassword = false;
    bool FlgCheckMax = false;

    // The controls, for the owner's tests.
    QLabel* Label1 = nullptr;
    QLineEdit* Txt = nullptr;
    QList<QPushButton*> N; // 0..9 the digit keys, 10 "C"
    QList<QPushButton*> Cmd; // 0 "CONFERMA", 1 "ANNULLA"

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void carica();
    void tasto(int k);
    void conferma();
    void annulla();
    void mostraFormattato();
    void mostraGrezzo();
    QString maschera(const QString& t) const;
    QString formatta(const QString& t) const;
    int decimali() const { return CifreDecimali > 0 ? CifreDecimali : 0; }

    ClsDigit2Txt cifre_;
    QFrame* Frame1 = nullptr;
    QTimer* Timer1 = nullptr;
    bool caricato_ = false;
};

} // namespace qz
