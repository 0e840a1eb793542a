#pragma once
// The article editor "GESTIONE ARTICOLI": one article of the current counter
// at a time, on three pages of fields driven from the keyboard, with the
// result list of the articles, its popup menu and its print, and the
// hand-over of a PLU transmission to the transmit window.
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "clsdigit2txt.h"
#include "state.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QLineEdit;
class QStatusBar;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace qz {

class FuocoFinestra;

class Plu : public QWidget {
    Q_OBJECT
public:
    // A job that yields is under way: the main window asks before it closes anything.
    Q_INVOKABLE bool lavoroInCorso() const { return occupato_; }
    explicit Plu(QWidget* parent = nullptr);
    ~Plu() override;

    // Shows the transmit window modally over its owner for the request
    // (FTX::apri unless replaced, e.g. by a test).
    using ApriTrasmissione = std::function<void(QWidget* proprietario, const RichiestaT& richiesta)>;
    static void setApriTrasmissione(ApriTrasmissione apri);

    // Controls, for the other windows and the tests.
    QLineEdit* TXT(int i) const { return txt_.at(size_t(i)); }
    QLabel* LBL(int i) const { return lbl_.at(size_t(i)); }
    QListWidget* BOX(int i) const { return box_.at(size_t(i)); }
    QCheckBox* CHK() const { return chk_; }
    QPushButton* BT(int i) const { return bt_.at(size_t(i)); }
    QLabel* INFOTASTO(int i) const { return infotasto_.at(size_t(i)); }
    QToolButton* SELEZIONA(int i) const { return seleziona_.at(size_t(i)); }
    QLabel* INFO() const { return info_; }
    QLabel* InfoKeyRet() const { return infoKeyRet_; }
    QLabel* HELP_EAN() const { return helpEan_; }
    QWidget* LISTIMG() const { return listimg_; }
    // The result list while it exists, else null.
    QTreeWidget* LISTA() const;
    QPushButton* CmdSTAMPA() const { return cmdStampa_; }
    QMenu* MN() const { return mn_; }
    QAction* VOCE(int i) const { return voce_.at(size_t(i)); }
    QStatusBar* StatusBar1() const { return statusBar_; }
    QString testoStato() const;

    // Window state; articolo() is the article the window holds.
    const DatiPluT& articolo() const { return record_; }
    int16_t PaginaCorrente() const { return paginaCorrente_; }
    bool FlgNuovo() const { return flgNuovo_; }
    bool FlgCaricato() const { return flgCaricato_; }
    bool FlgLista() const { return flgLista_; }
    int16_t NumArticoli() const { return numArticoli_; }
    QString FiltroDescrizione() const { return filtroDescrizione_; }

    // Procedures used across the editor.
    void CREA_CONTROLLI();
    void MOSTRA_PAGINA();
    void RIEMPI_MASCHERA();
    void LEGGI_MASCHERA();
    void CONTA_PLU();
    // The record clear with the window state it carries.
    void AZZERA_PLU();
    void STAMPA_LISTA_PLU();

    // The popup items and the list's double click, as the mouse runs them.
    void vocePopup(int i);
    void doppioClicLista();
    // A click in the picture grid.
    void pressImmagine(int indice);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The layout (plu_aspetto.cpp): makes the controls and wires them;
    // CREA_CONTROLLI places them.
    void creaWidget();

    // The commands (plu.cpp).
    // Runs a user action; a failure is logged and ends it.
    void esegui(const std::function<void()>& azione);
    void comando(int i);
    // False when the article was not saved (and the user told why).
    bool salva();
    void salvaDuplica();
    // Saves the article shown and counts again; false (said to the user)
    // when none is shown, the counter changed or a value is refused.
    bool salvaMostrato();
    // True while the current counter is the one the window's article or
    // list came from; otherwise, after telling the user, the window starts
    // again on the current counter and nothing may be written.
    bool stessoBanco();
    // Counts the articles again when the current counter is not the one
    // last counted.
    void contaSeAltroBanco();
    // The count taken again, whatever counter it was taken on.
    void riconta();
    // Checks every value of the fields as a save would store it; false
    // after the field's message, with the focus on the field.
    bool controllaMaschera();
    void eliminaArticolo();
    void trasmetti();
    void esci();
    void codiceInserito();
    void selezionaScheda(int i);
    void aggiornaNumerico(int i);

    // The result list (plu_lista.cpp).
    void lista();
    void chiudiLista();
    void distruggiLista();

    // The keyboard flow (plu_tasti.cpp).
    void rifiuta(int i);
    bool tastoTesto(int i, QKeyEvent* k);
    bool tastoBox(int n, QKeyEvent* k);
    bool tastoChk(QKeyEvent* k);
    void accetta(int i);
    // `cambio`: a real change of focus inside the window, not the focus
    // given back to the control that had it (the window activated again, a
    // click on a button that takes no focus).
    void focusEntrata(QWidget* w, bool cambio);
    void focusUscita(QWidget* w);

    std::array<QLabel*, 24> lbl_{};
    std::array<QLineEdit*, 19> txt_{};
    std::array<QListWidget*, 5> box_{};
    QCheckBox* chk_ = nullptr;
    std::array<QPushButton*, 11> bt_{};
    std::array<QLabel*, 6> infotasto_{};
    std::array<QToolButton*, 3> seleziona_{};
    QLabel* info_ = nullptr;
    QLabel* infoKeyRet_ = nullptr;
    QLabel* helpEan_ = nullptr;
    QWidget* listimg_ = nullptr;
    QTreeWidget* lista_ = nullptr;
    QPushButton* cmdStampa_ = nullptr;
    QMenu* mn_ = nullptr;
    std::array<QAction*, 3> voce_{};
    QStatusBar* statusBar_ = nullptr;
    QLabel* pannello_ = nullptr;
    QTimer* timer1_ = nullptr;
    // The focus mark of the text boxes and the check box.
    std::unique_ptr<FuocoFinestra> fuoco_;

    bool flgNuovo_ = false;
    bool flgCaricato_ = false;
    bool flgLista_ = false;
    int16_t paginaCorrente_ = 1;
    int16_t numArticoli_ = 0;
    QString filtroDescrizione_;
    ClsDigit2Txt prezzo_;
    std::array<ClsDigit2Txt, 21> cifre_;
    // A list fill, a print or a free-code search is yielding to the window:
    // commands, list closing and the window's closing wait for it.
    bool occupato_ = false;
    // The counter whose rows the window holds.
    int16_t banco_ = 0;
    // The counter whose articles the status bar counts.
    int16_t bancoContato_ = -1;
    // The article this window holds (see esegui).
    DatiPluT record_;
};

} // namespace qz
