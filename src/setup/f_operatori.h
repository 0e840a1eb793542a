#pragma once
// The operators editor: the people who may log in, each with a number, a
// name, a password and the administrator flag.
//
// It works on a record of its own, never on the logged-in operator's
// Operatore. A stored password is never shown: the password box of an
// operator that is loaded starts empty; left empty, the save keeps the
// stored digest, and a typed password replaces it.
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "state.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;

namespace qz {

class ClsDigit2Txt;
class FuocoFinestra;

class F_OPERATORI : public QWidget {
    Q_OBJECT
public:
    explicit F_OPERATORI(QWidget* parent = nullptr);
    ~F_OPERATORI() override;

    // Longest password the login accepts from this editor.
    static constexpr int MaxParola = 10;

    QLabel* LBL(int i) const;
    QLineEdit* TXT(int i) const;
    QCheckBox* CHK() const { return chk_; }
    QPushButton* BT(int i) const;
    QListWidget* LISTA() const { return lista_; }
    QStatusBar* StatusBar1() const { return statusBar_; }

    // Window state.
    bool operatoreMostrato() const { return mostrato_; }
    bool nuovoOperatore() const { return nuovo_; }
    int16_t numeroConfermato() const { return confermato_; }
    int contaOperatori() const { return conta_; }
    // The working record (Parola holds the stored digest, never shown).
    const OperatoreT& record() const { return record_; }

    // Enter in the number box.
    void confermaNumero();
    // The buttons: 0 Salva, 1 Salva && Duplica, 2 Annulla, 3 Elimina, 4 Lista.
    void premuto(int indice);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void CONTA_OPERATORI();
    void modoCodice();
    void modoOperatore();
    void svuota();
    bool salva();
    // Operator n is the only one left with the administrator right: without
    // one nobody could open this editor or the database menu again.
    bool ultimoAmministratore(int n);
    int16_t primoLibero();
    void apriLista();
    void chiudiLista();
    void listaDoppioClick(QListWidgetItem* riga);
    bool tasto(int n, QKeyEvent* k);
    void messaggio(const QString& testo, const QString& titolo = QStringLiteral("ERRORE"));
    // The number the box holds, or -1 when it is not the confirmed one.
    int numeroValido() const;

    std::array<QLabel*, 3> lbl_{};
    std::array<QLineEdit*, 3> txt_{};
    QCheckBox* chk_ = nullptr;
    std::array<QPushButton*, 5> bt_{};
    QListWidget* lista_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::unique_ptr<ClsDigit2Txt> cifre_;
    std::unique_ptr<FuocoFinestra> fuoco_;

    OperatoreT record_;
    bool mostrato_ = false;   // mode operator shown (else code entry)
    bool nuovo_ = false;
    int16_t confermato_ = -1; // the number the record stands for, -1 none
    int conta_ = 0;
    bool occupato_ = false;
};

} // namespace qz
