#pragma once
// The nutrition and traceability sheet editors: twins that differ in their
// table, captions, row labels, row width and transmit kind.
#include <QWidget>
#include <array>
#include <cstdint>

#include "clsdigit2txt.h"
#include "fuoco.h"
#include "scheda.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace qz::db { class Cursor; }

namespace qz {

class F_SCHEDA : public QWidget {
    Q_OBJECT
public:
    // A job that yields is under way: the main window asks before it closes anything.
    Q_INVOKABLE bool lavoroInCorso() const { return occupato_ > 0; }
    enum Stato { InAttesa, Mostrata };

    // Shows sheet NScheda (a new one is described as NomeScheda); "Salva"
    // and "Annulla" then close the window.
    void VISUALIZZA_NUTRIZIONALI(int16_t NScheda, const QString& NomeScheda);

    bool nutrizione() const { return nutrizione_; }

    // The controls, for the tests: TXT(0) code, TXT(1) description,
    // TXT(41..50) rows; LBL(0), LBL(1), LBL(31..40).
    QLineEdit* TXT(int i) const;
    QLabel* LBL(int i) const;
    QPushButton* BT(int i) const { return bt_.at(static_cast<size_t>(i)); }
    QRadioButton* OPZ(int i) const { return opz_.at(static_cast<size_t>(i)); }
    QLabel* PAVVISO() const { return avviso_; }
    QStatusBar* StatusBar1() const { return status_; }
    QListWidget* LISTA() const { return lista_; }

    Stato stato() const { return stato_; }
    bool flgNuova() const { return flgNuova_; }
    bool flgCaricata() const { return flgCaricata_; }
    bool flgDaPlu() const { return flgDaPlu_; }
    int numeroSchede() const { return numeroSchede_; }
    const schede::SchedaT& scheda() const { return s_; }

    // The list's double click on a row.
    void sceltaLista(int riga);

protected:
    F_SCHEDA(bool nutrizione, QWidget* parent);
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    db::Cursor* cursore() const;
    void creaControlli();
    void pulisci();
    void carica(int codice);
    void mostraScheda();
    void leggiScheda();
    void aggiornaFinestra();
    void contaSchede();
    void invioCodice();
    bool salva();           // false (the window keeps its values) when nothing was stored
    bool mancaCodice();     // code 0: says so and gives true
    bool salvaERiparti();   // saves and empties the window; false keeps it as it is
    // The counter is still the one the window loaded from; otherwise says
    // so, reloads from the current counter and gives false.
    bool stessoBanco();
    void larghezza(int k);
    int limiteRiga() const;
    // Typing and pasting stop at the row width; a longer row kept by the
    // user (answered No to the cut) may only get shorter.
    void limitaRiga(QLineEdit* riga);
    void mettiRiga(QLineEdit* riga, const QString& testo);
    bool schedaMostrata();   // otherwise says which code to confirm
    void ripresa();          // the window is active again
    void clickSalva();
    void clickDuplica();
    void clickAnnulla();
    void clickElimina();
    void clickLista();
    void clickTrasmetti();
    void erroreFocus(const QString& testo);
    bool occupato() const { return occupato_ > 0; }

    const bool nutrizione_;
    schede::SchedaT s_;
    ClsDigit2Txt codice_;
    Stato stato_ = InAttesa;
    bool flgNuova_ = false;
    bool flgCaricata_ = false;
    bool flgDaPlu_ = false;
    int numeroSchede_ = 0;
    int codiceCaricato_ = 0;
    int16_t banco_ = 0;   // the counter the window's rows come from
    int occupato_ = 0;   // yielding inside a search or the list fill
    FuocoFinestra fuoco_;   // the text boxes' focus mark

    std::array<QLabel*, 41> lbl_{};
    QLineEdit* txt0_ = nullptr;
    QLineEdit* txt1_ = nullptr;
    std::array<QLineEdit*, 11> righe_{};   // 1..10
    std::array<QRadioButton*, 2> opz_{};
    QLabel* avviso_ = nullptr;
    std::array<QPushButton*, 6> bt_{};
    QStatusBar* status_ = nullptr;
    QListWidget* lista_ = nullptr;
};

class F_NUTRIZIONALI : public F_SCHEDA {
    Q_OBJECT
public:
    explicit F_NUTRIZIONALI(QWidget* parent = nullptr) : F_SCHEDA(true, parent) {}
};

class F_TRACCIABILITA : public F_SCHEDA {
    Q_OBJECT
public:
    explicit F_TRACCIABILITA(QWidget* parent = nullptr) : F_SCHEDA(false, parent) {}
};

} // namespace qz
