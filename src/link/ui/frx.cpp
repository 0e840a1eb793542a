#include "frx.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ask.h"
#include "cprogbar.h"
#include "database.h"
#include "db.h"
#include "errore.h"
#include "geometria_dialoghi.h"
#include "link.h"
#include "log.h"
#include "ricezione.h"
#include "state.h"

namespace qz {

namespace {

const QString kAttendere = QStringLiteral("Attendere connessione...");
const QString kConnessione = QStringLiteral("Connessione alla bilancia in corso...");
const QString kRicezione = QStringLiteral("Ricezione in corso...");
const QString kNonConnesso = QStringLiteral("Impossibile connettersi alla bilancia");
const QString kTerminata = QStringLiteral("Ricezione terminata. Record ricevuti n. ");
const QString kPersa = QStringLiteral("Connessione persa: ricezione non completata. Record ricevuti n. ");
const QString kNonCompletata = QStringLiteral("Ricezione non completata. Record ricevuti n. ");
const QString kMuta = QStringLiteral("La bilancia non risponde: ricezione non completata. Record ricevuti n. ");
const QString kEstranea = QStringLiteral("Il dispositivo non risponde come una bilancia: nessun dato memorizzato");
const QString kInterrotta = QStringLiteral("Ricezione interrotta. Record ricevuti n. ");
// Codes named in the window; a longer list goes whole into a box.
constexpr int kCodiciInFinestra = 10;
const QString kOfflineStato = QStringLiteral("Nessuna ricezione: la bilancia non e' in linea");
const QString kOffline = QStringLiteral("La bilancia ha l'indirizzo 127.0.0.1 (non in linea):"
                                        "\r\nnon c'e' nulla da ricevere!");

FRX::ApriFile& apriLogFn()
{
    static FRX::ApriFile f;
    return f;
}

bool chiedi(const QString& testo) { return MsgBox(testo, vbYesNo, QStringLiteral("QZ"), 1) == vbYes; }

} // namespace

void FRX::setApriLog(ApriFile apri) { apriLogFn() = std::move(apri); }

void FRX::apri(QWidget* proprietario, const RichiestaT& richiesta)
{
    FRX w(richiesta, proprietario);
    w.exec();
}

FRX::FRX(const RichiestaT& richiesta, QWidget* proprietario)
    : FinestraLink(proprietario, QStringLiteral("FRX"), Dialogo::FRX, richiesta)
{
    // The kind panel and the totals panel share one place.
    auto* pannelli = new QGridLayout;
    auto pannello = [this](const char* nome) {
        auto* p = new QWidget(this);
        p->setObjectName(QLatin1String(nome));
        p->setAutoFillBackground(true);
        auto* g = new QGridLayout(p);
        auto* l = new QLabel(QStringLiteral("Scegli cosa ricevere:"), p);
        l->setProperty("didascalia", true);
        g->addWidget(l, 0, 0, 1, 5);
        return p;
    };
    box_ = pannello("BOX");
    const char* testi[5] = {"PLU", "Ricette", "Lotti", "Val. Nutrizionali", "Dati Bilancia"};
    for (int k = 0; k < 5; ++k) {
        auto* b = new QPushButton(QLatin1String(testi[k]), box_);
        b->setObjectName(QStringLiteral("BT_SCELTA%1").arg(k));
        b->setMinimumHeight(36);
        connect(b, &QPushButton::clicked, this, [this, k] { clickScelta(k); });
        scelta_[static_cast<size_t>(k)] = b;
        static_cast<QGridLayout*>(box_->layout())->addWidget(b, 1, k);
    }
    boxTot_ = pannello("BOXTOT");
    const char* testiTot[4] = {"Parziali Banco", "Totali Banco con Azzeramento",
                               "Totali Operatori con Azzeramento", "Parziali Operatori"};
    for (int k = 0; k < 4; ++k) {
        auto* b = new QPushButton(QLatin1String(testiTot[k]), boxTot_);
        b->setObjectName(QStringLiteral("BT_TOT%1").arg(k));
        b->setMinimumHeight(36);
        connect(b, &QPushButton::clicked, this, [this, k] { clickTotali(k); });
        tot_[static_cast<size_t>(k)] = b;
        static_cast<QGridLayout*>(boxTot_->layout())->addWidget(b, 1 + k / 2, k % 2);
    }
    pannelli->addWidget(box_, 0, 0);
    pannelli->addWidget(boxTot_, 0, 0);
    radice()->addLayout(pannelli);

    completa(Qt::CoarseTimer);
    // The long captions keep a margin on either side instead of running to
    // the button's edges; the font is the final one here.
    for (QPushButton* b : tot_) {
        const QFontMetrics fm = b->fontMetrics();
        b->setMinimumWidth(fm.horizontalAdvance(b->text()) + 2 * fm.horizontalAdvance(QStringLiteral("MM")));
    }
    // Looked at before each item: the item in progress is finished.
    connect(btStop_, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(btLog_, &QPushButton::clicked, this, [] { apriLog(apriLogFn()); });
    connect(timer_[0], &QTimer::timeout, this, &FRX::timer1);
    connect(timer_[1], &QTimer::timeout, this, &FRX::timer2);
    connect(timer_[2], &QTimer::timeout, this, &FRX::timer3);
    connect(timer_[3], &QTimer::timeout, this, &FRX::timer5);

    carica();
}

void FRX::carica()
{
    // 1. Colours, and a new progress bar, hidden.
    colora(Colori.Colore12, {box_, boxTot_});
    nuovaBarra();

    // 2-4. The counter and its first four scales.
    if (caricaBilanceBanco())
        mostraNomeBanco();

    // 5. The current scale; while another job holds the link its address
    // must not change under it, so the scale is loaded when a run starts.
    scalaRinviata_ = linkAltrui();
    if (!scalaRinviata_)
        caricaScala();

    // 6-7. Programming or totals.
    totali_ = richiesta_.Tipo != TIPO_INTERATTIVO;
    if (totali_) {
        setWindowTitle(QStringLiteral("RICEZIONE TOTALI"));
        box_->hide();
        boxTot_->show();
    } else {
        setWindowTitle(QStringLiteral("RICEZIONE PROGRAMMAZIONI"));
        boxTot_->hide();
        box_->show();
    }
    mess_->setText(scalaRinviata_ ? testoLinkOccupato() : QStringLiteral(" "));
    comandiLiberi();
    statoPulsanti();
}

bool FRX::linkAltrui() const { return !job_ && ScaleLink::corrente().occupato(); }

void FRX::caricaScala()
{
    scalaRinviata_ = false;
    caricaScalaCorrente();
}

bool FRX::prenotaLink()
{
    job_ = std::make_unique<LinkJob>();
    if (!job_->ok()) {
        job_.reset();
        avvisaLinkOccupato();
        return false;
    }
    // The link is ours now: a scale whose loading waited for it is loaded.
    if (scalaRinviata_) {
        caricaScala();
        mess_->setText(QStringLiteral(" "));
    }
    return true;
}

void FRX::clickBilancia(int k)
{
    if (corsa_)
        return;
    // Another job's address stays as it is until that job has finished.
    if (linkAltrui()) {
        avvisaLinkOccupato();
        return;
    }
    selezionaBilancia(DatiBanco.IDBIL[static_cast<size_t>(k + 1)]);
}

bool FRX::rifiutaOffline()
{
    // Made-up "OK" answers would be stored as data: nothing is read offline.
    if (!IP_OFFLINE(Connessione.IP))
        return false;
    mess_->setText(kOfflineStato);
    MsgBox(kOffline, vbOKOnly, QStringLiteral("AVVISO"), 1);
    return true;
}

void FRX::clickScelta(int k)
{
    if (corsa_ || k < 0 || k > 4 || !prenotaLink())
        return;
    if (rifiutaOffline()) {
        job_.reset();
        return;
    }
    static const char* didascalie[5] = {"RICEVO : PLU", "RICEVO : RICETTE", "RICEVO : LOTTI",
                                        "RICEVO : NUTRIZIONALI", "RICEVO : DATI BILANCIA"};
    richiesta_.Tipo = TIPI_RICEZIONE().at(k);
    if (k <= 3)
        richiesta_.Selezione = SEL_TUTTI;
    box_->hide();
    avviaCorsa(QLatin1String(didascalie[k]));
    SCRIVI_LOG_OPERAZIONI(windowTitle());
}

void FRX::clickTotali(int k)
{
    if (corsa_ || k < 0 || k > 3 || !prenotaLink())
        return;
    if (rifiutaOffline() || !confermaTotali(k)) {
        job_.reset();
        return;
    }
    static const char* didascalie[4] = {"RICEVO : PARZIALI BANCO", "RICEVO : TOTALI BANCO",
                                        "RICEVO : TOTALI OPERATORI", "RICEVO : PARZIALI OPERATORI"};
    richiesta_.IdBilDest = static_cast<int16_t>(numero_->text().toInt());
    richiesta_.Tipo = TIPI_RICEZIONE().at(5 + k);
    avviaCorsa(QLatin1String(didascalie[k]));
}

bool FRX::confermaTotali(int k)
{
    switch (k) {
    case 0:
    case 3: return chiedi(QStringLiteral("Procedo?"));
    case 1:
    case 2: {
        const QString chi = k == 1 ? QStringLiteral("I totali del banco saranno azzerati!")
                                   : QStringLiteral("I totali operatori saranno azzerati!");
        return chiedi(QStringLiteral("ATTENZIONE:\r\n") + chi + QStringLiteral("\r\nProcedo?"))
               && chiedi(QStringLiteral("ATTENZIONE:\r\nSeconda conferma!\r\nProcedo?"));
    }
    default: return false;
    }
}

void FRX::avviaCorsa(const QString& didascalia)
{
    tipoCorsa_ = richiesta_.Tipo;
    comandiInCorsa(true);
    mess_->setText(kAttendere);
    ricevuti_ = 0;
    persa_ = false;
    esitoCorsa_ = EsitoRicezione{};
    setWindowTitle(didascalia);
    stop_ = false;
    corsa_ = true;
    statoPulsanti();
    timer_[0]->start(passoMs_);
}

void FRX::timer1()
{
    timer_[0]->stop();
    try {
        SVUOTA_MESSAGGI();
    } catch (const db::Error& e) {
        errorePasso(e.testo());
        return;
    }
    mess_->setText(kConnessione);
    timer_[1]->start(passoMs_);
}

void FRX::timer2()
{
    timer_[1]->stop();
    // Without a loaded scale the address in Connessione belongs to no one.
    if (scalaCaricata_) {
        CHIUDE_CONNESSIONE();
        APRE_CONNESSIONE();
    }
    if (!scalaCaricata_ || Connessione.NumErrore < 0) {
        fineCorsa(kNonConnesso);
        return;
    }
    mess_->setText(kRicezione);
    Progresso.Contatore = 0;
    const int massimo = MASSIMO_AVANZAMENTO(tipoCorsa_);
    if (massimo > 0)
        barra_->InitProgBar(picSfondo_, picProgBar_, massimo);
    timer_[2]->start(passoMs_);
}

void FRX::timer3()
{
    timer_[2]->stop();
    auto passo = [this](int) {
        ++Progresso.Contatore;
        barra_->setValue(Progresso.Contatore);
        barra_->Aggiorna(picSfondo_, picProgBar_);
        QCoreApplication::processEvents();
    };
    auto eventi = [] { QCoreApplication::processEvents(); };
    try {
        persa_ = !CICLO_RICEZIONE(tipoCorsa_, stop_, ricevuti_, passo, eventi, &esitoCorsa_);
    } catch (const db::Error& e) {
        errorePasso(e.testo());
        return;
    }
    timer_[3]->start(passoMs_);
}

void FRX::timer5()
{
    timer_[3]->stop();
    barra_->ClosePB(picSfondo_);
    CHIUDE_CONNESSIONE();
    const EsitoRicezione& e = esitoCorsa_;
    const QString ricevuti = QString::number(ricevuti_);
    QString testo;
    if (persa_ || e.persa)
        testo = kPersa + ricevuti;
    else if (e.estranea)
        testo = kEstranea;
    else if (e.muta)
        testo = kMuta + ricevuti;
    else if (!e.erroreArchivio.isEmpty())
        testo = QStringLiteral("Ricezione interrotta per errore: %1. Record ricevuti n. %2").arg(e.erroreArchivio, ricevuti);
    else if (e.interrotta)
        testo = kInterrotta + ricevuti;
    else
        testo = (e.completa() ? kTerminata : kNonCompletata) + ricevuti;
    // A long list of codes goes whole into a box, in the window's words; the
    // window shows its start.
    QString dettaglio;
    QString box;
    bool lunga = false;
    // The zeroed readings have a box of their own (below).
    auto elenca = [&](const QString& parole, const QList<int>& codici, bool nelBox = true) {
        const bool troppi = codici.size() > kCodiciInFinestra;
        dettaglio += QStringLiteral("\r\n") + parole
                     + (troppi ? ELENCO_CODICI(codici.mid(0, kCodiciInFinestra)) + QStringLiteral(", ...")
                               : ELENCO_CODICI(codici));
        if (!nelBox)
            return;
        lunga = lunga || troppi;
        box += (box.isEmpty() ? QString() : QStringLiteral("\r\n")) + parole + ELENCO_CODICI(codici);
    };
    const bool totali = tipoCorsa_ >= TIPO_PARZIALI_BANCO && tipoCorsa_ <= TIPO_PARZIALI_OPERATORI;
    if (!e.incompleti.isEmpty())
        elenca(totali ? QStringLiteral("Totali non memorizzati (risposta non completa), codici: ")
                      : QStringLiteral("Record non completi nel tempo di attesa n. %1: ").arg(e.incompleti.size()),
               e.incompleti);
    // Requests left without any answer, when the scale has not simply fallen
    // silent or gone: those already named above are not named twice.
    QList<int> senza;
    for (int c : e.senzaRisposta)
        if (!e.incompleti.contains(c) && !e.nonMemorizzati.contains(c))
            senza << c;
    if (!senza.isEmpty() && !e.muta && !e.persa && !persa_)
        elenca(QStringLiteral("Record senza risposta n. %1: ").arg(senza.size()), senza);
    if (!e.rifiutati.isEmpty() && !e.estranea && e.nonMemorizzati.isEmpty())
        elenca(QStringLiteral("Record con risposte non valide n. %1: ").arg(e.rifiutati.size()), e.rifiutati);
    // Named even when the first answer made the device look like no scale:
    // a scale answering for another key may have zeroed the code asked.
    const bool azzerati = !e.nonMemorizzati.isEmpty();
    if (azzerati)
        elenca(QStringLiteral("Totali non memorizzati, codici: "), e.nonMemorizzati, false);
    testo += dettaglio;
    if (!e.completa()) {
        REGISTRA_ERRORE(QString(testo).replace(QStringLiteral("\r\n"), QStringLiteral(" - ")), e.riepilogo());
    }
    fineCorsa(testo);
    if (azzerati) {
        // The scale has zeroed these readings: the user must know where they are.
        MsgBox(QStringLiteral("Totali non memorizzati, codici: ") + ELENCO_CODICI(e.nonMemorizzati)
                   + QStringLiteral("\r\nI dati ricevuti sono nel file di log %1, righe %2.")
                         .arg(NOME_LOG_TX(), ETICHETTA_AZZERATO(e.nonMemorizzati.first()).left(2) + QStringLiteral("nnnnn"))
                   + (lunga ? QStringLiteral("\r\n") + box : QString()),
               vbOKOnly, QStringLiteral("ERRORE"), 1);
    } else if (lunga) {
        MsgBox(box, vbOKOnly, QStringLiteral("AVVISO"), 1);
    }
}

void FRX::errorePasso(const QString& descrizione)
{
    // What was stored before the failure stays; the window goes back to idle.
    tracciaErrore(descrizione);
    fineCorsa(QStringLiteral("Ricezione interrotta per errore: %1. Record ricevuti n. %2")
                  .arg(descrizione, QString::number(ricevuti_)));
}

void FRX::fineCorsa(const QString& testo)
{
    chiudiCorsa(testo);
    // The totals panel stays in front of the kind panel.
    if (!totali_)
        box_->show();
    statoPulsanti();
    fuocoDopoCorsa();
    emit corsaTerminata();
}

void FRX::statoPulsanti()
{
    const bool libero = !corsa_;
    abilitaComandi(libero);
    for (QPushButton* b : scelta_)
        b->setEnabled(libero);
    for (QPushButton* b : tot_)
        b->setEnabled(libero);
}

} // namespace qz
