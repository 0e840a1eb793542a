#pragma once
// The counters editor: the list of counters, one counter at a time on three
// pages (name and scales, operator names, tares), the change of the current
// counter, and the four scale rows (copy a scale, make it current, open it in
// the scale editor).
//
// The window keeps the counter it shows in a record of its own and mirrors
// it into the shared DatiBanco when it loads one: the transmit and reception
// windows reload DatiBanco with the current counter, and a save here must
// still write the counter shown.
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;

namespace qz {

class ClsDigit2Txt;
class FuocoFinestra;

class BANCHI : public QWidget {
    Q_OBJECT
public:
    // A job that yields is under way: the main window asks before it closes anything.
    Q_INVOKABLE bool lavoroInCorso() const { return occupato_ > 0; }
    // A close was asked and the window closes itself shortly: a caller that
    // met its refusal waits for it.
    Q_INVOKABLE bool chiusuraInCorso() const { return flgUscita_; }
    explicit BANCHI(QWidget* parent = nullptr);
    ~BANCHI() override;

    // Appends a line to the hidden log box.
    void ADD_LOG(const QString& Testo);

    // ---- Counter procedures (they work on the open database) ----

    // First free counter number 1..30000, 0 when none.
    static int16_t TROVA_CODICE_BANCO();
    // Makes counter n current: its first scale becomes the current scale, the
    // settings are written and the database is compacted and reopened on the
    // counter's tables. False (with a message) when nothing was changed.
    static bool CAMBIA_BANCO(int16_t n);
    // The highest last part of a copy's address.
    static constexpr int UltimoIndirizzoCopia = 254;
    // The address a copy of a scale at `ip` gets: the last number after the
    // last dot raised, up to 254, until no scale has the address. Empty when
    // the address ends in something that is not a number, or (with
    // *esaurito set) when no free address is left.
    static QString INDIRIZZO_COPIA(const QString& ip, bool* esaurito = nullptr);
    // The first counter whose slots IDBIL01..IDBIL08 hold the scale, 0 none.
    static int16_t TROVA_BANCO(int16_t id);
    // Puts the scale into the counter's first free slot, unless a counter
    // holds it already; a missing or full counter is left as it is.
    static void ASSEGNA_BILANCIA(int16_t id, int16_t banco);

    // ---- The window's procedures (run by its buttons) ----
    void CARICA_BANCHI();
    // Loads a counter's row into the record; false when it is missing.
    bool caricaBanco(int16_t idBanco);
    void LEGGI_CAMPI();
    // Writes the record into the row it was loaded from; false when the
    // write failed (the user is told) or there is no loaded row. Only a
    // failed write stops the reload that follows a save.
    bool SALVA_BANCO();
    void AZZERA_BANCO();
    void CREA_BANCO();
    void MOSTRA_PAGINA();
    void eliminaBanco();
    void selezionaBanco();
    void trasmetti();
    void duplicaBilancia(int riga);
    void selezionaBilancia(int riga);
    void apriBilancia(int riga);

    // Window state.
    const DatiBancoT& dati() const { return dati_; }
    int16_t PaginaCorrente() const { return paginaCorrente_; }
    bool FlgCaricato() const { return flgCaricato_; }
    int16_t TipoInvio() const { return tipoInvio_; }
    int16_t NumBanchi() const { return numBanchi_; }
    bool occupato() const { return occupato_ > 0; }

    // Controls, by the numbers the window gives them (null when not made).
    QTreeWidget* LISTA() const { return lista_; }
    QPushButton* BT(int i) const;
    QLabel* LBL(int i) const;
    QLineEdit* TXT(int i) const;
    QCheckBox* CHK() const { return chk_; }
    QToolButton* DUPLICA(int i) const;
    QToolButton* SELEZIONA(int i) const;
    QPlainTextEdit* LOG() const { return log_; }
    QStatusBar* StatusBar1() const { return statusBar_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void CREA_CONTROLLI();
    void CONTA_BANCHI();
    void premuto(int indice);
    void listaClick();
    bool tasto(int n, class QKeyEvent* k);
    void focusA(int n);
    // Every text of the record fits its column; else the box is named and focused.
    bool testiAmmessi();
    // Copies the record into the shared DatiBanco.
    void pubblica();
    // Runs a button's action, refusing re-entry while one is under way.
    template <typename F> void esegui(F&& f);

    QTreeWidget* lista_ = nullptr;
    std::array<QPushButton*, 32> bt_{};
    std::array<QLabel*, 28> lbl_{};
    std::array<QLineEdit*, 21> txt_{};
    QCheckBox* chk_ = nullptr;
    std::array<QToolButton*, 5> duplica_{};
    std::array<QToolButton*, 5> seleziona_{};
    QPlainTextEdit* log_ = nullptr;
    QListWidget* box_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::array<std::unique_ptr<ClsDigit2Txt>, 21> cifre_;
    std::unique_ptr<FuocoFinestra> fuoco_;

    DatiBancoT dati_;
    int16_t idCaricato_ = 0;   // the BANCHI row the record came from, 0 none
    int16_t paginaCorrente_ = -1;
    bool flgCaricato_ = false;
    int16_t tipoInvio_ = 0;
    int16_t numBanchi_ = 0;
    bool flgUscita_ = false;
    bool salvaFallito_ = false; // the last SALVA_BANCO failed writing its row
    bool principaleInChiusura_ = false;
    int occupato_ = 0;
};

} // namespace qz
