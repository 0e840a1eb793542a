/*
 * Runs the whole check on the GUI thread in one call to esegui, which a single-shot timer starts
 * after the first show. The PLU walk only fills daRiparare_; the question and the repair both work
 * from that list, so what the user is asked about is what gets written. passo lets events through
 * after each row, and that is how the buttons and the close box act during a walk: they only set
 * stop_ and chiudiDopo_, which the loops and esegui test later. While inCorso_ is true the window
 * refuses to close, because the loops still use its widgets.
 */
#include "frmcheckdb.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "ask.h"
#include "attesa.h"
#include "cprogbar.h"
#include "db.h"
#include "log.h"
#include "state.h"
#include "colori_qt.h"

namespace qz {

namespace {

// Text fields checked, in this order: one character outside 31..126
// (accented letters included) turns the whole field into one blank.
const char* const campiTesto[] = {"Descrizione1", "Descrizione2", "FormatoBCR", "Lotto", "TestoGenerico"};

// Number fields checked, in this order; a value outside its range becomes 0.
struct Limite {
    const char* campo;
    // Both bounds are inclusive: a value equal to minimo or massimo is left alone.
    double minimo;
    double massimo;
};
// Stands for "no bound on this side", so one comparison serves one-sided and two-sided ranges.
constexpr double nessuno = 1e300;
// FlgPrezzo has only an upper bound: 3 becomes 0 while -5 stays. ModoVEN has both, so -1 and 3
// become 0 and 2 stays. Zero lies inside every range here, so a repaired field passes the next
// check; a new entry must keep that true.
const Limite limiti[] = {
    {"Prezzo", 0, nessuno},        {"FlgPrezzo", -nessuno, 2}, {"GGScad", 0, nessuno},
    {"CodMer", 0, nessuno},        {"IdRicetta", 0, nessuno},  {"IdNutrizionali", 0, nessuno},
    {"IDEtichetta", 0, nessuno},   {"Reparto", 0, nessuno},    {"ModoScad", 0, nessuno},
    {"Sconto", 0, nessuno},        {"ModoVEN", 0, 2},
};

// An empty text passes, and so does the single blank (32) that a repair writes, so a repaired
// field is not listed again. In "Caffè" the è is 232, which is enough to fail the whole field.
bool testoValido(const QString& s)
{
    for (QChar ch : s)
        if (ch.unicode() < 31 || ch.unicode() > 126)
            return false;
    return true;
}

} // namespace

FrmCHECKDB::FrmCHECKDB(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmCHECKDB"));
    setWindowTitle(QStringLiteral("FrmCHECKDB"));
    setModal(true);
    // Twips to pixels at 15 each: 800 x 600.
    resize(12000 / 15, 9000 / 15);
    sfondo(this, coloreVb(Colori.Colore11));

    label4_ = new QLabel(QStringLiteral("DATABASE:"), this);
    label4_->setObjectName(QStringLiteral("Label4"));
    modbil_ = new QLabel(StatoProgramma.ATTUALEDB, this);
    modbil_->setObjectName(QStringLiteral("MODBIL"));
    modbil_->setWordWrap(true);
    for (QLabel* l : {label4_, modbil_})
        coloraRuolo(l, QPalette::WindowText, coloreVb(Colori.Colore02));

    mess_ = new QLabel(QStringLiteral("Preparazione..."), this);
    mess_->setObjectName(QStringLiteral("MESS"));
    mess_->setAlignment(Qt::AlignCenter);
    mess_->setWordWrap(true);
    mess_->setFont(carattere(QStringLiteral("Courier New"), 18, true));
    coloraRuolo(mess_, QPalette::WindowText, coloreVb(Colori.Colore05));

    // The fields the check would repair, with what they hold now.
    elenco_ = new QPlainTextEdit(this);
    elenco_->setObjectName(QStringLiteral("ELENCO"));
    elenco_->setReadOnly(true);
    elenco_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Hidden until chiediRiparazione fills it; a hidden widget takes no room in the layout, so the
    // message stays in the middle until then.
    elenco_->hide();

    picSfondo_ = new QWidget(this);
    picSfondo_->setObjectName(QStringLiteral("picSfondo"));
    picSfondo_->setFixedHeight(25);
    picProgBar_ = new QWidget(picSfondo_);
    picProgBar_->setObjectName(QStringLiteral("picProgBar"));

    btStop_ = new QPushButton(QStringLiteral("Interrompi"), this);
    btStop_->setObjectName(QStringLiteral("BT_STOP"));
    btExit_ = new QPushButton(QStringLiteral("Chiudi"), this);
    btExit_->setObjectName(QStringLiteral("BT_EXIT"));
    // A QDialog makes its push buttons auto-default, so without these two calls Enter could press
    // one of them and stop or close the check.
    btExit_->setAutoDefault(false);
    btStop_->setAutoDefault(false);

    auto* testa = new QHBoxLayout;
    testa->addWidget(label4_);
    testa->addWidget(modbil_, 1);
    auto* bottoni = new QHBoxLayout;
    bottoni->addStretch(1);
    bottoni->addWidget(btStop_);
    bottoni->addWidget(btExit_);
    auto* l = new QVBoxLayout(this);
    l->addLayout(testa);
    l->addStretch(1);
    l->addWidget(mess_);
    l->addWidget(elenco_, 4);
    l->addStretch(1);
    l->addWidget(picSfondo_);
    l->addLayout(bottoni);

    // Only raises the flag: the row in hand is finished and the loop ends at its next test.
    connect(btStop_, &QPushButton::clicked, this, [this] { stop_ = true; });
    // Goes through closeEvent, so this button obeys the same guard as the close box of the title
    // bar.
    connect(btExit_, &QPushButton::clicked, this, [this] { close(); });

    barra_.ClosePB(picSfondo_);

    timer1_ = new QTimer(this);
    // One shot, started by showEvent: the walk begins from the event loop, once the window has had
    // time to appear.
    timer1_->setSingleShot(true);
    timer1_->setInterval(300);
    connect(timer1_, &QTimer::timeout, this, &FrmCHECKDB::esegui);
}

FrmCHECKDB::~FrmCHECKDB() = default;

QString FrmCHECKDB::messaggio() const { return mess_->text(); }

void FrmCHECKDB::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window hidden and shown again gets another show event; the flag keeps it from being
    // centred again and from starting a second walk.
    if (!avviato_) {
        avviato_ = true;
        // Centred on the screen, not over its owner.
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft());
        }
        timer1_->start();
    }
}

void FrmCHECKDB::closeEvent(QCloseEvent* e)
{
    // Never in the middle of a row: ask the walk to stop and close after it.
    if (inCorso_) {
        stop_ = true;
        chiudiDopo_ = true;
        // The window stays open for now; esegui closes it at its end because chiudiDopo_ is set.
        e->ignore();
        return;
    }
    // A window closed within the first 300 ms must not start the walk afterwards.
    timer1_->stop();
    QDialog::closeEvent(e);
}

void FrmCHECKDB::reject()
{
    // Escape arrives here without a close event, so the guard of closeEvent is needed here too.
    if (inCorso_) {
        stop_ = true;
        chiudiDopo_ = true;
        return;
    }
    timer1_->stop();
    QDialog::reject();
}

// Called once per row by both walks. The counter is shared program state, so each walk sets it to
// 0 before its first row.
void FrmCHECKDB::passo()
{
    ++Progresso.Contatore;
    barra_.setValue(Progresso.Contatore);
    barra_.Aggiorna(picSfondo_, picProgBar_);
    // Clicks and close requests are handled here, before the calling loop tests stop_ again;
    // without it the window would freeze for the whole walk.
    QCoreApplication::processEvents();
    attendi(pausaMs_);
}

void FrmCHECKDB::verificaPlu(db::Database& db, const QString& tabella)
{
    mess_->setText(QStringLiteral("Verifico tabella ") + tabella + QStringLiteral("..."));
    db::Cursor c(db, tabella);
    const int righe = c.recordCount();
    if (righe <= 0)
        return;
    Progresso.Contatore = 0;
    // The count ends at righe while the bar is set up for two more: 10 rows give 12 against a
    // final 10.
    barra_.InitProgBar(picSfondo_, picProgBar_, righe + 2);
    c.moveFirst();
    // Only read here: what would change is listed and asked about first.
    while (!c.eof() && !stop_) {
        // Kept with each entry as the key by which ripara finds the row again.
        const QVariant cod = c.value(QStringLiteral("Cod"));
        for (const char* nome : campiTesto) {
            const QString campo = QString::fromLatin1(nome);
            const QVariant v = c.value(campo);
            // Null is left as null, not turned into a blank.
            if (!v.isNull() && !testoValido(v.toString()))
                daRiparare_.append({tabella, cod, campo, v, QStringLiteral(" ")});
        }
        for (const Limite& lim : limiti) {
            const QString campo = QString::fromLatin1(lim.campo);
            const QVariant v = c.value(campo);
            if (v.isNull())
                continue;
            // Text that does not read as a number converts to 0, which is in range, so it is not
            // listed.
            const double n = v.toDouble();
            if (n < lim.minimo || n > lim.massimo)
                daRiparare_.append({tabella, cod, campo, v, 0});
        }
        // Counts fields, not rows, over all the tables so far: one row with a bad Lotto and a
        // negative Sconto adds two.
        errori_ = static_cast<int32_t>(daRiparare_.size());
        c.moveNext();
        passo();
    }
}

QString FrmCHECKDB::Riparazione::descrizione() const
{
    // A control character shows as its code, so each field keeps one line.
    QString testo;
    for (const QChar ch : vecchio.toString())
        testo += ch.unicode() < 32 ? QStringLiteral("[%1]").arg(ch.unicode()) : QString(ch);
    // The type held by the variant picks the form: text goes in quotes, anything else is written
    // as a number in the user's locale.
    const QString prima = vecchio.typeId() == QMetaType::QString ? QLatin1Char('"') + testo + QLatin1Char('"')
                                                                  : QLocale().toString(vecchio.toDouble());
    const QString dopo = nuovo.typeId() == QMetaType::QString ? QStringLiteral("\" \"") : QStringLiteral("0");
    // A negative discount reads like "PLU_1 PLU 12 Sconto: -5 -> 0". The five texts are put in by
    // a single arg call, so a "%1" inside an old value is not taken for a placeholder.
    return QStringLiteral("%1 PLU %2 %3: %4 -> %5").arg(tabella, cod.toString(), campo, prima, dopo);
}

bool FrmCHECKDB::chiediRiparazione()
{
    QStringList righe;
    for (const Riparazione& r : daRiparare_)
        righe << r.descrizione();
    elenco_->setPlainText(righe.join(QLatin1Char('\n')));
    elenco_->show();
    // The question shows the first ones; the window lists them all.
    constexpr int kMostrati = 12;
    // With 15 entries the question lists 12 and adds a line for the other 3; with 12 or fewer
    // there is no extra line.
    QStringList testo = righe.mid(0, kMostrati);
    if (righe.size() > kMostrati)
        testo << QStringLiteral("... e altri %1 (elencati nella finestra)").arg(righe.size() - kMostrati);
    const int scelta = domande().chiedi(
        QStringLiteral("Campi da riparare: %1 (il valore di ora va perso).\n\n").arg(righe.size())
            + testo.join(QLatin1Char('\n')) + QStringLiteral("\n\nRiparo i campi elencati?"),
        QStringLiteral("VERIFICA DATABASE"), 4, 2, {QStringLiteral("SI"), QStringLiteral("NO")});
    // Only the first button, SI, allows the repair; any other result counts as a refusal.
    return scelta == 1;
}

void FrmCHECKDB::ripara(db::Database& db)
{
    // All or nothing, each row located again by its code; change marks stay
    // as they are.
    db::Transaction t(db);
    QString tabella;
    // Declared after the transaction, so when an exception unwinds the cursor goes first and the
    // transaction after it.
    std::unique_ptr<db::Cursor> c;
    for (const Riparazione& r : daRiparare_) {
        // Entries of one table follow each other in the list, so one cursor serves them all and is
        // replaced only when the table changes.
        if (!c || r.tabella != tabella) {
            tabella = r.tabella;
            c = std::make_unique<db::Cursor>(db, tabella);
        }
        // A row that can no longer be found gives up the whole repair, the fields already set
        // included, since commit is not reached.
        if (!c->seek(r.cod))
            throw db::Error(db::ErrNotFound, QStringLiteral("%1: PLU %2 non trovato.").arg(r.tabella, r.cod.toString()));
        // One edit per field: a row with two bad fields is found and updated twice.
        c->edit();
        try {
            c->set(r.campo, r.nuovo);
            c->update();
        } catch (...) {
            // Leaves the edit state before the error goes on to esegui.
            c->cancelUpdate();
            throw;
        }
    }
    c.reset();
    // The log is written only after this, so a repair that failed is not recorded as done.
    t.commit();
    // The old values stay in the operations log.
    for (const Riparazione& r : daRiparare_)
        SCRIVI_LOG_OPERAZIONI(QStringLiteral("VERIFICA DATABASE, RIPARATO ") + r.descrizione());
}

// Steps through the rows without reading a field or adding to errori_; only an exception from the
// database can make this walk report a problem.
void FrmCHECKDB::scorriRicette(db::Database& db, const QString& tabella)
{
    mess_->setText(QStringLiteral("Verifico tabella ") + tabella + QStringLiteral("..."));
    db::Cursor c(db, tabella);
    const int righe = c.recordCount();
    if (righe <= 0)
        return;
    Progresso.Contatore = 0;
    barra_.InitProgBar(picSfondo_, picProgBar_, righe + 2);
    c.moveFirst();
    while (!c.eof() && !stop_) {
        c.moveNext();
        passo();
    }
}

void FrmCHECKDB::esegui()
{
    // Set before the first event can be let through, so a close request during the walk is put off
    // rather than obeyed.
    inCorso_ = true;
    daRiparare_.clear();
    errori_ = 0;
    QString errore;
    QString esito;
    // Errors are caught here and turned into the final message, because an exception must not
    // escape from a slot into Qt's event loop.
    try {
        // A connection of its own: the shared Archivio stays as it is.
        if (StatoProgramma.ATTUALEDB.isEmpty())
            throw db::Error(db::ErrNotFound, QStringLiteral("Nessun archivio aperto."));
        auto db = db::Database::open(StatoProgramma.ATTUALEDB);
        const QStringList tabelle = db->tables();
        for (const QString& t : tabelle) {
            if (stop_)
                break;
            // Matches the text anywhere in the name, in capitals only: "PLU_1" is checked, "plu_1"
            // is not.
            if (t.contains(QStringLiteral("PLU_"), Qt::CaseSensitive))
                verificaPlu(*db, t);
        }
        // A window closed meanwhile changes nothing; else the user sees what
        // would be lost and decides once.
        if (!daRiparare_.isEmpty()) {
            // Interrompi does not skip the question: what was found up to then can still be
            // repaired. stop_ stays set, so the recipe tables are then left out.
            if (!chiudiDopo_ && chiediRiparazione()) {
                ripara(*db);
                esito = QStringLiteral("\nCampi riparati = %1").arg(daRiparare_.size());
            } else {
                esito = QStringLiteral("\nNessun campo modificato.");
            }
        }
        for (const QString& t : tabelle) {
            if (stop_)
                break;
            if (t.contains(QStringLiteral("RICETTE_"), Qt::CaseSensitive))
                scorriRicette(*db, t);
        }
    } catch (const db::Error& e) {
        errore = e.testo();
    } catch (const std::exception& e) {
        errore = QString::fromLocal8Bit(e.what());
    }
    if (!errore.isEmpty()) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), errore);
        // An error during the walk or inside the repair leaves esito empty although fields were
        // listed.
        if (!daRiparare_.isEmpty() && esito.isEmpty())
            esito = QStringLiteral("\nNessun campo modificato.");
    }

    barra_.ClosePB(picSfondo_);
    const QString conto = QString::number(errori_);
    // An error takes precedence over a stop, and a stop over completion.
    if (!errore.isEmpty())
        mess_->setText(QStringLiteral("ERRORE: ") + errore + QStringLiteral("\nErrori trovati = ") + conto + esito);
    else if (stop_)
        mess_->setText(QStringLiteral("Interrotto! Errori trovati = ") + conto + esito);
    else
        mess_->setText(QStringLiteral("Completato! Errori trovati = ") + conto + esito);
    // Cleared before the signal, so a receiver that closes the window is not refused.
    inCorso_ = false;
    finito_ = true;
    // Nothing left to stop: the focus goes to the one command that remains.
    btStop_->hide();
    btExit_->setFocus();
    emit verificaTerminata();
    // Carries out the close that was put off during the walk. The connection was local to the try
    // block and is already gone.
    if (chiudiDopo_)
        QDialog::reject();
}

} // namespace qz
