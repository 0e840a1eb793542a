/*
 * Shows partial totals per PLU and per operator on two pages, prints or exports them, and
 * refreshes them from the scale. A refresh is a chain of single-shot timers: aggiorna takes the
 * link, timer1 and timer2 prepare the queue and the connection, timer3 asks and stores, timer5
 * disconnects. Unless the window is destroyed on the way, each ending passes through fine, which
 * releases the link, reloads the lists and reports the outcome. The database tables are the
 * meeting point: timer3 writes them and carica reads them into the lists and sums that printing
 * uses. Long loops let the window yield, so clicks, closing and destruction can happen inside
 * them, and the code checks for these afterwards.
 */
#include "f_parziali.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>

#include "ask.h"
#include "database.h"
#include "db.h"
#include "errore.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "parziali.h"
#include "protocollo.h"
#include "ricezione.h"
#include "state.h"
#include "totali_comune.h"
#include "vb.h"

namespace qz {

namespace {

// One list column; destra aligns both the heading and the cells to the right.
struct Colonna {
    const char* titolo;
    int larghezza; // twips
    bool destra;
};
// Row 0 is the PLU list, row 1 the operators. The order must match the texts that carica puts into
// each row. The null title ends the shorter row.
const Colonna kColonne[2][10] = {
    {{"N. PLU", 1200, false}, {"NOME", 3500, false}, {"QUANTITA'", 1700, true}, {"OPERAZ.", 1700, true},
     {"TOTALE", 1700, true}, {"N.STORNI", 1700, true}, {"TOT.STORNI", 1700, true}, {"N.SCONTI", 1700, true},
     {"TOT.SCONTI", 1700, true}, {nullptr, 0, false}},
    {{"N.", 500, false}, {"NOME", 2500, false}, {"OPERAZ.", 1700, true}, {"TOTALE", 1700, true},
     {"N.RESI", 1700, true}, {"TOT.RESI", 1700, true}, {"N.STORNI", 1700, true}, {"TOT.STORNI", 1700, true},
     {"N.SCONTI", 1700, true}, {"TOT.SCONTI", 1700, true}}};

// Orders of the loads: at opening, after a refresh, and by column click.
const QString kOrdinePluApertura = QStringLiteral("Qta, TotOP DESC");
// Highest gross amount first. carica appends the Id to each order, so rows with equal values keep
// a fixed sequence.
const QString kOrdinePluRicarica = QStringLiteral("TotOP DESC");
const QString kOrdineOperatori = QStringLiteral("IdOp");
// Indexed by list and column. The fifth PLU column is sortable too, but clickColonna supplies its
// order.
const char* const kOrdiniColonna[2][4] = {{"Cod", "Descrizione1", "Qta DESC", "NumOP DESC"},
                                          {"IdOp", "NomeOP", "NumOP DESC", "TotOP DESC"}};

} // namespace

namespace {

// The settings key naming the database whose stored partials are incomplete.
const QString kChiaveIncompleti = QStringLiteral("PARZIALI_INCOMPLETI");
const QString kIncompleti = QStringLiteral("Totali parziali INCOMPLETI: l'ultimo aggiornamento non e' stato completato!");

} // namespace

// Builds the widgets and leaves the reading of data to a later turn of the event loop. Places
// given as n / 15 are twips turned into pixels.
F_PARZIALI::F_PARZIALI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_PARZIALI"));
    setWindowTitle(QStringLiteral("TOTALI PARZIALI"));
    QFont f = carattere(QStringLiteral("Arial"), 15);
    setFont(f);
    sfondoPieno(this, coloreVb(Colori.Colore08));

    // Behind the tab control: seen only while a refresh hides it.
    label1_ = new QLabel(QStringLiteral("AGGIORNAMENTO TOTALI IN CORSO...."), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    QFont fAvviso = carattere(QStringLiteral("Arial"), 36, true);
    label1_->setFont(fAvviso);
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setWordWrap(true);
    coloraRuolo(label1_, QPalette::WindowText, Qt::white);
    label1_->setGeometry(420 / 15, 3240 / 15, 15735 / 15, 3915 / 15);

    // Made after label1_, so it is stacked above it and covers it while visible.
    tab_ = new QTabWidget(this);
    tab_->setObjectName(QStringLiteral("SSTab1"));
    tab_->setGeometry(75 / 15, 75 / 15, 16620 / 15, 8040 / 15);
    QFont fTotale = carattere(QStringLiteral("Verdana"), 11.25, true);
    QFont fGrande = carattere(QStringLiteral("Verdana"), 21, true);
    const QString pagine[2] = {QStringLiteral("CLASSIFICA PLU"), QStringLiteral("TOTALI OPERATORI")};
    // The index i is the list number used throughout: 0 for PLU, 1 for operators, in lista_,
    // somme_, generazione_ and the page labels.
    for (int i = 0; i < 2; ++i) {
        auto* pagina = new QWidget;
        sfondoPieno(pagina, coloreVb(Colori.Colore08));
        tab_->addTab(pagina, pagine[i]);
        auto* l = new QTreeWidget(pagina);
        l->setObjectName(QStringLiteral("LISTA%1").arg(i));
        l->setRootIsDecorated(false);
        l->setUniformRowHeights(true);
        l->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Places on a page count from the top of the tab control.
        posizionaInScheda(tab_, l, QRect(100 / 15, 550 / 15, 16400 / 15, 6600 / 15));
        l->header()->setSectionsClickable(true);
        // Stays hidden until a load has run to its end; carica shows it.
        l->hide();
        // i is captured by value, as the loop variable is gone when the click comes.
        connect(l->header(), &QHeaderView::sectionClicked, this, [this, i](int c) { clickColonna(i, c); });
        lista_[static_cast<size_t>(i)] = l;

        auto* t = new QLabel(QStringLiteral("TOTALE GENERALE:"), pagina);
        t->setObjectName(QStringLiteral("Label2_%1").arg(i));
        t->setFont(fTotale);
        t->adjustSize();
        posizionaInScheda(tab_, t, QRect(QPoint(300 / 15, 7500 / 15), QSize()));
        label2_[static_cast<size_t>(i)] = t;

        auto* g = new QLabel(QStringLiteral("0000.00"), pagina);
        g->setObjectName(QStringLiteral("LBL_TOTG%1").arg(i));
        g->setFont(fGrande);
        g->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        coloraRuolo(g, QPalette::WindowText, Qt::black);
        g->adjustSize();
        posizionaInScheda(tab_, g, QRect(QPoint(3200 / 15, 7380 / 15), QSize()));
        lblTotg_[static_cast<size_t>(i)] = g;

        auto* e = new QPushButton(QStringLiteral("Esporta"), pagina);
        e->setObjectName(QStringLiteral("CmdESP%1").arg(i));
        posizionaInScheda(tab_, e, QRect(13860 / 15, 7260 / 15, 2475 / 15, 615 / 15));
        sfondoPieno(e, QColor(255, 255, 128));
        connect(e, &QPushButton::clicked, this, [this, i] { clickEsporta(i); });
        cmdEsp_[static_cast<size_t>(i)] = e;
    }
    tab_->setCurrentIndex(0);

    // The command buttons: "Stampa", "Chiudi", "Aggiorna".
    struct Pulsante {
        const char* testo;
        int sinistra;
        int32_t colore;
    };
    // The position in this array is the number clickBT switches on, so the order here is not the
    // order on screen; sinistra, in pixels, decides that.
    const Pulsante pulsanti[3] = {{"Stampa", 5, Colori.Colore13},
                                  {"Chiudi", 800, Colori.Colore02},
                                  {"Aggiorna", 210, Colori.Colore15}};
    QFont fPulsante = font();
    fPulsante.setPointSizeF(13);
    fPulsante.setBold(true);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(pulsanti[i].testo), this);
        b->setObjectName(QStringLiteral("BT%1").arg(i));
        b->setGeometry(pulsanti[i].sinistra, 570, 180, 40);
        b->setFont(fPulsante);
        sfondoPieno(b, coloreVb(pulsanti[i].colore));
        connect(b, &QPushButton::clicked, this, [this, i] { clickBT(i); });
        bt_[static_cast<size_t>(i)] = b;
    }
    // Tab takes the row as it reads: "Aggiorna" stands before "Chiudi".
    setTabOrder(bt_[0], bt_[2]);
    setTabOrder(bt_[2], bt_[1]);

    // The outcome of the last refresh.
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    status_->setSizeGripEnabled(false);
    status_->setGeometry(0, height() - 24, width(), 24);
    // The mark is kept in the settings, so the warning survives a restart. An empty database name
    // is left out because segnaIncompleti clears the mark with an empty string, and the two would
    // compare equal.
    if (!StatoProgramma.ATTUALEDB.isEmpty()
        && LEGGI_INI(kChiaveIncompleti).compare(StatoProgramma.ATTUALEDB, Qt::CaseInsensitive) == 0)
        status_->showMessage(kIncompleti);

    // Four timers for five names: timer_[3] drives timer5. Being single-shot, each stage must
    // start the next one itself.
    for (size_t i = 0; i < timer_.size(); ++i) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        timer_[i] = t;
    }
    connect(timer_[0], &QTimer::timeout, this, &F_PARZIALI::timer1);
    connect(timer_[1], &QTimer::timeout, this, &F_PARZIALI::timer2);
    connect(timer_[2], &QTimer::timeout, this, &F_PARZIALI::timer3);
    connect(timer_[3], &QTimer::timeout, this, &F_PARZIALI::timer5);

    // The lists, once the window stands.
    QTimer::singleShot(0, this, [this] {
        // The first load yields and the window may be destroyed in it; the second would then run
        // on a dead object.
        QPointer<QObject> io(this);
        CARICA_PARZIALI_PLU(kOrdinePluApertura);
        if (io)
            CARICA_PARZIALI_OPERATORI(kOrdineOperatori);
    });
}

// One print or export at a time: a second click meanwhile is dropped.
class F_PARZIALI::Unico {
public:
    // ok_ is read before the flag is raised. A refused guard finds the flag already up and leaves
    // it so.
    explicit Unico(F_PARZIALI* w) : w_(w), ok_(!w->azione_) { w->azione_ = true; }
    ~Unico()
    {
        // Only the guard that raised the flag lowers it, and only if the window still exists: the
        // action may have outlived it.
        if (ok_ && w_)
            w_->azione_ = false;
    }
    // A copy would lower the flag a second time, perhaps during somebody else's action.
    Unico(const Unico&) = delete;
    Unico& operator=(const Unico&) = delete;
    bool ok() const { return ok_; }
private:
    QPointer<F_PARZIALI> w_;
    bool ok_;
};

F_PARZIALI::~F_PARZIALI()
{
    // No stage may start on a window being destroyed.
    for (QTimer* t : timer_)
        t->stop();
}

// ---- Lists -------------------------------------------------------------------

void F_PARZIALI::CARICA_PARZIALI_PLU(const QString& ordine) { carica(0, ordine); }
void F_PARZIALI::CARICA_PARZIALI_OPERATORI(const QString& ordine) { carica(1, ordine); }

// Fills list i and its sums in the given order. Returns false when the query fails, the window
// goes away or a newer load takes over; only a complete load updates the grand total and shows the
// list.
bool F_PARZIALI::carica(int i, const QString& ordine)
{
    QPointer<QObject> io(this);
    // A later load of the same list (a click meanwhile) takes it over.
    const int generazione = ++generazione_[static_cast<size_t>(i)];
    QTreeWidget* l = lista_[static_cast<size_t>(i)];
    const bool plu = i == 0;

    l->clear();
    QStringList titoli;
    int n = 0;
    // The limit of 10 is tested first: the operators' row uses all ten places and has no end mark.
    for (; n < 10 && kColonne[i][n].titolo; ++n)
        titoli << QString::fromLatin1(kColonne[i][n].titolo);
    l->setColumnCount(n);
    l->setHeaderLabels(titoli);
    for (int c = 0; c < n; ++c) {
        l->setColumnWidth(c, kColonne[i][c].larghezza / 15);
        l->headerItem()->setTextAlignment(c, (kColonne[i][c].destra ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    QFont f = carattere(QStringLiteral("Lucida Console"), 11, true);
    l->setFont(f);
    coloriTesto(l, coloreVb(Colori.Colore04), Qt::black);

    // The order is program text, never outside input.
    const QString sql = plu ? QStringLiteral("SELECT Cod, Descrizione1, Qta, NumOP, TotOP, NumST, TotST, NumSC, TotSC "
                                             "FROM VENDPLUTEMP ORDER BY %1, Id")
                            : QStringLiteral("SELECT IdOp, NomeOP, NumOP, TotOP, NumRE, TotRE, NumST, TotST, NumSC, "
                                             "TotSC FROM VENDOPTEMP ORDER BY %1, Id");
    QList<QVariantList> righe;
    try {
        // Thrown inside the try so that a closed database and a failed query end in the same
        // handler.
        if (!Archivio.DB)
            throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
        // The rows are all fetched before the loop, which yields: changes to the table meanwhile
        // do not disturb the reading.
        righe = Archivio.DB->select(sql.arg(ordine));
    } catch (const db::Error& e) {
        registraErroreTotali(e.testo());
        return false;
    }

    // The sums restart at zero, so an empty table shows a zero total.
    Somme s;
    somme_[static_cast<size_t>(i)] = s;
    const QString n0 = QStringLiteral("#0"), n2 = QStringLiteral("#0.00"), n3 = QStringLiteral("#0.000");
    for (const QVariantList& r : righe) {
        QStringList t;
        if (plu) {
            const float qta = singoloDi(r.at(2)), numOP = singoloDi(r.at(3)), totOP = singoloDi(r.at(4)),
                        totST = singoloDi(r.at(6)), totSC = singoloDi(r.at(8));
            // The amount shown is net: TotOP 100 with TotST 5 and TotSC 3 appears as 92.
            const float netto = totOP - totST - totSC;
            t << Format(r.at(0).toDouble(), QStringLiteral("0000")) << campoSinistro(testoDi(r.at(1)), 20)
              << formatoSingolo(qta, n3) << formatoSingolo(numOP, n0) << formatoSingolo(netto, n2)
              << formatoSingolo(singoloDi(r.at(5)), n0) << formatoSingolo(totST, n2)
              << formatoSingolo(singoloDi(r.at(7)), n0) << formatoSingolo(totSC, n2);
            // The last argument equals the decimals of the column's format: 3 for the quantity, 2
            // for amounts.
            s.quantita = sommaMostrata(s.quantita, qta, 3);
            s.netto = sommaMostrata(s.netto, netto, 2);
            s.storni = sommaMostrata(s.storni, totST, 2);
            s.sconti = sommaMostrata(s.sconti, totSC, 2);
        } else {
            const float numOP = singoloDi(r.at(2)), totOP = singoloDi(r.at(3)), totRE = singoloDi(r.at(5)),
                        totST = singoloDi(r.at(7)), totSC = singoloDi(r.at(9));
            // For operators TotRE is taken off as well.
            const float netto = totOP - totSC - totST - totRE;
            t << Format(r.at(0).toDouble(), n0) << campoSinistro(testoDi(r.at(1)), 15) << formatoSingolo(numOP, n0)
              << formatoSingolo(netto, n2) << formatoSingolo(singoloDi(r.at(4)), n0) << formatoSingolo(totRE, n2)
              << formatoSingolo(singoloDi(r.at(6)), n0) << formatoSingolo(totST, n2)
              << formatoSingolo(singoloDi(r.at(8)), n0) << formatoSingolo(totSC, n2);
            s.operazioni = sommaMostrata(s.operazioni, numOP, 0);
            s.netto = sommaMostrata(s.netto, netto, 2);
            s.storni = sommaMostrata(s.storni, totST, 2);
            s.sconti = sommaMostrata(s.sconti, totSC, 2);
        }
        // Built with the list as parent, which owns it; the clear() of the next load deletes it.
        auto* it = new QTreeWidgetItem(l, t);
        for (int c = 0; c < t.size(); ++c)
            it->setTextAlignment(c, (kColonne[i][c].destra ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        // Stored row by row, so that a print started while the load yields finds sums matching the
        // rows already listed.
        somme_[static_cast<size_t>(i)] = s;
        // The window comes first in the test, as generazione_ belongs to it. If a newer load has
        // started, it has cleared the list, and going on would mix the rows of both.
        if (!cediVivo(io) || generazione != generazione_[static_cast<size_t>(i)])
            return false;
    }
    somme_[static_cast<size_t>(i)] = s;
    QLabel* g = lblTotg_[static_cast<size_t>(i)];
    g->setText(Format(s.netto, n2));
    g->adjustSize();
    l->show();
    ++caricamenti_;
    return true;
}

void F_PARZIALI::RICARICA_PARZIALI()
{
    QPointer<QObject> io(this);
    // timer1 hid the tab control; it comes back here before the loads, after a failed refresh as
    // well as a good one.
    tab_->show();
    CARICA_PARZIALI_PLU(kOrdinePluRicarica);
    if (io)
        CARICA_PARZIALI_OPERATORI(kOrdineOperatori);
}

// Sorts by reading the table again in another order. As the amount column shows the net but sorts
// by the gross, a row of 100 less 30, shown as 70, stands above one of 90 with nothing taken off.
void F_PARZIALI::clickColonna(int lista, int colonna)
{
    if (lista < 0 || lista > 1)
        return;
    // Columns that can be sorted, counted from the left; a click on the others is ignored and
    // stays within the bounds of kOrdiniColonna.
    const int quante = lista == 0 ? 5 : 4;
    if (colonna < 0 || colonna >= quante)
        return;
    // The amount column sorts by the gross amount.
    const QString ordine = lista == 0 && colonna == 4 ? QStringLiteral("TotOP DESC")
                                                      : QString::fromLatin1(kOrdiniColonna[lista][colonna]);
    // May run inside a load of the same list that is yielding; the raised generation number makes
    // that one stop.
    carica(lista, ordine);
}

// ---- Buttons -----------------------------------------------------------------

void F_PARZIALI::clickBT(int indice)
{
    switch (indice) {
    case 0:
        // The print button serves the page in view.
        if (tab_->currentIndex() == 0)
            STAMPA_PARZIALI_PLU();
        else
            STAMPA_PARZIALI_OPERATORI();
        break;
    case 1: chiudiFinestraFiglia(this); break;
    case 2: aggiorna(); break;
    default: break;
    }
}

// Prints the texts of the list instead of querying again, so the paper has the rows and the order
// seen on screen.
void F_PARZIALI::STAMPA_PARZIALI_PLU()
{
    // Taken before the loop, because the loop yields and a second click could arrive there.
    Unico unico(this);
    if (!unico.ok())
        return;
    QPointer<QObject> io(this);
    // A copy, since a load started during the loop would overwrite somme_ and the footer would no
    // longer fit the rows.
    const Somme s = somme_[0];
    QStringList righe;
    for (const QStringList& c : testiLista(lista_[0])) {
        RigaStampa riga;
        riga.testo(c.value(0) + QLatin1Char(' ')).sinistro(c.value(1), 20);
        cifreStampaPlu(riga, c, 2, 14);
        righe << riga.riga();
        // Returning is enough: the guard's destructor tolerates a missing window.
        if (!cediVivo(io))
            return;
    }
    stampaTotali(QStringLiteral("PARZIALI BANCO PER PLU"), intestazioneStampaPlu(), righe,
                 piediStampaPlu(s.quantita, s.netto, s.storni, s.sconti));
}

void F_PARZIALI::STAMPA_PARZIALI_OPERATORI()
{
    Unico unico(this);
    if (!unico.ok())
        return;
    QPointer<QObject> io(this);
    const Somme s = somme_[1];
    QStringList righe;
    for (const QStringList& c : testiLista(lista_[1])) {
        RigaStampa riga;
        riga.testo(c.value(0) + QLatin1Char(' ')).sinistro(c.value(1), 15);
        // Counts and amounts alternate from column 2 on: OPERAZ. at 2 gets a width of 7, TOTALE at
        // 3 gets 12, and so on up to column 9.
        for (int k = 2; k <= 9; ++k)
            riga.destro(c.value(k), k % 2 == 0 ? 7 : 12);
        righe << riga.riga();
        if (!cediVivo(io))
            return;
    }
    stampaTotali(QStringLiteral("PARZIALI OPERATORI"), intestazioneStampaOperatori(), righe,
                 piediStampaOperatori(s.operazioni, s.netto, s.storni, s.sconti));
}

// The busy flag is looked at before the question, so that no file name is asked for an export that
// would be dropped. It is not raised here: the export methods take it themselves and check again.
void F_PARZIALI::clickEsporta(int pagina)
{
    if (pagina < 0 || pagina > 1 || azione_)
        return;
    const QString percorso =
        chiediFileCsv(pagina == 0 ? QStringLiteral("PARZIALI_PLU.CSV") : QStringLiteral("PARZIALI_OP.CSV"),
                      pagina == 0 ? QStringLiteral("ESPORTA PARZIALI PLU") : QStringLiteral("ESPORTA TOTALI OPERATORI"));
    // No path chosen, no export.
    if (percorso.isEmpty())
        return;
    if (pagina == 0)
        ESPORTA_PARZIALI_PLU(percorso);
    else
        ESPORTA_PARZIALI_OPERATORI(percorso);
}

void F_PARZIALI::ESPORTA_PARZIALI_PLU(const QString& nome)
{
    // true selects the PLU variant of the path, false the operators' one.
    const QString percorso = percorsoCsvTotali(nome, true);
    Unico unico(this);
    if (!unico.ok())
        return;
    esportaCsvTotali(this, percorso, colonneCsvPlu(), testiLista(lista_[0]));
}

void F_PARZIALI::ESPORTA_PARZIALI_OPERATORI(const QString& nome)
{
    const QString percorso = percorsoCsvTotali(nome, false);
    Unico unico(this);
    if (!unico.ok())
        return;
    esportaCsvTotali(this, percorso, colonneCsvParzialiOperatori(), testiLista(lista_[1]));
}

// ---- Refresh from the scale ----------------------------------------------------

void F_PARZIALI::aggiorna()
{
    // Clicks during a refresh are ignored.
    if (inCorso_)
        return;
    // Holds the link from here until fine resets it, across all the timer stages.
    job_ = std::make_unique<LinkJob>();
    if (!job_->ok()) {
        // The refused job is dropped before the notice appears, so it is not held while the user
        // reads.
        job_.reset();
        avvisaLinkOccupato();
        return;
    }
    inCorso_ = true;
    // What a previous run left is cleared before the first stage, because fine acts on these three
    // fields.
    chiudiDopo_ = false;
    esito_.clear();
    avvisoEsito_ = false;
    status_->showMessage(QStringLiteral("Aggiornamento in corso..."));
    // Each pause returns to the event loop, so the window can repaint and take a close request
    // between stages.
    timer_[0]->start(pausaMs_);
}

// Ends the refresh if closing was asked for. After true the caller must return at once: fine has
// already released the link and reloaded the lists, and the window may be gone.
bool F_PARZIALI::fermato()
{
    if (!chiudiDopo_)
        return false;
    CHIUDE_CONNESSIONE();
    fine();
    return true;
}

void F_PARZIALI::timer1()
{
    timer_[0]->stop();
    if (fermato())
        return;
    try {
        SVUOTA_MESSAGGI();
    } catch (const db::Error& e) {
        // Nothing is hidden or connected yet, but the job is held; fallito releases it.
        fallito(e.testo());
        return;
    }
    // Uncovers the notice label1_ for the stages that follow.
    tab_->hide();
    timer_[1]->start(pausaMs_);
}

void F_PARZIALI::timer2()
{
    timer_[1]->stop();
    if (fermato())
        return;
    // The offline address answers "OK" to everything: no totals to read.
    if (IP_OFFLINE(Connessione.IP)) {
        esito(QStringLiteral("Bilancia non in linea (indirizzo ") + Connessione.IP +
                  QStringLiteral("): i totali parziali non sono stati aggiornati!"),
              true);
        fine();
        return;
    }
    QPointer<QObject> io(this);
    // A connection left from before is closed first, so the run starts on a fresh one.
    CHIUDE_CONNESSIONE();
    APRE_CONNESSIONE();
    // The window may have been destroyed while the connection was being opened; no member can be
    // touched before this test.
    if (!io)
        return;
    // No connection: the tables keep the previous totals.
    if (Connessione.NumErrore < 0) {
        esito(QStringLiteral("Bilancia non raggiungibile: i totali parziali non sono stati aggiornati!"), true);
        fine();
        return;
    }
    // Closing may also have been asked for during the connection.
    if (fermato())
        return;
    timer_[2]->start(pausaMs_);
}

// Queues the requests, sends them one by one and stores the answers in groups. It then picks the
// outcome message from the counts and leaves the disconnection to timer5.
void F_PARZIALI::timer3()
{
    timer_[2]->stop();
    if (fermato())
        return;
    QPointer<QObject> io(this);
    QList<QVariantList> coda;
    try {
        if (!Archivio.DB)
            throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
        // One transaction for the whole queue: either all requests are there or none, and the disk
        // is waited for once.
        db::Transaction t(*Archivio.DB);
        for (int n = 1; n <= RICHIESTE_PARZIALI; ++n)
            ACCODA_RICHIESTA_PARZIALE(static_cast<int16_t>(n));
        t.commit();
        // Read completely before the first request goes out, in the order of Idmess.
        coda = Archivio.DB->select(QStringLiteral("SELECT Idmess, Testo FROM MESSRX ORDER BY Idmess"));
    } catch (const db::Error& e) {
        fallito(e.testo());
        return;
    }
    // The previous totals go only when the scale has answered, together
    // with the first answers stored. The answers accepted are written in
    // groups, each all-or-nothing, so that a scale answering every request
    // does not wait on the disk 2009 times; no transaction stays open while
    // the window yields.
    ContoCorsa conto;
    int buone = 0; // answers stored or saying "no data"
    // Turns true with the first group committed; from then on groups only add rows.
    bool svuotate = false;
    // An accepted answer waiting to be written. operatore comes from the request and chooses the
    // table.
    struct Accettata {
        qint64 idmess;
        QByteArray risposta;
        bool operatore;
    };
    QList<Accettata> accettate;
    // Writes the waiting answers. With none waiting it still runs once if a good answer has come:
    // when the first reply says "no data", buone is 1 and the old totals must go although there is
    // no row to put in their place.
    auto scrivi = [&] {
        if (accettate.isEmpty() && (svuotate || buone == 0))
            return;
        // The database can be closed from the menus while the window yields.
        if (!Archivio.DB)
            throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
        db::Transaction t(*Archivio.DB);
        if (!svuotate) {
            Archivio.DB->execute(QStringLiteral("DELETE FROM VENDPLUTEMP"));
            Archivio.DB->execute(QStringLiteral("DELETE FROM VENDOPTEMP"));
        }
        for (const Accettata& a : accettate) {
            MEMORIZZA_RISPOSTA(a.idmess, a.risposta);
            if (a.operatore)
                REGISTRA_PARZIALE_OPERATORE(a.risposta);
            else
                REGISTRA_PARZIALE_PLU(a.risposta);
        }
        t.commit();
        // Set only after the commit: if the transaction fails, the flag and the waiting answers
        // stay as they were.
        svuotate = true;
        accettate.clear();
    };
    try {
        // Position of the request, from 1, passed on to the run's count.
        int n = 0;
        for (const QVariantList& r : coda) {
            ++n;
            // A close request stops the asking; what has been accepted is still written after the
            // loop.
            if (chiudiDopo_)
                break;
            const QByteArray richiesta = queueBytes(r.value(1).toString());
            const RispostaScala risposta = CHIEDI_RISPOSTA(richiesta, FORMA_RISPOSTA(richiesta));
            // The exchange can outlast the window. The lists and counts used here are locals, so
            // they remain valid.
            if (!io) {
                scrivi(); // the window went away: what came in stays
                return;
            }
            // Counts the answer and tells whether to go on. The verdict is applied further down,
            // after this answer has been kept.
            const bool avanti = conto.annota(risposta, n);
            if (risposta.buona()) {
                ++buone;
                // The request says what the record is, never its size.
                if (!RISPOSTA_VUOTA(risposta.riga))
                    accettate.append({r.value(0).toLongLong(), risposta.completa(),
                                      richiesta.size() > 1 && static_cast<uint8_t>(richiesta.at(1)) == 1});
                // The first good answer is written at once, which replaces the old totals; later
                // ones wait for a group.
                if (!svuotate)
                    scrivi();
            } else if (risposta.esito == EsitoRisposta::Estranea && buone == 0) {
                // A first answer that is no scale's record or error ("OK" to
                // everything, other text): nothing is replaced.
                esito(QStringLiteral("Il dispositivo non risponde come una bilancia: i totali parziali non "
                                     "sono stati aggiornati!"),
                      true);
                // Nothing can be waiting here, as no good answer has come.
                CHIUDE_CONNESSIONE();
                fine();
                return;
            }
            if (!avanti)
                break;
            // If all 2009 requests bring data, the writes are 1 answer, twenty groups of 100 and a
            // last 8: 22 transactions.
            if (accettate.size() >= 100)
                scrivi();
            // Gives the window its turn after each request. If it is destroyed, the group still
            // waiting is written before leaving.
            if (!cediVivo(io)) {
                scrivi();
                return;
            }
        }
        // Writes the last incomplete group, also when the loop was left early.
        scrivi();
    } catch (const db::Error& e) {
        // Without the window there is nobody to inform and fallito cannot be called, so the error
        // only goes to the log.
        if (!io) {
            SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
            return;
        }
        fallito(e.testo());
        return;
    }
    if (fermato())
        return;
    const QString totale = QString::number(RICHIESTE_PARZIALI);
    const QString ricevute = QStringLiteral(" (risposte ricevute ") + QString::number(buone) + QStringLiteral(" su ") +
                             totale + QStringLiteral(")!");
    // With no good answer scrivi has deleted nothing, so the message can say that the totals were
    // not updated.
    if (buone == 0 && (conto.persa || conto.muta)) {
        // Silent or gone from the start: nothing is replaced.
        esito(conto.persa ? QStringLiteral("Connessione con la bilancia persa: i totali parziali non sono stati "
                                           "aggiornati!")
                          : QStringLiteral("La bilancia non risponde: i totali parziali non sono stati aggiornati!"),
              true);
        CHIUDE_CONNESSIONE();
        fine();
        return;
    }
    // From the gravest case down: a lost or silent link explains the missing answers, so the plain
    // count is given only when neither occurred.
    if (conto.persa)
        esito(QStringLiteral("Connessione con la bilancia persa: totali parziali INCOMPLETI") + ricevute, true);
    else if (conto.muta)
        esito(QStringLiteral("La bilancia non risponde: totali parziali INCOMPLETI") + ricevute, true);
    else if (!conto.completo())
        esito(QStringLiteral("Totali parziali INCOMPLETI: richieste senza risposta ") +
                  QString::number(conto.senzaRisposta.size() + conto.rifiutate.size()) + QStringLiteral(" su ") +
                  totale + QStringLiteral("!"),
              true);
    else
        esito(QStringLiteral("Totali parziali aggiornati."), false);
    // The log gets the details of the run beside the sentence shown to the user.
    if (!conto.completo())
        REGISTRA_ERRORE(esito_, conto.riepilogo());
    // Sets the mark after an incomplete run and takes it away after a complete one.
    segnaIncompleti(!conto.completo());
    timer_[3]->start(pausaMs_);
}

// Writes only on a change. The key holds one database name: if it names another database, a
// complete run here finds segnato false and leaves that mark alone.
void F_PARZIALI::segnaIncompleti(bool incompleti)
{
    const bool segnato = LEGGI_INI(kChiaveIncompleti).compare(StatoProgramma.ATTUALEDB, Qt::CaseInsensitive) == 0;
    if (incompleti != segnato)
        SCRIVI_INI(kChiaveIncompleti, incompleti ? StatoProgramma.ATTUALEDB : QString());
}

// Last stage of a run that reached its end; the outcome was set by timer3 and is shown by fine.
void F_PARZIALI::timer5()
{
    timer_[3]->stop();
    CHIUDE_CONNESSIONE();
    fine();
}

// Only keeps the text and whether it deserves a message box. It must be called before fine, which
// shows and clears both.
void F_PARZIALI::esito(const QString& testo, bool avviso)
{
    esito_ = testo;
    avvisoEsito_ = avviso;
}

void F_PARZIALI::fallito(const QString& testo)
{
    // A stage that fails ends the refresh: the socket is closed and the
    // lists show what the tables hold.
    REGISTRA_ERRORE(QStringLiteral("Aggiornamento interrotto da un errore"), testo);
    esito(QStringLiteral("Aggiornamento interrotto da un errore: ") + testo, true);
    CHIUDE_CONNESSIONE();
    fine();
}

// Common end of a refresh. The caller should do nothing more with the window afterwards, since the
// reload and the message box can both outlive it.
void F_PARZIALI::fine()
{
    for (QTimer* t : timer_)
        t->stop();
    // The link is free before the reload and the box, so another job need not wait for the user to
    // answer.
    inCorso_ = false;
    job_.reset();
    ++finiti_;
    // Request and outcome are copied and cleared before the reload: it yields, and a new refresh
    // started there sets these fields for itself.
    const bool chiudi = chiudiDopo_;
    chiudiDopo_ = false;
    const QString testo = chiudi ? QStringLiteral("Aggiornamento interrotto.") : esito_;
    // A user who is closing the window gets no box.
    const bool avviso = avvisoEsito_ && !chiudi;
    esito_.clear();
    avvisoEsito_ = false;
    QPointer<QObject> io(this);
    RICARICA_PARZIALI();
    // Destroyed during the reload; the status bar went with it.
    if (!io)
        return;
    status_->showMessage(testo);
    if (avviso)
        MsgBox(testo, vbOKOnly, QStringLiteral("AVVISO"), 1);
    // Tested again after the box. The close is put off to the event loop, so the window does not
    // go away beneath its own running method; inCorso_ is false by now and closeEvent will accept
    // it.
    if (io && chiudi)
        QTimer::singleShot(0, this, [this] { chiudiFinestraFiglia(this); });
}

void F_PARZIALI::closeEvent(QCloseEvent* e)
{
    // The refresh owns the link and the queues until it has stopped.
    if (inCorso_) {
        // The request is only noted. The next stage, or the loop in timer3, sees it and stops, and
        // fine then closes the window.
        chiudiDopo_ = true;
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace qz
