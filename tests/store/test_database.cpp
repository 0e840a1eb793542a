// The upgrade that runs before every opening, the opening of the shared
// cursors and their closing.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSet>

#include "database.h"
#include "db.h"
#include "schema.h"
#include "state.h"
#include "testsupport.h"

using namespace qz;

namespace {

// Archivio, StatoProgramma and Setting are globals that outlive a single test, so the fixture
// resets them for each one. TearDown runs before pf is destroyed, so the cursors are closed while
// the program folder still exists.
class Opening : public ::testing::Test {
protected:
    qztest::ProgramFolder pf;

    void SetUp() override
    {
        // Closing comes first, so that nothing opened under the previous state survives the reset
        // below. BANCO = 1 then selects the tables ending in 001.
        CHIUDE_DB();
        StatoProgramma = {};
        StatoProgramma.BANCO = 1;
        Setting = {};
        pf.write("ORBCFG.INI", "PASSWORD_OP99=tec99\r\nPASSWORD_OP1=Adm1\r\n");
    }
    void TearDown() override { CHIUDE_DB(); }

    void createNew()
    {
        // The scripted answer must exist before CREADB asks for the file name and must live until
        // it returns. A failed ASSERT in this helper leaves only the helper: the calling test goes
        // on.
        qztest::ScriptedDomande ask;
        ask.answerFile(pf.file("QZ.MDB"));
        CREADB();
        ASSERT_FALSE(StatoProgramma.ATTUALEDB.isEmpty());
    }

    // The log has CRLF line ends: splitting on '\n' leaves a '\r' that trimmed() removes. The tag
    // must be followed by " |", so a longer tag that merely begins with the same letters is not
    // counted.
    QStringList logLines(const QString& tag) const
    {
        QStringList out;
        for (const QByteArray& l : pf.read("LOG_TX.TXT").split('\n')) {
            const QString s = QString::fromLatin1(l).trimmed();
            if (s.startsWith(tag + " |"))
                out << s;
        }
        return out;
    }
    // Emptying the log before a step makes the later line counts belong to that step alone.
    void clearLog() const { pf.write("LOG_TX.TXT", ""); }
};

// The order is the one in which the cursors are opened and must stay in step with cursorAt():
// FailuresEmptyTheDatabasePathAndLeaveLaterCursorsUnset relies on it. A trailing underscore marks
// a table kept per counter, whose real name adds three digits, as in PLU_001.
const char* const kCursorTables[14] = {"BANCHI",  "PLU_",         "BILANCE",        "MESSTX",     "MESSRX",
                                       "RICETTE_", "NUTRIZIONALI_", "TRACCIABILITA_", "CATEGORIE_", "OP",
                                       "OPERAZIONI", "NOMEDB",      "VARIATI",        "IMPORTAPLU"};

// Hands out the global slot itself, not the cursor in it, so the static array stays valid while
// openings and closings change what the slots hold. The index is not checked and must be 0 to 13.
std::unique_ptr<db::Cursor>& cursorAt(int i)
{
    static std::unique_ptr<db::Cursor>* all[] = {
        &Archivio.BANCHI,       &Archivio.PLU,       &Archivio.BILANCE, &Archivio.MESSTX,     &Archivio.MESSRX,
        &Archivio.RICETTE,      &Archivio.NUTRIZIONALI, &Archivio.TRACCIABILITA, &Archivio.CATEGORIE, &Archivio.OP,
        &Archivio.OPERAZIONI,   &Archivio.NOMEDB,    &Archivio.VARIATI, &Archivio.IMPORTAPLU};
    return *all[i];
}

// A set leaves out the order of the columns, which differs between a table created whole and one
// that gained columns later. The names still compare with regard to case.
QSet<QString> columnSet(db::Database& d, const QString& table)
{
    QSet<QString> s;
    for (const auto& c : d.columns(table))
        s << c.name;
    return s;
}

// Columns of a table before the upgrade existed: the program's layout less the given ones.
QList<db::Column> without(const QString& prefix, const QStringList& drop)
{
    QList<db::Column> out;
    // A name in drop that matches no column exactly, case included, is ignored without notice, and
    // the "old" table would then already have the column that the upgrade should add.
    for (const db::Column& c : schema::fullColumns(schema::table(prefix)))
        if (!drop.contains(c.name))
            out << c;
    return out;
}

// A database of the older layout with two counters and a row in each older table.
void buildOldDatabase(const QString& path)
{
    auto d = db::Database::create(path);
    for (const char* t : {"NOMEDB", "MESSTX", "MESSRX", "BANCHI", "BILANCE", "OP", "OPERAZIONI", "VENDPLU",
                          "VENDPLUTEMP"})
        d->createTable(t, schema::fullColumns(schema::table(t)));
    d->createTable("VENDOP", without("VENDOP", {"Scontrini"}));
    d->createTable("VENDOPTEMP", without("VENDOPTEMP", {"Scontrini"}));
    // The suffixes match the IdBanco values 1 and 2 inserted into BANCHI below, padded to three
    // digits. Both counters get the same rows, so the test can check that the upgrade reaches the
    // one that is not opened too.
    for (const char* n : {"001", "002"}) {
        const QString nnn = n;
        d->createTable("PLU_" + nnn,
                       without("PLU_", {"Glassatura", "GlassaturaTipo", "FlgVariato", "CampiModificati", "NumeroANI"}));
        d->createTable("RICETTE_" + nnn, without("RICETTE_", {"Descrizione", "CampiModificati"}));
        d->createTable("TRACCIABILITA_" + nnn, without("TRACCIABILITA_", {"Descrizione"}));
        d->createTable("NUTRIZIONALI_" + nnn, without("NUTRIZIONALI_", {"Descrizione", "LenRigo"}));
        d->createTable("CATEGORIE_" + nnn, schema::fullColumns(schema::table("CATEGORIE_")));
        d->execute("INSERT INTO PLU_" + nnn + " (Cod, Descrizione1, Prezzo) VALUES (?, ?, ?)", {12, "MELE", 1.5});
        d->execute("INSERT INTO RICETTE_" + nnn + " (IdRicetta, RigoV1) VALUES (?, ?)", {3, "abc"});
        d->execute("INSERT INTO NUTRIZIONALI_" + nnn + " (Id, D1) VALUES (?, ?)", {1, "kcal"});
    }
    d->execute("INSERT INTO BANCHI (IdBanco, Descrizione) VALUES (1, ?)", {"UNO"});
    d->execute("INSERT INTO BANCHI (IdBanco, Descrizione) VALUES (2, ?)", {"DUE"});
    d->execute("INSERT INTO VENDOP (IdOp, NomeOP, TotGEN) VALUES (?, ?, ?)", {4, "ANNA", 10.25});
}

} // namespace

TEST_F(Opening, NewDatabaseOpensAllFourteenCursorsOnTheirTables)
{
    createNew();
    clearLog();
    APRE_DB();
    // A failed opening empties ATTUALEDB, so the unchanged path is the sign of success.
    ASSERT_EQ(StatoProgramma.ATTUALEDB, pf.file("QZ.MDB"));
    ASSERT_TRUE(Archivio.DB);
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(cursorAt(i)) << kCursorTables[i];
        QString want = kCursorTables[i];
        if (want.endsWith('_'))
            want += "001";
        EXPECT_EQ(cursorAt(i)->table().toUpper(), want) << kCursorTables[i];
    }
    // The upgrade completed the schema and refused the five PLU columns that exist.
    EXPECT_TRUE(Archivio.DB->hasColumn("RICETTE_001", "CampiModificati"));
    EXPECT_TRUE(Archivio.DB->hasColumn("NUTRIZIONALI_001", "LenRigo"));
    for (const char* t : {"IMPORTAPLU", "IMPORTADAQZ", "IMGBIL", "VARIATI", "STAMPE"})
        EXPECT_TRUE(Archivio.DB->hasTable(t)) << t;
    // Five here but six at the second opening: this first upgrade could still add CampiModificati
    // to RICETTE_001, while the next one finds it there and logs one more refusal.
    EXPECT_EQ(logLines("CONTROLLA_DB").size(), 5);
    EXPECT_EQ(logLines("APRE_DB").size(), 0);

    // The operators come in key order.
    QList<int> ids;
    for (Archivio.OP->moveFirst(); !Archivio.OP->eof(); Archivio.OP->moveNext())
        ids << int(Archivio.OP->number("IdOp"));
    EXPECT_EQ(ids, (QList<int>{1, 91, 99}));

    // The cursors see what statements on the database change.
    Archivio.DB->execute("INSERT INTO PLU_001 (Cod, Descrizione1) VALUES (?, ?)", {5, "PANE"});
    ASSERT_TRUE(Archivio.PLU->seek(5));
    EXPECT_EQ(Archivio.PLU->text("Descrizione1"), "PANE");

    // Up to date, each opening logs six refusals: the five PLU columns and the recipes' mask.
    CHIUDE_DB();
    clearLog();
    APRE_DB();
    EXPECT_EQ(logLines("CONTROLLA_DB").size(), 6);
}

TEST_F(Opening, OlderLayoutGainsTheMissingTablesAndColumnsAndKeepsItsRows)
{
    buildOldDatabase(pf.file("OLD.MDB"));
    StatoProgramma.ATTUALEDB = pf.file("OLD.MDB");
    StatoProgramma.BANCO = 2;
    APRE_DB();
    ASSERT_EQ(StatoProgramma.ATTUALEDB, pf.file("OLD.MDB"));
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE(cursorAt(i)) << kCursorTables[i];
    EXPECT_EQ(Archivio.PLU->table().toUpper(), "PLU_002");
    CHIUDE_DB();

    // A separate connection, opened after the cursors are closed, shows what the file itself
    // holds.
    auto d = db::Database::open(pf.file("OLD.MDB"));
    for (const char* n : {"001", "002"}) {
        for (const char* prefix : {"PLU_", "RICETTE_", "TRACCIABILITA_", "NUTRIZIONALI_", "CATEGORIE_", "IMGART_"}) {
            const QString name = prefix + QString(n);
            QSet<QString> want;
            for (const auto& c : schema::fullColumns(schema::table(prefix)))
                want << c.name;
            // Equality of the sets catches a column too many as well as a missing one, for both
            // counters although only 002 was opened.
            EXPECT_EQ(columnSet(*d, name), want) << name.toStdString();
        }
        EXPECT_EQ(d->scalar(QString("SELECT Descrizione1 FROM PLU_%1 WHERE Cod = 12").arg(n)).toString(), "MELE");
        EXPECT_EQ(d->scalar(QString("SELECT RigoV1 FROM RICETTE_%1 WHERE IdRicetta = 3").arg(n)).toString(), "abc");
        // Rows older than the column hold null in it, not zero.
        EXPECT_TRUE(d->scalar(QString("SELECT LenRigo FROM NUTRIZIONALI_%1").arg(n)).isNull());
    }
    for (const char* t : {"VENDOP", "VENDOPTEMP"})
        EXPECT_TRUE(columnSet(*d, t).contains("Scontrini")) << t;
    EXPECT_DOUBLE_EQ(d->scalar("SELECT TotGEN FROM VENDOP").toDouble(), 10.25);
    for (const char* t : {"IMPORTAPLU", "IMPORTADAQZ", "IMGBIL", "VARIATI", "STAMPE"})
        EXPECT_TRUE(d->hasTable(t)) << t;
    // The old file has 11 shared tables and 5 for each of two counters, 21 in all. The upgrade
    // adds IMGART_001, IMGART_002 and the five shared tables listed above, which makes 28.
    EXPECT_EQ(d->tables().size(), 22 + 6);
    // The added description accepts the empty text.
    d->execute("INSERT INTO RICETTE_001 (IdRicetta, Descrizione) VALUES (?, ?)", {4, ""});
    EXPECT_EQ(logLines("APRE_DB").size(), 0);
}

TEST_F(Opening, SharedTablesAreCreatedWithoutCounters)
{
    createNew();
    {
        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        // With no row in BANCHI there is no counter to upgrade, so the PLU refusals seen with one
        // counter do not appear and the log stays empty.
        d->execute("DELETE FROM BANCHI");
    }
    CONTROLLA_DB();
    auto d = db::Database::open(StatoProgramma.ATTUALEDB);
    for (const char* t : {"IMPORTAPLU", "IMPORTADAQZ", "IMGBIL", "VARIATI", "STAMPE"})
        EXPECT_TRUE(d->hasTable(t)) << t;
    EXPECT_EQ(logLines("CONTROLLA_DB").size(), 0);
}

TEST_F(Opening, FailuresEmptyTheDatabasePathAndLeaveLaterCursorsUnset)
{
    // A counter without its nutrition table, a file that is no database, a missing file.
    createNew();
    {
        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        d->dropTable("NUTRIZIONALI_001");
    }
    pf.write("TESTO.MDB", "questo non e' un archivio\r\n");
    const QString valid = StatoProgramma.ATTUALEDB;
    // The number is how many cursors are open when the opening stops. NUTRIZIONALI_ has index 6 in
    // kCursorTables, so without its table the slots 0 to 5 are set and those from 6 on stay empty.
    // The other paths fail before the first cursor.
    const std::pair<QString, int> cases[] = {
        {valid, 6},
        {pf.file("TESTO.MDB"), 0},
        {pf.file("MANCA.MDB"), 0},
        {QString(), 0},
    };
    for (const auto& [path, opened] : cases) {
        SCOPED_TRACE(path.toStdString());
        clearLog();
        // Set anew on each round, because the failed APRE_DB before it emptied the path.
        StatoProgramma.ATTUALEDB = path;
        APRE_DB();
        EXPECT_TRUE(StatoProgramma.ATTUALEDB.isEmpty());
        EXPECT_EQ(logLines("APRE_DB").size(), 1);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(bool(cursorAt(i)), i < opened) << kCursorTables[i];
        // A partial opening always closes, without errors, and so does a second closing.
        CHIUDE_DB();
        CHIUDE_DB();
        EXPECT_FALSE(Archivio.DB);
        for (int i = 0; i < 14; ++i)
            EXPECT_FALSE(cursorAt(i));
        EXPECT_EQ(logLines("ERRORE").size(), 0);
    }
    // The upgrade logged the steps on the missing table and still upgraded the rest.
    auto d = db::Database::open(valid);
    EXPECT_TRUE(d->hasColumn("RICETTE_001", "CampiModificati"));
    EXPECT_FALSE(QFileInfo::exists(pf.file("MANCA.MDB")));
    EXPECT_EQ(pf.read("TESTO.MDB"), "questo non e' un archivio\r\n");
}

TEST_F(Opening, ReopeningReplacesTheOpenObjects)
{
    createNew();
    APRE_DB();
    // Used only to show that a cursor was open. The second APRE_DB replaces the object, so this
    // pointer must not be followed after it.
    db::Cursor* before = Archivio.PLU.get();
    ASSERT_TRUE(before);
    // The tables of counter 3 must exist before BANCO points to them, or the opening would fail at
    // PLU_003.
    CREA_TABELLE_BANCO(3);
    StatoProgramma.BANCO = 3;
    APRE_DB();
    ASSERT_TRUE(Archivio.PLU);
    EXPECT_EQ(Archivio.PLU->table().toUpper(), "PLU_003");
    EXPECT_EQ(Archivio.RICETTE->table().toUpper(), "RICETTE_003");
    // Making the tables for counter 3 adds no row to BANCHI, so only the counter from the creation
    // is there.
    EXPECT_EQ(Archivio.BANCHI->recordCount(), 1);
}
