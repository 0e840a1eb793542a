#pragma once
// The reception window: reads the current counter's programming, the
// scale's receipt settings or the sales totals back from the current scale.
// The main window calls FRX::apri() with a request of kind TIPO_INTERATTIVO
// (programming) or TIPO_TOTALI (totals). A run goes through
// one-shot timers: queues emptied, connection, the item loop, the end.
//
// One job uses the link at a time: while a run is under way the scale and
// totals buttons are disabled and the window refuses to close; while another
// job holds the link the window changes no address (the current scale is
// loaded once a run has the link). The offline address 127.0.0.1 has
// nothing to read: a run there is refused.
#include <array>
#include <cstdint>

#include "finestra_link.h"
#include "ricezione.h"

namespace qz {

class FRX : public FinestraLink {
    Q_OBJECT
public:
    explicit FRX(const RichiestaT& richiesta, QWidget* proprietario = nullptr);

    // Shows a new window modally over `proprietario`; returns when it closes.
    static void apri(QWidget* proprietario, const RichiestaT& richiesta);

    static void setApriLog(ApriFile apri);

    QPushButton* BT_SCELTA(int k) const { return scelta_.at(static_cast<size_t>(k)); }
    QPushButton* BT_TOT(int k) const { return tot_.at(static_cast<size_t>(k)); }
    QWidget* BOXTOT() const { return boxTot_; }

    bool inCorso() const override { return corsa_; }
    // Items stored in the current or last run.
    int ricevuti() const { return ricevuti_; }

    // The pause between the steps of a run (300 ms).
    void impostaPausa(int passoMs) { passoMs_ = passoMs; }

private:
    void carica();
    void clickBilancia(int k) override;
    void clickScelta(int k);
    void clickTotali(int k);
    bool rifiutaOffline();
    // True while another job holds the link (this window's own run aside).
    bool linkAltrui() const;
    // SET_INFO and the labels of the current scale, the wait over.
    void caricaScala();
    // Reserves the link for a run (a busy link is refused with a message).
    bool prenotaLink();
    bool confermaTotali(int k);
    void avviaCorsa(const QString& didascalia);
    void timer1();
    void timer2();
    void timer3();
    void timer5();
    void fineCorsa(const QString& testo);
    void errorePasso(const QString& descrizione);
    void statoPulsanti();

    std::array<QPushButton*, 5> scelta_{};
    std::array<QPushButton*, 4> tot_{};
    QWidget* boxTot_ = nullptr;
    // timer_ holds Timer1, Timer2, Timer3, Timer5 (Timer4 has no stage).

    bool totali_ = false;        // opened on the totals panel
    bool scalaRinviata_ = false; // opened while another job held the link
    bool stop_ = false;
    bool persa_ = false;          // the connection was lost during the run
    int ricevuti_ = 0;
    EsitoRicezione esitoCorsa_;  // what went wrong with the answers of the run
};

} // namespace qz
