#pragma once
// The recipe editor: a code, a description, a font and the text grid; it
// saves, duplicates, deletes, lists and hands recipes to the transmit window.
#include <QWidget>
#include <array>
#include <cstdint>

#include "clsdigit2txt.h"
#include "fuoco.h"
#include "griglia_ricetta.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QTreeWidget;

namespace qz {

class F_RICETTE : public QWidget {
    Q_OBJECT
public:
    // A job that yields is under way: the main window asks before it closes anything.
    Q_INVOKABLE bool lavoroInCorso() const { return occupato_ > 0; }
    enum Stato { InAttesa = -1, Mostrata = 1 };

    explicit F_RICETTE(QWidget* parent = nullptr);
    ~F_RICETTE() override;

    // Loads recipe NScheda (a new one gets NomeScheda as its description);
    // "Salva" and "Annulla" then close the window.
    void VISUALIZZA_RICETTA(int16_t NScheda, const QString& NomeScheda);

    // The controls, for the tests.
    QLabel* LBL(int i) const;
    QLineEdit* TXT(int i) const { return i == 0 ? txt0_ : txt51_; }
    QPushButton* BT(int i) const { return bt_.at(static_cast<size_t>(i)); }
    QCheckBox* CKT(int i) const { return ckt_.at(static_cast<size_t>(i)); }
    QComboBox* BOX() const { return box_; }
    ricette::GrigliaRicetta* SCO() const { return sco_; }
    QScrollBar* BARRA() const { return barra_; }
    QStatusBar* StatusBar1() const { return status_; }
    // Says when the text runs past the cells stored or sent (empty: it fits).
    QLabel* AvvisoLimiti() const { return avvisoLimiti_; }
    QTreeWidget* LISTA() const { return lista_; }   // null while closed

    Stato stato() const { return stato_; }
    bool flgNuova() const { return flgNuova_; }
    bool flgCaricata() const { return flgCaricata_; }
    bool flgDaPlu() const { return flgDaPlu_; }
    int numeroRicette() const { return numeroRicette_; }

    // The list's double click on a row (tests call it as the mouse would).
    void sceltaLista(int riga);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void creaControlli();
    void pulisci();
    void mostraRicetta();
    void leggiRicetta();
    void carica(int codice);   // loads or starts a new one; db::Error on failure
    bool leggiOLog();   // leggiRicetta; a failure is logged and gives false
    void aggiornaFinestra();
    void contaRicette();
    void invioCodice();
    bool salva();           // false (the window keeps its values) when nothing was stored
    bool mancaCodice();     // code 0: says so and gives true
    bool salvaERiparti();   // saves and empties the window; false keeps it as it is
    // The counter is still the one the window loaded from; otherwise says
    // so, reloads from the current counter and gives false.
    bool stessoBanco();
    void avvisoLimiti();    // text beyond what is stored or sent
    void clickSalva();
    void clickDuplica();
    void clickAnnulla();
    void clickElimina();
    void clickLista();
    void clickTrasmetti();
    void erroreFocus(const QString& testo);
    bool ricettaMostrata();   // otherwise says which code to confirm
    void ripresa();           // the window is active again

    ricette::RicettaT& r_;
    ClsDigit2Txt codice_;
    Stato stato_ = InAttesa;
    bool flgNuova_ = false;
    bool flgCaricata_ = false;
    bool flgDaPlu_ = false;
    bool flgCodiceDigitato_ = true;
    int numeroRicette_ = 0;
    int codiceCaricato_ = 0;   // the row the last load found
    int16_t banco_ = 0;        // the counter the window's rows come from
    int occupato_ = 0;         // yielding inside a search or the list fill
    FuocoFinestra fuoco_;      // the text boxes' focus mark

    QLabel* lbl0_ = nullptr;
    QLabel* lbl2_ = nullptr;
    QLabel* lbl51_ = nullptr;
    QLineEdit* txt0_ = nullptr;
    QLineEdit* txt51_ = nullptr;
    std::array<QPushButton*, 7> bt_{};
    std::array<QCheckBox*, 2> ckt_{};
    QComboBox* box_ = nullptr;
    QFrame* cornice_ = nullptr;
    ricette::GrigliaRicetta* sco_ = nullptr;
    QScrollBar* barra_ = nullptr;
    QStatusBar* status_ = nullptr;
    QLabel* avvisoLimiti_ = nullptr;
    QTreeWidget* lista_ = nullptr;
};

} // namespace qz
