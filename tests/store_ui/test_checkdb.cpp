// The database verify window on a real SQLite file, driven offscreen.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "cprogbar.h"
#include "db.h"
#include "frmcheckdb.h"
#include "schema.h"
#include "state.h"
#include "testsupport.h"

namespace {

// leggi both selects and reads back by position in this list, so one list serves both; the repair
// test also compares exactly these fields.
const QStringList colonne = {"Cod", "Descrizione1", "Descrizione2", "FormatoBCR", "Lotto", "TestoGenerico",
                             "Prezzo", "FlgPrezzo", "GGScad", "CodMer", "IdRicetta", "IdNutrizionali",
                             "IDEtichetta", "Reparto", "ModoScad", "Sconto", "ModoVEN", "Tara", "NumTasto",
                             "TipoBCR", "TipoLotto", "IdTracciabilita", "FlgVariato", "CampiModificati"};

// A clean row: every checked value inside its range.
QVariantMap pulita(int cod)
{
    // The tilde, code 126, is there on purpose: it is the highest character code these tests show
    // as accepted, while 127 is replaced.
    return {{"Cod", cod},         {"Descrizione1", "MELE ~ PERE"}, {"Descrizione2", ""},
            {"FormatoBCR", "0"},  {"Lotto", "0"},                  {"TestoGenerico", "TESTO"},
            {"Prezzo", 1.5},      {"FlgPrezzo", 1},                {"GGScad", 3},
            {"CodMer", 2},        {"IdRicetta", 4},                {"IdNutrizionali", 5},
            {"IDEtichetta", 6},   {"Reparto", 7},                  {"ModoScad", 1},
            {"Sconto", 0},        {"ModoVEN", 1},                  {"Tara", 10},
            {"NumTasto", 8},      {"TipoBCR", 0},                  {"TipoLotto", 0},
            {"IdTracciabilita", 9}, {"FlgVariato", 0},             {"CampiModificati", QString(30, '0')}};
}

// Each test gets a new program folder with an empty database for two counters. Rows are written
// with plu, the window is run with verifica, and the outcome is read from the members verifica
// fills and from the database through leggi.
class CheckDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = pf_.file("Generico.MDB");
        db_ = qz::db::Database::create(path_);
        // Tables kept per counter are made for 1 and 2; the others are made on the first pass
        // only, so none of them is created twice.
        for (int banco : {1, 2})
            for (const auto& t : qz::schema::tables())
                if (t.perCounter || banco == 1)
                    db_->createTable(qz::schema::tableName(t, banco), qz::schema::fullColumns(t));
        // This is how the window learns which database to check, so it has to be set before the
        // window is shown.
        qz::StatoProgramma.ATTUALEDB = path_;
    }

    void plu(const QString& tabella, const QVariantMap& r)
    {
        QStringList nomi, segni;
        QVariantList valori;
        // Names, markers and values grow in the same pass, which keeps each value bound to its own
        // column whatever order the map has. An empty QVariant is stored as NULL.
        for (auto it = r.begin(); it != r.end(); ++it) {
            nomi << it.key();
            segni << "?";
            valori << it.value();
        }
        db_->execute("INSERT INTO " + tabella + " (" + nomi.join(',') + ") VALUES (" + segni.join(',') + ")",
                     valori);
    }
    QVariantMap leggi(const QString& tabella, int cod)
    {
        const auto righe = db_->select("SELECT " + colonne.join(',') + " FROM " + tabella + " WHERE Cod = ?", {cod});
        QVariantMap m;
        for (int i = 0; i < colonne.size(); ++i)
            m[colonne[i]] = righe.value(0).value(i);
        return m;
    }

    // Shows the window, lets its walk run to the end, returns the count.
    int verifica(const std::function<void(qz::FrmCHECKDB&)>& durante = {})
    {
        qz::FrmCHECKDB w;
        // No wait between rows, so a full walk takes no longer than the work itself.
        w.setPausaRiga(0);
        QTimer spia;
        if (durante) {
            // With interval 0 the timer fires whenever the event loop is free, so durante runs
            // many times in one walk; a caller that wants to act once must keep its own flag.
            spia.setInterval(0);
            QObject::connect(&spia, &QTimer::timeout, [&] { durante(w); });
            spia.start();
        }
        QEventLoop loop;
        // Connected before the window is shown, so the end of the walk cannot be missed and leave
        // the loop running for good.
        QObject::connect(&w, &qz::FrmCHECKDB::verificaTerminata, &loop, &QEventLoop::quit);
        w.show();
        // Still the first message: showing the window does not run the walk, which needs the event
        // loop started below.
        EXPECT_EQ(w.messaggio(), "Preparazione...");
        loop.exec();
        spia.stop();
        // The window is destroyed when this method returns, so everything the tests look at later
        // is copied out now.
        messaggio_ = w.messaggio();
        barraVisibile_ = w.sfondoBarra()->isVisible();
        finestraVisibile_ = w.isVisible();
        auto* elenco = w.findChild<QPlainTextEdit*>(QStringLiteral("ELENCO"));
        // A list that is missing or hidden reads as empty text, so elenco_ holds only what the
        // user could see.
        elenco_ = elenco && elenco->isVisible() ? elenco->toPlainText() : QString();
        return w.errori();
    }

    // Declared before db_ and therefore destroyed after it: the database is closed before the
    // folder object goes.
    qztest::ProgramFolder pf_;
    QString path_;
    std::unique_ptr<qz::db::Database> db_;
    QString messaggio_;
    QString elenco_;   // the fields listed in the window, when shown
    // Starts as true, so the check for a hidden bar cannot pass unless verifica has run.
    bool barraVisibile_ = true;
    bool finestraVisibile_ = false;
};

TEST_F(CheckDb, RepairsOutOfRangeValuesAndCountsEachField)
{
    struct Caso {
        const char* nome;
        QVariantMap cambi;           // applied to a clean row
        QVariantMap attesi;          // fields that must read so afterwards
        int contati;
    };
    // A text with one character outside the accepted codes is replaced whole by a single blank:
    // the tab is 9, É is 201 and 127 is refused, while 31 is accepted. Negative numbers become 0,
    // and so do FlgPrezzo and ModoVEN above 2. NULL is neither counted nor changed, and the fields
    // under "non verificati" keep even negative values.
    const QList<Caso> casi = {
        {"tab", {{"Descrizione1", "MELE\tPERE"}}, {{"Descrizione1", " "}}, 1},
        {"accento", {{"Descrizione1", QString::fromUtf8("PERCHÉ")}}, {{"Descrizione1", " "}}, 1},
        {"codice 31 ammesso", {{"Lotto", QString("A") + QChar(31)}}, {{"Lotto", QString("A") + QChar(31)}}, 0},
        {"tre campi", {{"Prezzo", -1}, {"ModoVEN", 3}, {"FlgPrezzo", 3}},
         {{"Prezzo", 0}, {"ModoVEN", 0}, {"FlgPrezzo", 0}}, 3},
        {"limiti ammessi", {{"FlgPrezzo", 2}, {"ModoVEN", 2}}, {{"FlgPrezzo", 2}, {"ModoVEN", 2}}, 0},
        {"scadenza", {{"ModoScad", -1}}, {{"ModoScad", 0}}, 1},
        {"non verificati", {{"Tara", -1}, {"NumTasto", -5}, {"TipoBCR", -1}, {"IdTracciabilita", -2}},
         {{"Tara", -1}, {"NumTasto", -5}, {"TipoBCR", -1}, {"IdTracciabilita", -2}}, 0},
        {"tutto",
         {{"Descrizione1", "\x01"}, {"Descrizione2", QString::fromUtf8("è")}, {"FormatoBCR", "12\n"},
          {"Lotto", "\x7f"}, {"TestoGenerico", "\r"}, {"Prezzo", -0.01}, {"FlgPrezzo", 200}, {"GGScad", -1},
          {"CodMer", -1}, {"IdRicetta", -1}, {"IdNutrizionali", -1}, {"IDEtichetta", -1}, {"Reparto", -1},
          {"ModoScad", -3}, {"Sconto", -5}, {"ModoVEN", -1}},
         {{"Descrizione1", " "}, {"Descrizione2", " "}, {"FormatoBCR", " "}, {"Lotto", " "},
          {"TestoGenerico", " "}, {"Prezzo", 0}, {"FlgPrezzo", 0}, {"GGScad", 0}, {"CodMer", 0},
          {"IdRicetta", 0}, {"IdNutrizionali", 0}, {"IDEtichetta", 0}, {"Reparto", 0}, {"ModoScad", 0},
          {"Sconto", 0}, {"ModoVEN", 0}},
         16},
        {"vuoti", {{"Descrizione1", QVariant()}, {"Prezzo", QVariant()}, {"ModoVEN", QVariant()}},
         {{"Descrizione1", QVariant()}, {"Prezzo", QVariant()}, {"ModoVEN", QVariant()}}, 0},
    };
    // The cases add up to 1 + 1 + 3 + 1 + 16 = 22 fields; the row in PLU_002 brings the window's
    // count to 23. Fields are counted, not rows.
    int totale = 0;
    for (int i = 0; i < casi.size(); ++i) {
        QVariantMap r = pulita(i + 1);
        for (auto it = casi[i].cambi.begin(); it != casi[i].cambi.end(); ++it)
            r[it.key()] = it.value();
        // Both fields are compared again after the repair, so a repair that marked the row as
        // changed would fail the test.
        r["FlgVariato"] = 0;
        r["CampiModificati"] = QString(30, '0');
        plu("PLU_001", r);
        totale += casi[i].contati;
    }
    // The same faults in the second counter's table count as well.
    QVariantMap altro = pulita(1);
    altro["Prezzo"] = -3;
    plu("PLU_002", altro);

    qztest::ScriptedDomande ask;
    ask.answer(1); // "SI": repair what is listed
    EXPECT_EQ(verifica(), totale + 1);
    EXPECT_EQ(ask.asked.size(), 1);
    EXPECT_EQ(messaggio_, QString("Completato! Errori trovati = %1\nCampi riparati = %1").arg(totale + 1));
    EXPECT_FALSE(barraVisibile_);

    for (int i = 0; i < casi.size(); ++i) {
        SCOPED_TRACE(casi[i].nome);
        const QVariantMap dopo = leggi("PLU_001", i + 1);
        // Built in three layers, each over the one before: the clean row, the faults of the case,
        // then the repaired values. A field that is in cambi but not in attesi must therefore keep
        // its odd value.
        QVariantMap atteso = pulita(i + 1);
        for (auto it = casi[i].cambi.begin(); it != casi[i].cambi.end(); ++it)
            atteso[it.key()] = it.value();
        for (auto it = casi[i].attesi.begin(); it != casi[i].attesi.end(); ++it)
            atteso[it.key()] = it.value();
        for (const QString& c : colonne) {
            // NULL is tested first, because as text it would look the same as an empty string.
            // Price, discount and tare are compared as single-precision numbers, since their text
            // form may differ for the same value.
            if (atteso[c].isNull())
                EXPECT_TRUE(dopo[c].isNull()) << c.toStdString();
            else if (c == "Prezzo" || c == "Sconto" || c == "Tara")
                EXPECT_FLOAT_EQ(dopo[c].toFloat(), atteso[c].toFloat()) << c.toStdString();
            else
                EXPECT_EQ(dopo[c].toString(), atteso[c].toString()) << c.toStdString();
        }
    }
    EXPECT_FLOAT_EQ(leggi("PLU_002", 1)["Prezzo"].toFloat(), 0);

    // A second check of the repaired database finds nothing and asks nothing.
    EXPECT_EQ(verifica(), 0);
    EXPECT_EQ(messaggio_, "Completato! Errori trovati = 0");
    EXPECT_EQ(ask.asked.size(), 1);
}

// Nothing is blanked without trace: each field is named with its row and
// what it holds before anything is written; "NO" keeps the database as it
// was, "SI" repairs every listed field and logs each old value.
TEST_F(CheckDb, FieldsToRepairAreListedWithTheirTextAndAskedAboutOnce)
{
    QVariantMap accento = pulita(7);
    accento["Descrizione1"] = QString::fromUtf8("ALTA QUALITÀ");
    plu("PLU_001", accento);
    QVariantMap prezzo = pulita(8);
    prezzo["Prezzo"] = -2.5;
    plu("PLU_001", prezzo);
    plu("PLU_001", pulita(9));
    // A control character is shown by its code, the field on one line.
    QVariantMap tab = pulita(10);
    tab["Lotto"] = "L1\tB";
    plu("PLU_001", tab);
    // Lines are expected in order of Cod. Row 9 is clean and must not appear, which leaves three
    // fields to repair.
    const QString riga7 = QString::fromUtf8("PLU_001 PLU 7 Descrizione1: \"ALTA QUALITÀ\" -> \" \"");
    const QString riga8 = "PLU_001 PLU 8 Prezzo: -2,5 -> 0";
    const QString riga10 = "PLU_001 PLU 10 Lotto: \"L1[9]B\" -> \" \"";

    // The order matters: all three cases use the same rows, and only the last one repairs them.
    // Placed earlier, it would leave the others nothing to find.
    const struct {
        const char* nome;
        int risposta;         // 1 "SI", 2 "NO", 0 box closed
        bool riparati;
        const char* coda;     // the status line's last line
    } casi[] = {
        {"no", 2, false, "Nessun campo modificato."},
        {"chiusa", 0, false, "Nessun campo modificato."},
        {"si", 1, true, "Campi riparati = 3"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto prima = db_->select("SELECT * FROM PLU_001 ORDER BY Cod");
        // The log grows from case to case; its earlier content is kept so that only what this case
        // adds is compared.
        const QByteArray logPrima = pf_.read("LOG_OPERAZIONI.TXT");
        qztest::ScriptedDomande ask;
        ask.answer(c.risposta);
        const int contati = verifica();
        EXPECT_EQ(contati, 3);
        // Stops here if nothing was asked, because the next check reads the first question.
        ASSERT_EQ(ask.asked.size(), 1);
        const QString righe = riga7 + "\n" + riga8 + "\n" + riga10;
        EXPECT_TRUE(ask.asked[0].contains(righe)) << ask.asked[0].toStdString();
        // The list in the window stays readable after the answer, whichever it was, with the same
        // lines the question showed.
        EXPECT_EQ(elenco_, righe);
        EXPECT_EQ(messaggio_, QString("Completato! Errori trovati = 3\n") + c.coda);
        if (!c.riparati) {
            // A refusal, or a closed box, must leave every column of every row as it was, not only
            // the three listed.
            EXPECT_EQ(db_->select("SELECT * FROM PLU_001 ORDER BY Cod"), prima);
            EXPECT_EQ(pf_.read("LOG_OPERAZIONI.TXT"), logPrima);
            continue;
        }
        EXPECT_EQ(leggi("PLU_001", 7)["Descrizione1"].toString(), " ");
        EXPECT_FLOAT_EQ(leggi("PLU_001", 8)["Prezzo"].toFloat(), 0);
        EXPECT_EQ(leggi("PLU_001", 9)["Descrizione1"].toString(), "MELE ~ PERE");
        const QString log = QString::fromLatin1(pf_.read("LOG_OPERAZIONI.TXT").mid(logPrima.size()));
        // The log writes the accented letter by its code, 192, though the window shows the letter
        // itself; the tab is [9] in both. Log lines end in CR LF.
        EXPECT_EQ(log, "VERIFICA DATABASE, RIPARATO PLU_001 PLU 7 Descrizione1: \"ALTA QUALIT[192]\" -> \" \"\r\n"
                       "VERIFICA DATABASE, RIPARATO PLU_001 PLU 8 Prezzo: -2,5 -> 0\r\n"
                       "VERIFICA DATABASE, RIPARATO PLU_001 PLU 10 Lotto: \"L1[9]B\" -> \" \"\r\n");
        EXPECT_EQ(leggi("PLU_001", 10)["Lotto"].toString(), " ");
    }
}

TEST_F(CheckDb, RecipesAndEmptyTablesAreWalkedUnchanged)
{
    // Accent, tab and code 3 would each count as a fault in a PLU text; in a recipe they are
    // neither counted nor altered.
    for (int id : {1, 2, 3})
        db_->execute("INSERT INTO RICETTE_001 (IdRicetta, Descrizione, RigoP1, RigoV1) VALUES (?, ?, ?, ?)",
                     {id, QString::fromUtf8("TORTA è\t"), "1111", QString("AB") + QChar(3) + QChar(31)});
    const auto prima = db_->select("SELECT * FROM RICETTE_001 ORDER BY IdRicetta");
    QStringList visti;
    // The message changes as the walk moves from table to table, so each different text is
    // collected while it runs. That proves the recipe table was visited and not just skipped.
    EXPECT_EQ(verifica([&](qz::FrmCHECKDB& w) {
                  if (!visti.contains(w.messaggio()))
                      visti << w.messaggio();
              }),
              0);
    EXPECT_EQ(db_->select("SELECT * FROM RICETTE_001 ORDER BY IdRicetta"), prima);
    EXPECT_TRUE(visti.contains("Verifico tabella RICETTE_001...")) << visti.join('|').toStdString();
    EXPECT_EQ(messaggio_, "Completato! Errori trovati = 0");
}

TEST_F(CheckDb, InterrompiStopsBetweenRows)
{
    // One fault in each row, so the count returned is also the number of rows reached before the
    // stop.
    for (int cod = 1; cod <= 50; ++cod) {
        QVariantMap r = pulita(cod);
        r["Prezzo"] = -1;
        plu("PLU_001", r);
    }
    qztest::ScriptedDomande ask;
    ask.answer(1); // the fields found before the stop are repaired
    bool premuto = false;
    const int contati = verifica([&](qz::FrmCHECKDB& w) {
        // Pressed once, and only after the walk has started, since the timer calls this again
        // until the end.
        if (w.inCorso() && !premuto) {
            premuto = true;
            w.bottoneStop()->click();
        }
    });
    EXPECT_TRUE(premuto);
    // Where the stop falls depends on timing, so only the limits are fixed: at least one row was
    // checked and not all 50.
    EXPECT_GE(contati, 1);
    EXPECT_LT(contati, 50);
    EXPECT_EQ(messaggio_, QString("Interrotto! Errori trovati = %1\nCampi riparati = %1").arg(contati));
    // Every row is whole: repaired or untouched, never half-written.
    const auto riparati = db_->scalar("SELECT COUNT(*) FROM PLU_001 WHERE Prezzo = 0").toInt();
    // The two counts must add up to 50; a row with any other price would be missing from both. The
    // repaired ones equal the faults found before the stop, so rows not reached keep -1.
    const auto intatti = db_->scalar("SELECT COUNT(*) FROM PLU_001 WHERE Prezzo = -1").toInt();
    EXPECT_EQ(riparati, contati);
    EXPECT_EQ(riparati + intatti, 50);
}

TEST_F(CheckDb, TheBarIsTheWindowsOwnAndFillsAsRowsPass)
{
    for (int cod = 1; cod <= 8; ++cod)
        plu("PLU_001", pulita(cod));
    qz::FrmCHECKDB w;
    // With 20 ms for each row and a look every 5 ms, the bar is sampled several times a row and
    // its steps are not missed.
    w.setPausaRiga(20);
    auto* riempimento = w.sfondoBarra()->findChild<QWidget*>("picProgBar");
    ASSERT_NE(riempimento, nullptr);
    QList<int> larghezze;
    QTimer spia;
    QObject::connect(&spia, &QTimer::timeout, [&] {
        // A width is stored whenever it differs from the last one, smaller ones included, so a bar
        // that moved back would break the sorted order checked at the end.
        if (w.inCorso() && (larghezze.isEmpty() || larghezze.last() != riempimento->width()))
            larghezze << riempimento->width();
    });
    spia.start(5);
    QEventLoop loop;
    QObject::connect(&w, &qz::FrmCHECKDB::verificaTerminata, &loop, &QEventLoop::quit);
    w.show();
    loop.exec();

    // Eight rows could give more steps; four are enough to show gradual filling without depending
    // on exact timing.
    EXPECT_GE(larghezze.size(), 4);
    EXPECT_TRUE(std::is_sorted(larghezze.begin(), larghezze.end()));
}

TEST_F(CheckDb, ClosingDuringTheWalkWaitsForTheRowThenCloses)
{
    for (int cod = 1; cod <= 50; ++cod) {
        QVariantMap r = pulita(cod);
        r["ModoVEN"] = 5;
        plu("PLU_001", r);
    }
    qztest::ScriptedDomande ask;
    ask.answer(1);
    bool chiuso = false;
    bool ancoraVisibile = false;
    const int contati = verifica([&](qz::FrmCHECKDB& w) {
        if (w.inCorso() && !chiuso) {
            chiuso = true;
            w.bottoneChiudi()->click();
            // Read straight after the click, while the handler is still inside the walk: the
            // window has to be visible here and hidden by the time verifica copies its state.
            ancoraVisibile = w.isVisible();
        }
    });
    EXPECT_TRUE(chiuso);
    EXPECT_TRUE(ancoraVisibile);
    EXPECT_FALSE(finestraVisibile_);
    // The walk was cut short and did not run through all 50 rows behind a closing window.
    EXPECT_LT(contati, 50);
    // Closed before the question: nothing was asked, nothing changed.
    EXPECT_TRUE(ask.asked.isEmpty());
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM PLU_001 WHERE ModoVEN = 0").toInt(), 0);
}

TEST_F(CheckDb, ChiudiAfterTheEndClosesAtOnce)
{
    qz::FrmCHECKDB w;
    w.setPausaRiga(0);
    QEventLoop loop;
    QObject::connect(&w, &qz::FrmCHECKDB::verificaTerminata, &loop, &QEventLoop::quit);
    // The click is put off with a zero timer, so it comes after the signal has been handled and
    // the walk is over. Closing then needs no wait, and exec returns.
    QObject::connect(&w, &qz::FrmCHECKDB::verificaTerminata, &w,
                     [&] { QTimer::singleShot(0, w.bottoneChiudi(), &QPushButton::click); });
    const int esito = w.exec();
    EXPECT_EQ(esito, QDialog::Rejected);
    EXPECT_TRUE(w.finito());
    EXPECT_EQ(w.windowTitle(), "FrmCHECKDB");
    EXPECT_EQ(w.size(), QSize(800, 600));
    // Centred on the screen.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // Two pixels of play, because halving odd sizes rounds the centre points.
        EXPECT_LE((w.frameGeometry().center() - s->availableGeometry().center()).manhattanLength(), 2);
    }
}

TEST_F(CheckDb, UnreadableDatabaseIsReportedAndLogged)
{
    // Names a file that was never created. The walk must still report its end, or verifica would
    // wait forever, and it counts no faults.
    qz::StatoProgramma.ATTUALEDB = pf_.file("MANCANTE.MDB");
    EXPECT_EQ(verifica(), 0);
    EXPECT_TRUE(messaggio_.startsWith("ERRORE: ")) << messaggio_.toStdString();
    EXPECT_TRUE(pf_.read("LOG_TX.TXT").startsWith("ERRORE |"));
}

// With no database named the window says so; it never names an empty file.
TEST_F(CheckDb, NoDatabaseNamedIsSaidSo)
{
    // The error message still carries the count line, here 0, so the status has the same ending as
    // after a walk.
    qz::StatoProgramma.ATTUALEDB.clear();
    EXPECT_EQ(verifica(), 0);
    EXPECT_EQ(messaggio_, "ERRORE: Nessun archivio aperto.\nErrori trovati = 0");
}

} // namespace
