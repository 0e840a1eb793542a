#pragma once
// The transmit window: every transmission to a scale runs here. A requester
// calls FTX::apri() with its request; the window either starts the
// requested run at once or, for TIPO_INTERATTIVO, waits for a scale and a
// kind of data. A run goes through four one-shot timers: preparation (a
// builder fills MESSTX), connection, the send loop (one queued message per
// tick) and the end step. With the counter's send-to-all flag the chosen run
// is repeated for each of the counter's first four scales.
//
// One job uses the link at a time: while a run is under way the kind and
// scale buttons are disabled and the window refuses to close.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QVariant>
#include <array>
#include <cstdint>

#include "finestra_link.h"
#include "link.h"

class QCheckBox;

namespace qz {
// The PLU or recipe rows a queue carries, as they stood when it was built.
struct Inviati {
    QString tabella;
    QString chiave;
    QMap<qint64, QVariantList> righe;
};

class FTX : public FinestraLink {
    Q_OBJECT
public:
    // How the last run ended.
    enum class Esito {
        Nessuno,          // no run yet
        NullaDaInviare,   // the builder queued nothing
        NonConnesso,      // no connection (or no scale to connect to)
        Completo,         // the whole queue went over a live connection (or offline)
        Interrotto,       // "Interrompi"
        ConnessionePersa, // the connection dropped before the queue was through
        SenzaRisposta,    // the queue went through, but some messages got no answer
        BilanciaMuta,     // three messages in a row without answer: the run stopped
        ImmagineNonInviata, // the scale's picture did not go up by FTP
        Errore            // a database or file failure ended a step
    };

    explicit FTX(const RichiestaT& richiesta, QWidget* proprietario = nullptr);

    // Shows a new window modally over `proprietario`; returns when it closes.
    static void apri(QWidget* proprietario, const RichiestaT& richiesta);

    static void setApriLog(ApriFile apri);

    // Kind buttons 0-4 and the changed-only buttons 5 and 6.
    QPushButton* BT_SCELTA(int k) const { return scelta_.at(static_cast<size_t>(k)); }
    QPushButton* BT_SOLOVAR(int k) const { return scelta_.at(static_cast<size_t>(k)); }
    QCheckBox* CHK() const { return chk_; }

    // A run, a send-to-all loop or a changed-only send is under way.
    bool inCorso() const override;
    Esito esito() const { return esito_; }

    // The pauses between the steps of a run and after each message
    // (300 ms and 50 ms).
    void impostaPause(int passoMs, int messaggioMs);

signals:
    // The work started by one click (or by the loading) is over, masks
    // cleared and the send-to-all loop closed included.
    void lavoroTerminato();

private:
    void carica();
    void clickBilancia(int k) override;
    void clickScelta(int k);
    void clickSoloVariati(int k);
    void INVIA_A_TUTTE(int k);
    void prossimaDiTutte();
    void chiudiTutte();
    void avviaCorsa(bool daPulsante);
    void passoPreparazione();
    void passoConnessione();
    void passoInvio();
    void passoFine();
    void fineCorsa(Esito esito, const QString& testo, bool mostraBox);
    void dopoCorsa();
    void errorePasso(const QString& descrizione);
    void statoPulsanti();
    void setMess(const QString& testo);

    std::array<QPushButton*, 7> scelta_{};
    QCheckBox* chk_ = nullptr;

    bool flgInterrompi_ = false;
    bool flgOccupato_ = false;
    bool flgFermaTutte_ = false;

    int32_t selezioneCorsa_ = 0;
    int16_t bilanciaCorsa_ = 0;
    bool corsaInTutte_ = false;
    QList<QByteArray> coda_;
    int posizione_ = 0;
    bool persa_ = false;
    ContoCorsa conto_;       // the answers of this run (codes: queue positions)
    Inviati inviati_;        // the rows this run's queue carries, as they were
    bool logoInviato_ = false;
    bool logoFallito_ = false;  // an upload of the scale's picture failed
    Esito esito_ = Esito::Nessuno;

    // The send-to-all loop and the changed-only sends.
    struct Tutte {
        bool attivo = false;
        int k = 0;
        int prossimo = 0;
        int16_t salvata = 0;
        int corse = 0;
        bool tuttiCompleti = true;
        Inviati inviati;        // the rows the loop's first queue carried
        int16_t fallita = 0;    // the scale whose run stopped the loop
        QString esitoFallita;   // and how that run ended
    } tutte_;
    int soloVariati_ = -1;  // 5 or 6 while a single changed-only send runs

    int messaggioMs_ = 50;
};


// The rows of the current counter's PLUs (MESS_PLU) or recipes that the
// MESSTX queue carries now.
Inviati RIGHE_IN_CODA(bool ricette);
// Clears the change mask (and the changed flag of a PLU) of the rows sent,
// each only when it is still as it was when the queue was built: a change
// saved meanwhile keeps its marks. All rows or none.
void AZZERA_INVIATI(const Inviati& inviati);

} // namespace qz
