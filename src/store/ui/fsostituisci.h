#pragma once
// Asks for the replacement of one value: the current value ("DA", read-only),
// the new one ("A") and "PER TUTTI ". The caller creates an instance, sets the
// public variables, shows it modally and reads them afterwards.
#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qz {

class FSOSTITUISCI : public QDialog {
    Q_OBJECT
public:
    explicit FSOSTITUISCI(QWidget* parent = nullptr);

    QString ORIGINE;        // shown read-only
    QString DESTINAZIONE;   // in: proposed; after "Confermi" the typed value; after "Annulla" ""
    int16_t SCELTA = 0;     // 1 after "Confermi", else 0
    bool FLGNUMERO = false; // the replacement must read as a number
    int LUNGHEZZA = 0;      // the longest replacement its column takes; 0: any
    int16_t TUTTI = 0;      // "PER TUTTI ": 0 not ticked, 1 ticked

    QLineEdit* Text1[2] = {nullptr, nullptr};
    QLabel* Label1[2] = {nullptr, nullptr};
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1[2] = {nullptr, nullptr}; // 0 "Confermi", 1 "Annulla"

protected:
    void showEvent(QShowEvent* e) override;

private:
    void carica();
    void confermi();
    void annulla();
    bool caricato_ = false;
};

} // namespace qz
