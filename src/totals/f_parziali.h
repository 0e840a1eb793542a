#pragma once
// The partial totals window: the per-PLU totals of VENDPLUTEMP and the
// per-operator totals of VENDOPTEMP last read from a scale, one tab page
// each with its grand total; re-sorting by a column click, print of the
// page shown, CSV export of a page, and "Aggiorna", which reads the partial
// totals anew from the scale whose address Connessione holds.
//
// A refresh runs as a chain of one-shot timers and holds the scale link
// (LinkJob) from "Aggiorna" to its end. While it runs the window does not
// close: a close asked meanwhile ends the refresh after the request in
// progress, and the window then closes.
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace qz {

class LinkJob;

class F_PARZIALI : public QWidget {
    Q_OBJECT
public:
    // A job that yields is under way: the main window asks before it closes anything.
    Q_INVOKABLE bool lavoroInCorso() const { return inCorso_; }
    explicit F_PARZIALI(QWidget* parent = nullptr);
    ~F_PARZIALI() override;

    QTabWidget* SSTab1() const { return tab_; }
    QTreeWidget* LISTA(int i) const { return lista_.at(static_cast<size_t>(i)); }
    QLabel* LBL_TOTG(int i) const { return lblTotg_.at(static_cast<size_t>(i)); }
    QPushButton* CmdESP(int i) const { return cmdEsp_.at(static_cast<size_t>(i)); }
    QPushButton* BT(int i) const { return bt_.at(static_cast<size_t>(i)); }
    QLabel* Label1() const { return label1_; }
    // Says how the last refresh ended.
    QStatusBar* StatusBar1() const { return status_; }

    // The sums of a list, computed at its last load (of the figures as the
    // rows show them).
    struct Somme {
        double quantita = 0, operazioni = 0, netto = 0, storni = 0, sconti = 0;
    };
    const Somme& somme(int i) const { return somme_.at(static_cast<size_t>(i)); }

    // List loads finished since the window was made (the first two run
    // just after the window is shown).
    int caricamenti() const { return caricamenti_; }
    bool aggiornamentoInCorso() const { return inCorso_; }
    // Refreshes ended (done, no connection, stopped or failed).
    int aggiornamentiFiniti() const { return finiti_; }
    // The pause between the stages of a refresh (300 ms).
    void impostaPausa(int ms) { pausaMs_ = ms; }

    // Button handlers: BT 0 Stampa, 1 Chiudi, 2 Aggiorna; CmdESP(i) the
    // export of page i; a header click of list i re-sorts it.
    void clickBT(int indice);
    void clickEsporta(int pagina);
    void clickColonna(int lista, int colonna);

    void CARICA_PARZIALI_PLU(const QString& ordine);
    void CARICA_PARZIALI_OPERATORI(const QString& ordine);
    void RICARICA_PARZIALI();
    void STAMPA_PARZIALI_PLU();
    void STAMPA_PARZIALI_OPERATORI();
    // The CSV writers; without a path TotaliPLU.csv / TotaliOP.csv in the
    // program folder.
    void ESPORTA_PARZIALI_PLU(const QString& percorso);
    void ESPORTA_PARZIALI_OPERATORI(const QString& percorso);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    class Unico;
    bool carica(int i, const QString& ordine);
    void aggiorna();
    void timer1();
    void timer2();
    void timer3();
    void timer5();
    bool fermato();
    void fallito(const QString& testo);
    // What fine() tells the user: the status line, and a message when
    // `avviso` (the totals were not replaced, or only in part).
    void esito(const QString& testo, bool avviso);
    void fine();
    // Remembers whether the stored partials of this database came from a
    // refresh that did not complete, so that a later opening says so.
    void segnaIncompleti(bool incompleti);

    QTabWidget* tab_ = nullptr;
    std::array<QTreeWidget*, 2> lista_{};
    std::array<QLabel*, 2> label2_{};
    std::array<QLabel*, 2> lblTotg_{};
    std::array<QPushButton*, 2> cmdEsp_{};
    std::array<QPushButton*, 3> bt_{};
    QLabel* label1_ = nullptr;
    QStatusBar* status_ = nullptr;
    QString esito_;
    bool avvisoEsito_ = false;
    std::array<Somme, 2> somme_{};
    std::array<int, 2> generazione_{};
    // Timer1, Timer2, Timer3, Timer5.
    std::array<QTimer*, 4> timer_{};
    std::unique_ptr<LinkJob> job_;
    bool inCorso_ = false;
    bool chiudiDopo_ = false;
    bool azione_ = false;  // a print or an export is under way
    int caricamenti_ = 0;
    int finiti_ = 0;
    int pausaMs_ = 300;
};

} // namespace qz
