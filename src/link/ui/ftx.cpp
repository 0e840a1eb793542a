/*
 * Runs one transmission to a scale as a chain of timer steps: passoPreparazione fills the queue,
 * passoConnessione opens the link and reads the queue into coda_, passoInvio sends from it a step
 * per tick, and passoFine settles the outcome. Whichever step ends the run goes through fineCorsa,
 * which passes to dopoCorsa; that either continues the send-to-all loop or declares the work over.
 * The run's own state (kind, scale, position, answers, row snapshot) is reset in avviaCorsa, while
 * tutte_ and soloVariati_ outlive a single run and keep inCorso true around it. Change marks are
 * cleared only after a complete send, against the snapshot that RIGHE_IN_CODA took before sending.
 */
#include "ftx.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ask.h"
#include "cprogbar.h"
#include "database.h"
#include "db.h"
#include "errore.h"
#include "geometria_dialoghi.h"
#include "link.h"
#include "log.h"
#include "prepara.h"
#include "protocollo.h"
#include "finestre.h"
#include "state.h"

namespace qz {

namespace {

const QString kNullaDaInviare = QStringLiteral("Non c'e' nulla da inviare!");
const QString kPreparazione = QStringLiteral("Preparazione messaggi da inviare...");
const QString kConnessione = QStringLiteral("Connessione alla bilancia in corso...");
const QString kInvio = QStringLiteral("Invio in corso...");
const QString kNonConnesso = QStringLiteral("Impossibile connettersi alla bilancia");
const QString kTerminato = QStringLiteral("Invio terminato");
const QString kInterrotto = QStringLiteral("Invio interrotto: dati non segnati come inviati");
const QString kPersa = QStringLiteral("Connessione persa: invio non completato");
const QString kSenzaRisposta = QStringLiteral("Invio non completato: messaggi senza risposta n. %1");
const QString kMuta = QStringLiteral("La bilancia non risponde: invio non completato. Messaggi senza risposta n. %1");
const QString kTutteTerminato = QStringLiteral("Invio terminato a tutte le bilance");
const QString kImmagineNonInviata = QStringLiteral("Immagine non inviata alla bilancia: invio non completato");

// Holds the log opener in a function-local static, so it exists at first use whatever the order of
// static initialisation, and setApriLog and the log buttons of all windows share the same one.
FTX::ApriFile& apriLogFn()
{
    static FTX::ApriFile f;
    return f;
}

// Kinds without a case, TIPO_INTERATTIVO among them, get the bare "INVIO".
QString didascalia(int16_t tipo)
{
    switch (tipo) {
    case TIPO_LOTTI: return QStringLiteral("INVIO : LOTTI");
    case TIPO_NUTRIZIONALI: return QStringLiteral("INVIO : NUTRIZIONALI");
    case TIPO_RICETTE: return QStringLiteral("INVIO : RICETTE");
    case TIPO_PLU: return QStringLiteral("INVIO : PLU");
    case TIPO_DATI_BILANCIA: return QStringLiteral("INVIO : DATI BILANCIA");
    case TIPO_INTESTAZIONE: return QStringLiteral("INVIO : INTESTAZIONE");
    case TIPO_CORPO: return QStringLiteral("INVIO : CORPO");
    case TIPO_OPZIONI: return QStringLiteral("INVIO : OPZIONI");
    case TIPO_TESTI_FISSI: return QStringLiteral("INVIO : TESTI FISSI");
    case TIPO_LOGO_BILANCIA: return QStringLiteral("INVIO : LOGO BILANCIA");
    case TIPO_OPERATORI: return QStringLiteral("INVIO : OPERATORI");
    case TIPO_TARE: return QStringLiteral("INVIO : TARE");
    default: return QStringLiteral("INVIO");
    }
}

} // namespace

// Works backwards from the queued messages to the table rows: it collects the distinct codes found
// in MESSTX, then reads each row whole. A code whose row is no longer in the table is left out.
// Throws db::Error when the archive or the needed cursor is not open.
Inviati RIGHE_IN_CODA(bool ricette)
{
    db::Cursor* cur = ricette ? Archivio.RICETTE.get() : Archivio.PLU.get();
    if (!Archivio.DB || !cur)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    Inviati out;
    out.tabella = cur->table();
    out.chiave = ricette ? QStringLiteral("IdRicetta") : QStringLiteral("Cod");
    QSet<qint64> codici;
    for (const QVariantList& r : Archivio.DB->select(QStringLiteral("SELECT Testo FROM MESSTX ORDER BY Idmess"))) {
        // Byte 0 is the message type and bytes 2 to 7 are the code in decimal digits, so anything
        // under 8 bytes cannot hold both. With "000123" in those six bytes the code is 123; text
        // that is not a number is passed over.
        const QByteArray m = queueBytes(r.value(0).toString());
        if (m.size() < 8)
            continue;
        const auto tipo = static_cast<uint8_t>(m.at(0));
        // A recipe can be queued under two message types, and both lead to the same code; the set
        // keeps it from being read twice.
        const bool suo = ricette ? tipo == MESS_RICETTE_TESTO || tipo == MESS_RICETTE_ATTRIBUTI : tipo == MESS_PLU;
        bool ok = false;
        const qint64 codice = m.mid(2, 6).toLongLong(&ok);
        if (suo && ok)
            codici.insert(codice);
    }
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(out.tabella, out.chiave);
    for (qint64 c : codici) {
        const QList<QVariantList> righe = Archivio.DB->select(sql, {c});
        if (!righe.isEmpty())
            out.righe.insert(c, righe.first());
    }
    return out;
}

// Reads each row again inside the transaction and compares it with the snapshot column by column,
// so a difference in any column, not just in the mask, leaves the row alone. An empty snapshot
// returns before the archive is even needed.
void AZZERA_INVIATI(const Inviati& inviati)
{
    if (inviati.righe.isEmpty())
        return;
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    const bool plu = inviati.chiave == QLatin1String("Cod");
    const QString leggi = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(inviati.tabella, inviati.chiave);
    // For PLUs this becomes "UPDATE t SET CampiModificati = ?, FlgVariato = 0 WHERE Cod = ?"; for
    // recipes the middle part is empty. The mask is bound first and the key second, in the order
    // of the question marks.
    const QString scrivi = QStringLiteral("UPDATE %1 SET CampiModificati = ?%3 WHERE %2 = ?")
                               .arg(inviati.tabella, inviati.chiave, plu ? QStringLiteral(", FlgVariato = 0") : QString());
    db::Transaction tx(*Archivio.DB);
    for (auto it = inviati.righe.cbegin(); it != inviati.righe.cend(); ++it) {
        const QList<QVariantList> ora = Archivio.DB->select(leggi, {it.key()});
        // Both sides come from the same SELECT *, so the values line up by position. A row deleted
        // meanwhile is skipped too.
        if (ora.isEmpty() || ora.first() != it.value())
            continue;
        // The cleared mask is a string of thirty '0' characters, not an empty one.
        Archivio.DB->execute(scrivi, {QString(30, u'0'), it.key()});
    }
    tx.commit();
}

void FTX::setApriLog(ApriFile apri) { apriLogFn() = std::move(apri); }

void FTX::apri(QWidget* proprietario, const RichiestaT& richiesta)
{
    // Loading the window loads the current scale's address into Connessione:
    // never while another job is using the link.
    if (ScaleLink::corrente().occupato()) {
        avvisaLinkOccupato();
        return;
    }
    // The constructor may already have started the run, but its steps are timer ticks and advance
    // once exec() is turning the event loop.
    FTX w(richiesta, proprietario);
    w.exec();
}

FTX::FTX(const RichiestaT& richiesta, QWidget* proprietario)
    : FinestraLink(proprietario, QStringLiteral("FTX"), Dialogo::FTX, richiesta)
{
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("BOX"));
    box_->setAutoFillBackground(true);
    auto* griglia = new QGridLayout(box_);
    // The position in this list is the k used everywhere else: clickScelta, the loop in tutte_.k
    // and soloVariati_. Moving a caption means changing those cases as well.
    const char* testi[7] = {"Invia PLU", "Invia Ricette", "Invia Lotti", "Invia Nutrizionali",
                            "Invia Dati Bilancia", "Invia PLU variati", "Ricette variate"};
    for (int k = 0; k < 7; ++k) {
        auto* b = new QPushButton(QLatin1String(testi[k]), box_);
        b->setObjectName(k < 5 ? QStringLiteral("BT_SCELTA%1").arg(k) : QStringLiteral("BT_SOLOVAR%1").arg(k));
        b->setMinimumHeight(36);
        if (k < 5)
            connect(b, &QPushButton::clicked, this, [this, k] { clickScelta(k); });
        else
            connect(b, &QPushButton::clicked, this, [this, k] { clickSoloVariati(k); });
        scelta_[static_cast<size_t>(k)] = b;
        griglia->addWidget(b, k < 5 ? 0 : 1, k < 5 ? k : k - 5);
    }
    chk_ = new QCheckBox(QStringLiteral("INVIO A TUTTE"), box_);
    chk_->setObjectName(QStringLiteral("CHK1"));
    // clicked comes from the user and not from setChecked, so the setChecked call in carica does
    // not write back to DatiBanco.
    connect(chk_, &QCheckBox::clicked, this, [this](bool v) { DatiBanco.FLGTUTTE = v ? 1 : 0; });
    griglia->addWidget(chk_, 1, 2, 1, 3);
    radice()->addWidget(box_);

    completa(Qt::PreciseTimer);

    // Two flags because two things must stop: flgInterrompi_ ends the current run and
    // flgFermaTutte_ keeps the loop from going on to another scale. The message being sent is
    // finished first, as passoInvio looks at the flag at the start of a tick.
    connect(btStop_, &QPushButton::clicked, this, [this] {
        flgInterrompi_ = true;
        flgFermaTutte_ = true;
    });
    connect(btLog_, &QPushButton::clicked, this, [] { apriLog(apriLogFn()); });
    connect(timer_[0], &QTimer::timeout, this, &FTX::passoPreparazione);
    connect(timer_[1], &QTimer::timeout, this, &FTX::passoConnessione);
    connect(timer_[2], &QTimer::timeout, this, &FTX::passoInvio);
    connect(timer_[3], &QTimer::timeout, this, &FTX::passoFine);

    // Has to come last: it fills the controls made above and may start a run at once, which relies
    // on the timers being connected.
    carica();
}

bool FTX::inCorso() const { return corsa_ || tutte_.attivo || soloVariati_ >= 0; }

void FTX::impostaPause(int passoMs, int messaggioMs)
{
    passoMs_ = passoMs;
    messaggioMs_ = messaggioMs;
}

void FTX::setMess(const QString& testo) { mess_->setText(testo); }

void FTX::carica()
{
    // 1. Colours.
    colora(Colori.Colore11, {box_});
    coloraTesto(chk_, Colori.Colore02);

    // 2. A new progress bar for this showing, hidden.
    nuovaBarra();

    // 3-6. The counter and its first four scales.
    if (caricaBilanceBanco()) {
        chk_->setChecked(DatiBanco.FLGTUTTE == 1);
        mostraNomeBanco();
    }

    // 7-8. The requested scale becomes current (in memory only), then its address.
    if (richiesta_.IdBilDest > 0)
        StatoProgramma.ATTUALEBIL = richiesta_.IdBilDest;
    // Called also when the request names no scale; then the one that was already current is
    // loaded.
    caricaScalaCorrente();

    // 9-10. Wait for the user, or start the request.
    comandiLiberi();
    if (richiesta_.Tipo == TIPO_INTERATTIVO) {
        setWindowTitle(didascalia(TIPO_INTERATTIVO));
        setMess(QStringLiteral(" "));
        box_->show();
        statoPulsanti();
    } else {
        box_->hide();
        avviaCorsa(false);
    }
}

void FTX::clickBilancia(int k)
{
    if (inCorso())
        return;
    // Slot 0 of IDBIL is not tied to a button: button 0 stands for IDBIL[1], button 3 for
    // IDBIL[4].
    selezionaBilancia(DatiBanco.IDBIL[static_cast<size_t>(k + 1)]);
}

// Turns a button number into kind and selection, then starts the run. It is also called by
// prossimaDiTutte and clickSoloVariati after they have marked their work as under way, which is
// why it checks corsa_ and not inCorso(): the latter would turn those calls away.
void FTX::clickScelta(int k)
{
    // A kind button inside the send-to-all loop runs with FLGTUTTE at 0.
    if (corsa_)
        return;
    if (DatiBanco.FLGTUTTE == 1) {
        INVIA_A_TUTTE(k);
        return;
    }
    switch (k) {
    case 0: richiesta_.Tipo = TIPO_PLU; richiesta_.Selezione = SEL_TUTTI; break;
    case 1: richiesta_.Tipo = TIPO_RICETTE; richiesta_.Selezione = SEL_TUTTI; break;
    case 2: richiesta_.Tipo = TIPO_LOTTI; richiesta_.Selezione = SEL_TUTTI; break;
    case 3: richiesta_.Tipo = TIPO_NUTRIZIONALI; richiesta_.Selezione = SEL_TUTTI; break;
    case 4:
        richiesta_.Tipo = TIPO_DATI_BILANCIA;
        // The scale is the number shown in the window. Text that is not a number gives 0, and
        // avviaCorsa then falls back on BilanciaCorrente.ID.
        richiesta_.IdBilDest = static_cast<int16_t>(numero_->text().toInt());
        break;
    case 5: richiesta_.Tipo = TIPO_PLU; richiesta_.Selezione = SEL_PLU_VARIATI; break;
    case 6: richiesta_.Tipo = TIPO_RICETTE; richiesta_.Selezione = SEL_RICETTE_VARIATE; break;
    default: return;
    }
    avviaCorsa(true);
}

void FTX::clickSoloVariati(int k)
{
    if (inCorso())
        return;
    if (DatiBanco.FLGTUTTE == 1) {
        INVIA_A_TUTTE(k);
        return;
    }
    // Set before the run starts, because dopoCorsa uses it to tell a changed-only recipe send from
    // a full one; both have the kind TIPO_RICETTE.
    soloVariati_ = k;
    flgOccupato_ = true;
    clickScelta(k);
}

// Opens the loop over the counter's scales and starts its first run. The current scale is saved so
// that chiudiTutte can select it again.
void FTX::INVIA_A_TUTTE(int k)
{
    if (inCorso())
        return;
    flgOccupato_ = false;
    flgFermaTutte_ = false;
    tutte_ = Tutte{};
    tutte_.attivo = true;
    tutte_.k = k;
    tutte_.salvata = StatoProgramma.ATTUALEBIL;
    // With the flag left at 1, clickScelta would call back here instead of starting a run.
    // chiudiTutte sets it to 1 again.
    DatiBanco.FLGTUTTE = 0;
    statoPulsanti();
    prossimaDiTutte();
}

// Starts at most one run per call and returns; dopoCorsa calls it again when that run is over.
// With buttons 0 and 2 shown, the first call starts slot 0, the second skips 1 and starts 2, and
// the third skips 3 and closes the loop.
void FTX::prossimaDiTutte()
{
    while (tutte_.attivo && tutte_.prossimo < 4) {
        // Advanced before the run, so the next call resumes one slot further and chiudiTutte can
        // list the slots from here on as not served.
        const int i = tutte_.prossimo++;
        if (!mostrato_[static_cast<size_t>(i)])
            continue;
        if (!selezionaBilancia(DatiBanco.IDBIL[static_cast<size_t>(i + 1)]))
            continue;
        flgOccupato_ = true;
        // Counted before the run starts: passoPreparazione recognises the loop's first run by
        // corse being 1.
        ++tutte_.corse;
        clickScelta(tutte_.k);
        return;
    }
    chiudiTutte();
}

// Ends the loop: composes the final message, goes back to the scale that was current before, and
// clears the change marks if they may go. If no run was started the message is empty.
void FTX::chiudiTutte()
{
    // A loop that stopped names the scale that failed and those left without.
    QString esito;
    if (tutte_.fallita == 0 && tutte_.corse > 0 && tutte_.tuttiCompleti)
        esito = kTutteTerminato;
    if (tutte_.fallita != 0) {
        // If scale 2 failed and 3 and 4 were still to come, the text is "Bilancia 2: " with that
        // run's message, then a second line ending in "3, 4".
        esito = QStringLiteral("Bilancia %1: %2").arg(tutte_.fallita).arg(tutte_.esitoFallita);
        QStringList saltate;
        for (int i = tutte_.prossimo; i < 4; ++i)
            if (mostrato_[static_cast<size_t>(i)])
                saltate << QString::number(DatiBanco.IDBIL[static_cast<size_t>(i + 1)]);
        if (!saltate.isEmpty())
            esito += QStringLiteral("\r\nNon inviato alle bilance: ") + saltate.join(QStringLiteral(", "));
    }
    selezionaBilancia(tutte_.salvata);
    scalaCaricata_ = SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
    setMess(esito);
    DatiBanco.FLGTUTTE = 1;
    // The copy lets tutte_ be reset first, so that inCorso() is already false when statoPulsanti
    // enables the buttons below; the marks are then cleared from the copy.
    const Tutte fatto = tutte_;
    tutte_ = Tutte{};
    // The masks say what every scale still lacks: they are cleared only when
    // every scale of the loop got its whole queue.
    if (fatto.corse > 0 && fatto.tuttiCompleti) {
        try {
            // Only all PLUs (0), changed PLUs (5) and changed recipes (6) clear marks. Sending all
            // recipes (1) leaves them, as it does for a single scale.
            if (fatto.k == 0 || fatto.k == 5 || fatto.k == 6)
                AZZERA_INVIATI(fatto.inviati);
        } catch (const db::Error& e) {
            SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        }
    }
    statoPulsanti();
    fuocoDopoCorsa();
    emit lavoroTerminato();
}

// Copies the request into the run's own fields and resets what the previous run left, then claims
// the link and arms the first timer. A positive IdBilDest wins over the current scale: with 0
// requested and scale 2 current, the run is for 2.
void FTX::avviaCorsa(bool daPulsante)
{
    tipoCorsa_ = richiesta_.Tipo;
    selezioneCorsa_ = richiesta_.Selezione;
    bilanciaCorsa_ = richiesta_.IdBilDest > 0 ? richiesta_.IdBilDest : BilanciaCorrente.ID;
    corsaInTutte_ = tutte_.attivo;
    persa_ = false;
    conto_ = ContoCorsa{};
    inviati_ = Inviati{};
    logoInviato_ = false;
    logoFallito_ = false;
    coda_.clear();
    posizione_ = 0;

    setWindowTitle(didascalia(tipoCorsa_));
    comandiInCorsa(daPulsante);
    box_->hide();
    setMess(kPreparazione);
    // A kind button writes the caption to the operations log; a request
    // started at loading does not.
    if (daPulsante)
        SCRIVI_LOG_OPERAZIONI(windowTitle());
    flgInterrompi_ = false;
    // Must be true before statoPulsanti, which reads it through inCorso() to disable the buttons.
    corsa_ = true;
    statoPulsanti();

    // Claims the link for this run. If another job holds it, the run ends here as NonConnesso and
    // no timer is started.
    job_ = std::make_unique<LinkJob>();
    if (!job_->ok()) {
        fineCorsa(Esito::NonConnesso, testoLinkOccupato(), true);
        return;
    }
    timer_[0]->start(passoMs_);
}

// Has the builder fill MESSTX and takes the snapshot of the rows queued. A stop that comes when
// rows are already queued is not handled here: the run goes on to connect, and the sending step
// sees the flag.
void FTX::passoPreparazione()
{
    timer_[0]->stop();
    int righe = 0;
    try {
        righe = PREPARA_RICHIESTA(tipoCorsa_, selezioneCorsa_, bilanciaCorsa_, BilanciaCorrente.Modello,
                                  flgInterrompi_);
    } catch (const db::Error& e) {
        errorePasso(e.testo());
        return;
    }
    // Tested before the plain empty case, since zero rows after a stop does not mean there was
    // nothing to send.
    if (righe == 0 && flgInterrompi_) {
        fineCorsa(Esito::Interrotto, kInterrotto, false);
        return;
    }
    if (righe == 0) {
        // The kind panel stays as it was.
        fineCorsa(Esito::NullaDaInviare, kNullaDaInviare, false);
        return;
    }
    // What the queue carries, as it is now: only that is marked sent at the end.
    if (tipoCorsa_ == TIPO_PLU || tipoCorsa_ == TIPO_RICETTE) {
        try {
            inviati_ = RIGHE_IN_CODA(tipoCorsa_ == TIPO_RICETTE);
        } catch (const db::Error& e) {
            errorePasso(e.testo());
            return;
        }
        // The loop keeps the snapshot of its first run only. A row changed while later scales are
        // being served then differs from it and keeps its marks, because the first scale got the
        // older data.
        if (tutte_.attivo && tutte_.corse == 1)
            tutte_.inviati = inviati_;
    }
    setMess(kConnessione);
    timer_[1]->start(passoMs_);
}

void FTX::passoConnessione()
{
    timer_[1]->stop();
    // Without a loaded scale the address in Connessione belongs to no one.
    if (!scalaCaricata_) {
        fineCorsa(Esito::NonConnesso, kNonConnesso, true);
        return;
    }
    // Closing first means that each run starts on a connection of its own, opened to the address
    // now in Connessione.
    CHIUDE_CONNESSIONE();
    APRE_CONNESSIONE();
    if (Connessione.NumErrore < 0) {
        fineCorsa(Esito::NonConnesso, kNonConnesso, true);
        return;
    }
    setMess(kInvio);

    // A logo request does not go through coda_: the upload happens right here and the run jumps to
    // its end step.
    if (tipoCorsa_ == TIPO_LOGO_BILANCIA) {
        if (!flgInterrompi_) {
            logoFallito_ = !INVIA_LOGO_BILANCIA(bilanciaCorsa_, [this](const QString& t) { setMess(t); }, &conto_, 1);
            // Says that the upload was tried, not that it worked; logoFallito_ tells that.
            // passoFine needs both to tell a stopped run from a failed upload.
            logoInviato_ = true;
            persa_ = !CONNESSIONE_ATTIVA();
        }
        timer_[3]->start(passoMs_);
        return;
    }

    try {
        coda_.clear();
        for (const QVariantList& r :
             Archivio.DB->select(QStringLiteral("SELECT Testo FROM MESSTX ORDER BY Idmess")))
            coda_ << queueBytes(r.value(0).toString());
    } catch (const db::Error& e) {
        errorePasso(e.testo());
        return;
    }
    posizione_ = 0;
    Progresso.Contatore = 0;
    // The length given is one more than the messages: 10 messages give 11, while Contatore ends at
    // 10.
    barra_->InitProgBar(picSfondo_, picProgBar_, static_cast<int>(coda_.size()) + 1);
    timer_[2]->start(passoMs_);
}

// Sends one message, or one logo group of three queue entries, and then arms its own timer again.
// A stop, the end of the queue, a lost link or a mute scale all lead to passoFine, which works out
// which of them it was.
void FTX::passoInvio()
{
    timer_[2]->stop();
    if (flgInterrompi_ || posizione_ >= coda_.size()) {
        timer_[3]->start(passoMs_);
        return;
    }

    const QByteArray& riga = coda_.at(posizione_);
    // The group test needs three entries, so the length is checked first: in a queue of 5,
    // position 2 looks at entries 2, 3 and 4, while position 3 is taken as an ordinary message.
    const bool gruppoLogo = posizione_ + 2 < coda_.size()
                            && E_GRUPPO_LOGO(riga, coda_.at(posizione_ + 1), coda_.at(posizione_ + 2));
    if (!CONNESSIONE_ATTIVA()) {
        // Nothing more can reach the scale: the rest of the queue is not walked.
        persa_ = true;
        timer_[3]->start(passoMs_);
        return;
    }
    QElapsedTimer risposta;
    if (gruppoLogo) {
        // The marker is never sent: the picture extracted for this scale goes by FTP.
        Progresso.Contatore += 3;
        barra_->setValue(Progresso.Contatore);
        barra_->Aggiorna(picSfondo_, picProgBar_);
        // A failed picture is only remembered; the remaining messages are still sent, and
        // passoFine reports it if nothing worse happened. The position passed counts from 1, as it
        // does for ordinary messages.
        if (!INVIA_LOGO_BILANCIA(bilanciaCorsa_, [this](const QString& t) { setMess(t); }, &conto_, posizione_ + 1))
            logoFallito_ = true;
        risposta.start();
        posizione_ += 3;
    } else {
        Progresso.Contatore += 1;
        barra_->setValue(Progresso.Contatore);
        barra_->Aggiorna(picSfondo_, picProgBar_);
        // Moved on before the answer is noted, so the account counts from 1: the first message is
        // recorded as 1.
        ++posizione_;
        // Any whole answer says the scale took the message; without one it
        // may not have it.
        conto_.annota(CHIEDI_RISPOSTA(riga), posizione_);
        risposta.start();
    }
    if (conto_.persa || !CONNESSIONE_ATTIVA())
        persa_ = true;
    if (persa_ || conto_.muta) {
        timer_[3]->start(passoMs_);
        return;
    }
    // Lets a click on stop and the repainting through between messages. timer_[2] is still stopped
    // here, so this step cannot be entered again from within.
    QCoreApplication::processEvents();
    // The next message is due the pause after the answer, however long the
    // window took to catch up meanwhile.
    timer_[2]->start(static_cast<int>(std::max<qint64>(0, messaggioMs_ - risposta.elapsed())));
}

// Derives the outcome from what the run left behind. The order of the tests is a ranking: a lost
// connection hides a mute scale, which hides a stop, then missing answers, then a failed picture.
void FTX::passoFine()
{
    timer_[3]->stop();
    barra_->ClosePB(picSfondo_);

    Esito esito = Esito::Completo;
    QString testo = kTerminato;
    if (persa_) {
        esito = Esito::ConnessionePersa;
        testo = kPersa;
    } else if (conto_.muta) {
        esito = Esito::BilanciaMuta;
        testo = kMuta.arg(conto_.senzaRisposta.size());
    } else if (tipoCorsa_ == TIPO_LOGO_BILANCIA ? !logoInviato_ : posizione_ < coda_.size()) {
        esito = Esito::Interrotto;
        testo = kInterrotto;
    } else if (!conto_.senzaRisposta.isEmpty()) {
        esito = Esito::SenzaRisposta;
        testo = kSenzaRisposta.arg(conto_.senzaRisposta.size());
    } else if (logoFallito_) {
        esito = Esito::ImmagineNonInviata;
        testo = kImmagineNonInviata;
    }

    // A stop asked for by the user is not recorded as an error.
    if (esito != Esito::Completo && esito != Esito::Interrotto) {
        // The account names what did not get through.
        REGISTRA_ERRORE(testo, conto_.riepilogo());
    }
    // Only a queue that went through whole marks the PLUs it carried as
    // sent; inside the send-to-all loop that waits for every scale.
    if (esito == Esito::Completo && tipoCorsa_ == TIPO_PLU && !corsaInTutte_) {
        try {
            AZZERA_INVIATI(inviati_);
        } catch (const db::Error& e) {
            errorePasso(e.testo());
            return;
        }
    }
    CHIUDE_CONNESSIONE();
    fineCorsa(esito, testo, true);
}

// Ends the run from within any step. Callers must return right after it, since the run is already
// closed and another may have been scheduled.
void FTX::errorePasso(const QString& descrizione)
{
    tracciaErrore(descrizione);
    fineCorsa(Esito::Errore, QStringLiteral("ERRORE: ") + descrizione, true);
}

// The single exit of a run. esito_ is stored first because the listeners of corsaTerminata and
// dopoCorsa read it, and flgFermaTutte_ must be set before dopoCorsa decides whether the loop goes
// on.
void FTX::fineCorsa(Esito esito, const QString& testo, bool mostraBox)
{
    esito_ = esito;
    chiudiCorsa(testo);
    if (mostraBox)
        box_->show();
    flgOccupato_ = false;
    if (esito != Esito::Completo)
        flgFermaTutte_ = true;
    // Emitted for each run, before recipe marks are cleared or the loop moves on; lavoroTerminato
    // comes once, after all of that.
    emit corsaTerminata();
    dopoCorsa();
    statoPulsanti();
    fuocoDopoCorsa();
}

void FTX::dopoCorsa()
{
    if (tutte_.attivo) {
        if (esito_ != Esito::Completo) {
            tutte_.tuttiCompleti = false;
            // Only the first failure is kept, as the one that stopped the loop.
            if (tutte_.fallita == 0) {
                tutte_.fallita = bilanciaCorsa_;
                tutte_.esitoFallita = mess_->text();
            }
        }
        if (flgFermaTutte_)
            chiudiTutte();
        else
            QTimer::singleShot(0, this, &FTX::prossimaDiTutte);
        return;
    }
    if (soloVariati_ >= 0) {
        const int k = soloVariati_;
        // Reset before lavoroTerminato, so that whoever receives the signal finds inCorso() false.
        soloVariati_ = -1;
        // The PLU masks went with the run's end step.
        if (k == 6 && esito_ == Esito::Completo) {
            try {
                AZZERA_INVIATI(inviati_);
            } catch (const db::Error& e) {
                // The send itself succeeded, so a failure here goes to the log and the outcome
                // stays Completo; the rows simply remain marked as changed.
                SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
            }
        }
    }
    emit lavoroTerminato();
}

// Works everything out from inCorso(), so it has to be called after each change of corsa_, tutte_
// or soloVariati_, not before.
void FTX::statoPulsanti()
{
    const bool libero = !inCorso();
    abilitaComandi(libero);
    for (QPushButton* b : scelta_)
        b->setEnabled(libero);
    chk_->setEnabled(libero);
}

} // namespace qz
