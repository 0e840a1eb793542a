// New, chosen, copied and compacted database files; deleting a counter;
// reading a counter's description.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "database.h"
#include "db.h"
#include "ini.h"
#include "schema.h"
#include "state.h"
#include "testsupport.h"

using namespace qz;

namespace {

// Runs the database-file operations of the program end to end in a temporary program folder:
// creating, copying, compacting, choosing, and removing a counter. SetUp leaves a newly created
// database open through the shared globals StatoProgramma and Archivio. A test then queues the
// user's answers in a ScriptedDomande, calls an entry point, and judges it by the recorded
// questions, the log, the files on disk and what a second connection reads. Answers must be queued
// before the call that asks for them. The later tests repeat the operations while another
// connection holds a lock, or on files that must be refused.
class Files : public ::testing::Test {
protected:
    qztest::ProgramFolder pf;
    QString dbPath;

    void SetUp() override
    {
        // The globals outlive a single test, so a database still open is closed before the state
        // describing it is reset.
        CHIUDE_DB();
        StatoProgramma = {};
        StatoProgramma.BANCO = 1;
        Setting = {};
        pf.write("ORBCFG.INI", "PASSWORD_OP99=tec99\r\nPASSWORD_OP1=Adm1\r\n");
        qztest::ScriptedDomande ask;
        // Queued before CREADB, which asks where the new database goes. The script ends with
        // SetUp, so a test that needs answers installs its own.
        ask.answerFile(pf.file("QZ.MDB"));
        CREADB();
        // CREADB leaves the path it made in ATTUALEDB. Tests compare against this copy to see
        // whether an operation switched database.
        dbPath = StatoProgramma.ATTUALEDB;
        APRE_DB();
        // Emptied last, so that the log lines a test counts come from the test and not from the
        // setup.
        pf.write("LOG_TX.TXT", "");
    }
    void TearDown() override { CHIUDE_DB(); }

    // The database open again with its path in the settings, as the program
    // runs it; the settings file's bytes at that moment.
    QByteArray riapreConImpostazioni()
    {
        // The path is written while the database is closed, and the bytes are read only after
        // reopening, so anything that opening writes is already part of the baseline.
        CHIUDE_DB();
        SCRIVI_INI(QStringLiteral("ATTUALEDB"), dbPath);
        APRE_DB();
        return pf.read("ORBCFG.INI");
    }

    // Returns the log lines that begin with the tag followed by " |". With the tag ERRORE, "ERRORE
    // |x|" is found but "ERRORE2 |x|" is not. Trimming also removes the carriage return left by
    // splitting at '\n'.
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

    // Adds articles with codes 1 to n to counter 1, each priced at a quarter of its code: article
    // 3 costs 0.75. Existing codes are not cleared first, so a test calls it once on the empty
    // table.
    void addPlus(int n)
    {
        // One transaction for the whole batch; otherwise each insert would be a commit of its own,
        // 2000 of them in the larger tests.
        db::Transaction tx(*Archivio.DB);
        for (int i = 1; i <= n; ++i)
            Archivio.DB->execute("INSERT INTO PLU_001 (Cod, Descrizione1, Prezzo, FlgVariato, CampiModificati) "
                                 "VALUES (?, ?, ?, ?, ?)",
                                 {i, QString("ARTICOLO %1").arg(i), i * 0.25, 1, QString(30, '1')});
        tx.commit();
    }

    // Counts through a connection of its own, so the result tells what is in the file and not what
    // the program's cursors hold. The connection closes on return. The table name goes into the
    // SQL as it is and must be a plain identifier.
    static int count(const QString& path, const QString& table)
    {
        auto d = db::Database::open(path);
        return d->scalar("SELECT COUNT(*) FROM " + table).toInt();
    }
};

// Builds the expression for a proposed copy name: the base, an underscore, fourteen digits and
// ".MDB", as in "QZ.MDB_12345678901234.MDB". The base is escaped so that its dot matches only a
// dot. The caller adds the anchors.
QString stampPattern(const QString& base)
{
    return QRegularExpression::escape(base) + "_\\d{14}\\.MDB";
}

} // namespace

TEST_F(Files, SaveCopyKeepsEveryRowAndReopens)
{
    addPlus(2000);
    struct Case {
        QString answer;
        QString made;
    };
    // A name without extension gets ".MDB", while an extension already typed is kept, even in
    // lower case.
    const Case cases[] = {
        {pf.file("copia"), pf.file("copia.MDB")},
        {pf.file("copia2.mdb"), pf.file("copia2.mdb")},
        {pf.file("copia"), pf.file("copia.MDB")},  // over an existing copy
    };
    for (const Case& c : cases) {
        qztest::ScriptedDomande ask;
        ask.answerFile(c.answer);
        SALVA_DATABASE();
        // Asserted rather than expected, because the next line reads element 0.
        ASSERT_EQ(ask.fileRequests.size(), 1);
        const FileRequest& r = ask.fileRequests[0];
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.title, "Salvare archivio QZ_DB.mdb");
        EXPECT_EQ(r.initDir, QFileInfo(dbPath).absolutePath());
        EXPECT_TRUE(QRegularExpression("^" + stampPattern("QZ.MDB") + "$").match(r.fileName).hasMatch())
            << r.fileName.toStdString();
        EXPECT_EQ(count(c.made, "PLU_001"), 2000);
        // The three operators come from the creation of the database, so their presence shows that
        // more than the article table was copied.
        EXPECT_EQ(count(c.made, "OP"), 3);
        ASSERT_TRUE(Archivio.PLU) << "the database is open again";
        // Saving a copy must not make the copy the current database.
        EXPECT_EQ(StatoProgramma.ATTUALEDB, dbPath);
        EXPECT_EQ(Archivio.PLU->recordCount(), 2000);
    }
    EXPECT_EQ(logLines("ERRORE").size(), 0);
}

TEST_F(Files, SaveCopyOntoItselfOrCancelled)
{
    {
        qztest::ScriptedDomande ask;
        // The chosen target is the open database itself: it must be refused with one message, and
        // the source must keep its rows.
        ask.answerFile(dbPath);
        SALVA_DATABASE();
        ASSERT_EQ(ask.asked.size(), 1);
        EXPECT_FALSE(ask.asked[0].isEmpty());
        // The log holds the text shown to the user with its line breaks turned into ": ", so a
        // message "A\nB" is expected as "ERRORE |A: B|".
        EXPECT_EQ(logLines("ERRORE"), QStringList{"ERRORE |" + QString(ask.asked[0]).replace("\n", ": ") + "|"});
        ASSERT_TRUE(Archivio.OP);
        EXPECT_EQ(Archivio.OP->recordCount(), 3);
    }
    {
        qztest::ScriptedDomande ask;  // cancelled
        // Kept only for comparing addresses. A cancelled dialog must leave the same cursor object
        // in place, not close and reopen the database.
        db::Cursor* before = Archivio.OP.get();
        SALVA_DATABASE();
        EXPECT_EQ(Archivio.OP.get(), before) << "left open, untouched";
    }
}

TEST_F(Files, CompactionKeepsEveryRow)
{
    addPlus(2000);
    // Leaves codes 1 to 1000. SQLite normally keeps the freed pages inside the file, so the size
    // measured next still includes them and any shrinking is due to the compaction.
    Archivio.DB->execute("DELETE FROM PLU_001 WHERE Cod > 1000");
    const qint64 before = QFileInfo(dbPath).size();
    // Starts with a text so that the check below proves a successful run clears it.
    QString error = "not set";
    EXPECT_TRUE(COMPATTA_DB(&error));
    EXPECT_EQ(error, "");
    ASSERT_TRUE(Archivio.PLU);
    EXPECT_EQ(Archivio.PLU->recordCount(), 1000);
    EXPECT_LT(QFileInfo(dbPath).size(), before);
    EXPECT_TRUE(Archivio.PLU->seek(1000));
    EXPECT_EQ(Archivio.PLU->text("Descrizione1"), "ARTICOLO 1000");
    EXPECT_EQ(logLines("ERRORE").size(), 0);
    // Hidden files are listed too, since a working copy may have a name beginning with a dot.
    EXPECT_EQ(QDir(pf.path()).entryList({"*.temp", "*.tmp", ".*tmp*", "*compatta*"}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(Files, CompactionFailingHalfWayLeavesTheOriginalUsable)
{
    addPlus(2000);
    // Closed while its bytes are read, so the size used for the limit is that of the file at rest.
    CHIUDE_DB();
    const QByteArray original = pf.read("QZ.MDB");
    APRE_DB();
    {
        // The compacted copy cannot grow past half the database's size.
        qztest::FileSizeLimit lim(static_cast<rlim_t>(original.size() / 2));
        QString error;
        EXPECT_FALSE(COMPATTA_DB(&error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(logLines("ERRORE").size(), 1);
    ASSERT_TRUE(Archivio.PLU);
    EXPECT_EQ(StatoProgramma.ATTUALEDB, dbPath);
    EXPECT_EQ(Archivio.PLU->recordCount(), 2000);
    CHIUDE_DB();
    EXPECT_EQ(count(dbPath, "PLU_001"), 2000);
    auto d = db::Database::open(dbPath);
    EXPECT_EQ(d->scalar("PRAGMA integrity_check").toString(), "ok");
    // The listing has to contain nothing but the database once the known text files are taken out;
    // a partly written copy left behind would show up here. removeAll does nothing for a name that
    // is absent.
    QStringList left = QDir(pf.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll("LOG_TX.TXT");
    left.removeAll("LOG_OPERAZIONI.TXT");
    left.removeAll("ORBCFG.INI");
    EXPECT_EQ(left, QStringList{"QZ.MDB"});
}

TEST_F(Files, NewDatabaseWithOrWithoutBackup)
{
    addPlus(3);
    // One run through the dialogs. A null copyAnswer with vbYes stands for a copy dialog that was
    // cancelled, and an empty created means the operation must stop without a new database.
    struct Case {
        const char* name;
        int answer;          // to the backup question
        QString copyAnswer;  // to the copy dialog
        QString newName;     // to the new database's dialog
        QString backup;      // the copy made, or empty
        QString created;     // the new database, or empty
    };
    const Case cases[] = {
        {"no", vbNo, {}, pf.file("Nuovo"), {}, pf.file("Nuovo.MDB")},
        {"yes, copy cancelled", vbYes, QString(), pf.file("Nuovo2.MDB"), {}, pf.file("Nuovo2.MDB")},
        {"yes", vbYes, pf.file("Salvato"), pf.file("Nuovo3.mdb"), pf.file("Salvato.MDB"), pf.file("Nuovo3.mdb")},
        {"cancel", vbCancel, {}, {}, {}, {}},
        {"closed", 0, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that creates a database leaves ATTUALEDB on the new file, so each round goes back
        // to the original before opening.
        StatoProgramma.ATTUALEDB = dbPath;
        APRE_DB();
        const QStringList before = QDir(pf.path()).entryList(QDir::Files);
        qztest::ScriptedDomande ask;
        ask.answer(c.answer);
        // The copy dialog comes before the new database's dialog, so its answer is queued first,
        // and only when the backup was accepted.
        if (c.answer == vbYes)
            ask.answerFile(c.copyAnswer);
        ask.answerFile(c.newName);
        // Cancelled at the question, nothing closed: no restart is needed.
        EXPECT_EQ(CREA_NUOVO_ARCHIVIO(), !c.created.isEmpty());
        // value(0) gives an empty string when nothing was asked, which fails the comparison
        // instead of reading past the end.
        EXPECT_EQ(ask.asked.value(0), "Vuoi creare una copia di backup dell'archivio attuale?");
        if (c.answer == vbYes) {
            ASSERT_GE(ask.fileRequests.size(), 1);
            EXPECT_EQ(ask.fileRequests[0].title, "Salvare archivio QZ_DB.mdb");
            EXPECT_EQ(ask.fileRequests[0].initDir, pf.path());
        }
        if (!c.backup.isEmpty()) {
            EXPECT_EQ(count(c.backup, "PLU_001"), 3);
        }
        if (c.created.isEmpty()) {
            EXPECT_TRUE(Archivio.DB) << "still open";
            EXPECT_EQ(StatoProgramma.ATTUALEDB, dbPath);
            // Stopping at the question must not leave a new file in the folder.
            EXPECT_EQ(QDir(pf.path()).entryList(QDir::Files), before);
        } else {
            EXPECT_EQ(StatoProgramma.ATTUALEDB, c.created);
            ASSERT_TRUE(Archivio.PLU);
            // The original has three articles, so a count of zero shows that the new database is
            // the one now open.
            EXPECT_EQ(Archivio.PLU->recordCount(), 0);
            EXPECT_TRUE(QString::fromLatin1(pf.read("ORBCFG.INI")).contains("ATTUALEDB=" + c.created + "\r\n"));
            // The fixture writes no BANCO line itself; the counter number has to be put there by
            // the program.
            EXPECT_TRUE(pf.read("ORBCFG.INI").contains("BANCO=1\r\n"));
        }
        CHIUDE_DB();
    }
    EXPECT_EQ(count(dbPath, "PLU_001"), 3);
}

TEST_F(Files, FailedBackupCreatesNoNewDatabase)
{
    qztest::ScriptedDomande ask;
    ask.answer(vbYes);
    // The folder "manca" is not created, so the copy cannot be written there.
    ask.answerFile(pf.path() + "/manca/COPIA.MDB");
    // Queued but not to be used: the single file request checked below shows that the second
    // dialog was not reached.
    ask.answerFile(pf.file("NonFatto.MDB"));
    CREA_NUOVO_ARCHIVIO();
    // The backup question and the message about the failure; asked records both kinds.
    ASSERT_EQ(ask.asked.size(), 2);
    EXPECT_EQ(logLines("ERRORE"), QStringList{"ERRORE |" + QString(ask.asked[1]).replace("\n", ": ") + "|"});
    EXPECT_FALSE(QFileInfo::exists(pf.file("NonFatto.MDB")));
    EXPECT_EQ(ask.fileRequests.size(), 1);
    // After a failed backup the database stays closed, unlike after a cancelled question. A caller
    // that goes on has to open it again.
    EXPECT_FALSE(Archivio.DB);
}

TEST_F(Files, ChoosingADatabase)
{
    // Another database of this program, a text file, and a database of something else.
    QString other;
    {
        qztest::ScriptedDomande ask;
        ask.answerFile(pf.file("ALTRO.MDB"));
        CHIUDE_DB();
        CREADB();
        other = StatoProgramma.ATTUALEDB;
        // CREADB moved ATTUALEDB to the second database, so the path is put back before APRE_DB
        // opens the first.
        StatoProgramma.ATTUALEDB = dbPath;
        // Known bytes, compared exactly after each refusal to show that the settings were not
        // rewritten.
        pf.write("ORBCFG.INI", "ATTUALEDB=" + dbPath.toUtf8() + "\r\n");
        APRE_DB();
    }
    pf.write("TESTO.MDB", "non sono un archivio");
    // A valid database file that lacks this program's tables. The temporary connection closes at
    // the end of the statement, before the file is chosen.
    db::Database::create(pf.file("ESTRANEO.MDB"))->execute("CREATE TABLE ALTRO (Id INTEGER PRIMARY KEY)");

    for (const QString& bad : {pf.file("TESTO.MDB"), pf.file("ESTRANEO.MDB")}) {
        SCOPED_TRACE(bad.toStdString());
        // Cleared for each bad file, so that exactly one error line belongs to it.
        pf.write("LOG_TX.TXT", "");
        qztest::ScriptedDomande ask;
        ask.answerFile(bad);
        SELEZIONA_DATABASE();
        ASSERT_EQ(ask.asked.size(), 1);
        EXPECT_TRUE(ask.asked[0].startsWith("IMPOSSIBILE USARE L'ARCHIVIO " + bad + "!\n")) << ask.asked[0].toStdString();
        EXPECT_TRUE(ask.asked[0].contains("non e' un archivio di QZ")) << ask.asked[0].toStdString();
        EXPECT_EQ(logLines("ERRORE").size(), 1);
        EXPECT_EQ(StatoProgramma.ATTUALEDB, dbPath);
        EXPECT_TRUE(Archivio.OP) << "nothing changed";
        EXPECT_EQ(pf.read("ORBCFG.INI"), "ATTUALEDB=" + dbPath.toUtf8() + "\r\n");
    }
    // The refused text file must not have been overwritten or turned into a database.
    EXPECT_EQ(pf.read("TESTO.MDB"), "non sono un archivio");
    {
        qztest::ScriptedDomande ask;  // cancelled
        SELEZIONA_DATABASE();
        ASSERT_EQ(ask.fileRequests.size(), 1);
        EXPECT_FALSE(ask.fileRequests[0].save);
        EXPECT_EQ(ask.fileRequests[0].title, "Seleziona archivio da ripristinare");
        EXPECT_EQ(ask.fileRequests[0].filter, "Access (*.MDB)|*.MDB");
        EXPECT_EQ(StatoProgramma.ATTUALEDB, dbPath);
    }
    {
        qztest::ScriptedDomande ask;
        ask.answerFile(other);
        SELEZIONA_DATABASE();
        // A usable database is accepted without any message or question.
        EXPECT_EQ(ask.asked, QStringList());
        EXPECT_EQ(StatoProgramma.ATTUALEDB, other);
        EXPECT_EQ(Archivio.DB->path(), other);
        EXPECT_TRUE(QString::fromLatin1(pf.read("ORBCFG.INI")).contains("ATTUALEDB=" + other + "\r\n"));
    }
}

TEST_F(Files, DeletingACounter)
{
    // Counter 3 with scales 5 and 7 in its slots; slot 4 names scale 1 and
    // slot 2 a scale of counter 4, which must both survive.
    auto addCounter = [](int id, const QVariantList& ids) {
        Archivio.DB->execute("INSERT INTO BANCHI (IdBanco, Descrizione, IDBIL01, IDBIL02, IDBIL03, IDBIL04, IDBIL05) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)",
                             QVariantList{id, QString("BANCO N.%1").arg(id)} + ids);
        CREA_TABELLE_BANCO(int16_t(id));
    };
    auto addScale = [](int id, int banco) {
        Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco, IP) VALUES (?, ?, ?)", {id, banco, "10.0.0.1"});
    };
    // Slots 1 and 3 hold scales 5 and 7, which are to be deleted. Scale 9 also belongs to counter
    // 3 but sits in slot 5, so it is expected to remain.
    addCounter(3, {5, 8, 7, 1, 9});
    addCounter(4, {8, 0, 0, 0, 0});
    const std::pair<int, int> scales[] = {{5, 3}, {7, 3}, {8, 4}, {9, 3}};
    for (auto [id, banco] : scales)
        addScale(id, banco);
    Archivio.DB->execute("INSERT INTO IMGART_003 (Cod, Img) VALUES (?, ?)", {1, QByteArray("pic")});
    // One picture for each scale involved, so that the pictures left can be compared with the
    // scales left.
    for (int cod : {1, 5, 7, 8, 9})
        Archivio.DB->execute("INSERT INTO IMGBIL (Cod, Img) VALUES (?, ?)", {cod, QByteArray("scale picture")});

    ELIMINA_BANCO(3);
    EXPECT_EQ(logLines("ERRORE").size(), 0);
    auto& d = *Archivio.DB;
    for (const char* t : {"RICETTE_003", "PLU_003", "NUTRIZIONALI_003", "TRACCIABILITA_003", "CATEGORIE_003"})
        EXPECT_FALSE(d.hasTable(t)) << t;
    // The article pictures are the one table of the counter that is kept; the re-created counter
    // at the end depends on it.
    EXPECT_TRUE(d.hasTable("IMGART_003"));
    QList<int> left;
    for (const auto& r : d.select("SELECT ID FROM BILANCE ORDER BY ID"))
        left << r[0].toInt();
    EXPECT_EQ(left, (QList<int>{1, 8, 9}));  // slot 5 is not looked at
    // The deleted scales' pictures go with them; the others stay.
    QList<int> pictures;
    for (const auto& r : d.select("SELECT Cod FROM IMGBIL ORDER BY Cod"))
        pictures << r[0].toInt();
    EXPECT_EQ(pictures, (QList<int>{1, 8, 9}));
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM BANCHI WHERE IdBanco = 3").toInt(), 0);
    // Counter 1 from the new database and counter 4.
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM BANCHI").toInt(), 2);

    // A later counter 3 finds its old pictures.
    addCounter(3, {0, 0, 0, 0, 0});
    EXPECT_EQ(logLines("ERRORE").size(), 1);  // IMGART_003 was there already
    EXPECT_EQ(d.scalar("SELECT Img FROM IMGART_003 WHERE Cod = 1").toByteArray(), QByteArray("pic"));
    // The error about the existing picture table must not stop the other tables from being made.
    EXPECT_TRUE(d.hasTable("PLU_003"));
}

TEST_F(Files, DeletingACounterIsAllOrNothing)
{
    Archivio.DB->execute("INSERT INTO BANCHI (IdBanco, Descrizione, IDBIL01) VALUES (?, ?, ?)", {6, "SEI", 12});
    Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco) VALUES (?, ?)", {12, 6});
    Archivio.DB->execute("INSERT INTO IMGBIL (Cod, Img) VALUES (?, ?)", {12, QByteArray("scale picture")});
    CREA_TABELLE_BANCO(6);
    // A missing table fails first; a refused deletion of the counter's row
    // fails after its scales and their pictures were deleted.
    for (const char* missing : {"RICETTE_006", "TRACCIABILITA_006", ""}) {
        SCOPED_TRACE(missing);
        // For example, RICETTE_006 is dropped in the first round and created again here in the
        // second, so each round lacks just the one table it names.
        for (const char* prefix : {"PLU_", "NUTRIZIONALI_", "TRACCIABILITA_", "CATEGORIE_", "RICETTE_"})
            if (!Archivio.DB->hasTable(QString(prefix) + "006"))  // put back what an earlier round dropped
                Archivio.DB->createTable(QString(prefix) + "006",
                                         schema::creationColumns(schema::table(prefix)));
        if (*missing)
            Archivio.DB->dropTable(missing);
        else
            Archivio.DB->execute("CREATE TRIGGER keep BEFORE DELETE ON BANCHI BEGIN SELECT RAISE(ABORT, 'no'); END");
        // Taken after the table was dropped or the trigger added, so the comparison expects back
        // exactly the tables that ELIMINA_BANCO found.
        const QStringList tables = Archivio.DB->tables();
        pf.write("LOG_TX.TXT", "");
        ELIMINA_BANCO(6);
        EXPECT_EQ(logLines("ERRORE").size(), 1);
        EXPECT_EQ(Archivio.DB->tables(), tables);
        EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM BILANCE WHERE ID = 12").toInt(), 1);
        EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM IMGBIL WHERE Cod = 12").toInt(), 1);
        EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM BANCHI WHERE IdBanco = 6").toInt(), 1);
    }
}

TEST_F(Files, CounterDescription)
{
    Archivio.DB->execute("INSERT INTO BANCHI (IdBanco, Descrizione) VALUES (?, ?)", {2, "  SALUMI E FORMAGGI  "});
    Archivio.DB->execute("INSERT INTO BANCHI (IdBanco) VALUES (?)", {4});
    struct Case {
        int16_t id;
        const char* want;
    };
    // Counter 2 loses the spaces around its description, counter 4 has a row without a description
    // and gives an empty text, and counter 9 has no row and gives the word "NULL".
    for (const Case& c : {Case{1, "BANCO N.1"}, Case{2, "SALUMI E FORMAGGI"}, Case{4, ""}, Case{9, "NULL"}}) {
        EXPECT_EQ(LEGGI_DESCRIZIONE_BANCO(c.id), c.want) << c.id;
        if (QString(c.want) != "NULL") {
            // When the counter is found, the shared cursor is left on its row, so other fields can
            // be read from there.
            EXPECT_EQ(Archivio.BANCHI->number("IdBanco"), c.id);
        }
    }
    Archivio.DB->execute("DELETE FROM BANCHI");
    // With no counters at all the answer is empty, not "NULL", and it is the same with the
    // database closed.
    EXPECT_EQ(LEGGI_DESCRIZIONE_BANCO(1), "");
    CHIUDE_DB();
    EXPECT_EQ(LEGGI_DESCRIZIONE_BANCO(1), "");
}

namespace {

// What a second program holds on the database file while an entry runs.
enum class Blocco { Lettura, Riservato, Esclusivo, PagineScritte };

const char* nomeBlocco(Blocco b)
{
    switch (b) {
    case Blocco::Lettura: return "lettura";
    case Blocco::Riservato: return "riservato";
    case Blocco::Esclusivo: return "esclusivo";
    case Blocco::PagineScritte: return "pagine scritte";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

// A second connection of the test process in an open transaction; its
// change is committed by the caller once the entry has run.
std::unique_ptr<db::Database> blocca(const QString& path, Blocco b)
{
    auto d = db::Database::open(path);
    switch (b) {
    case Blocco::Lettura:
        // A plain BEGIN takes no lock yet. The SELECT takes the shared lock, which then lasts
        // until the transaction ends.
        d->execute("BEGIN");
        d->scalar("SELECT COUNT(*) FROM PLU_001");
        break;
    case Blocco::Riservato:
        // Takes the reserved lock at once: others may still read but not write. So small a change
        // waits in this connection's cache until the commit.
        d->execute("BEGIN IMMEDIATE");
        d->execute("UPDATE BANCHI SET Descrizione = 'ALTRO PROGRAMMA' WHERE IdBanco = 1");
        break;
    case Blocco::Esclusivo:
        // With a rollback journal this keeps other connections from reading as well as from
        // writing.
        d->execute("BEGIN EXCLUSIVE");
        d->execute("UPDATE BANCHI SET Descrizione = 'ALTRO PROGRAMMA' WHERE IdBanco = 1");
        break;
    case Blocco::PagineScritte: {
        // A cache too small for the change: pages go to the file before the commit.
        auto contenuto = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray prima = contenuto();
        // Ten pages of cache against 3000 blobs of 900 bytes, about 2.7 million bytes: the cache
        // overflows and SQLite has to write changed pages to the file, taking the exclusive lock
        // to do so.
        d->execute("PRAGMA cache_size = 10");
        d->execute("BEGIN");
        d->execute("UPDATE BANCHI SET Descrizione = 'ALTRO PROGRAMMA' WHERE IdBanco = 1");
        d->execute("CREATE TABLE ZAVORRA (x BLOB)");
        d->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO ZAVORRA SELECT randomblob(900) FROM n");
        // The articles change too, so a byte-for-byte copy taken now could contain rows that were
        // never committed.
        d->execute("UPDATE PLU_001 SET Descrizione1 = 'CAMBIATO DALL''ALTRO'");
        // Proves that the case is really set up; without pages in the file it would be no
        // different from the reserved lock.
        EXPECT_NE(contenuto(), prima) << "the pages are in the file";
        break;
    }
    }
    return d;
}

// A reader changes nothing, so only the other kinds have a change to look for afterwards.
bool bloccaScrittori(Blocco b) { return b != Blocco::Lettura; }

// Gives "ok" for a sound file and otherwise the findings or the error text, so a failed comparison
// with "ok" prints the reason.
QString integrita(const QString& path)
{
    try {
        return db::Database::open(path)->scalar("PRAGMA integrity_check").toString();
    } catch (const db::Error& e) {
        return e.testo();
    }
}

} // namespace

// Each entry that copies or replaces the file, with another program holding
// each kind of lock: a copy made is whole and sound, or there is none and the
// user was told why; afterwards the database is open on the same file, takes
// a new article, and the other program's change is not lost.
TEST_F(Files, EntriesUnderAnotherProgramsLock)
{
    addPlus(200);
    const QByteArray ini = riapreConImpostazioni();

    enum class Voce { Salva, NuovoConCopia, Compatta };
    struct Caso {
        Voce voce;
        Blocco blocco;
        bool riesce;
    };
    // Copying only has to read, so it succeeds beside a reader or a reserved lock and fails when
    // reading is shut out. Compaction replaces the database, so a reserved lock is already enough
    // to stop it.
    const Caso casi[] = {
        {Voce::Salva, Blocco::Lettura, true},
        {Voce::Salva, Blocco::Riservato, true},
        {Voce::Salva, Blocco::Esclusivo, false},
        {Voce::Salva, Blocco::PagineScritte, false},
        {Voce::NuovoConCopia, Blocco::Riservato, true},
        {Voce::NuovoConCopia, Blocco::PagineScritte, false},
        {Voce::Compatta, Blocco::Lettura, true},
        {Voce::Compatta, Blocco::Riservato, false},
        {Voce::Compatta, Blocco::PagineScritte, false},
    };
    // Numbers the files of each case, so that a copy made by an earlier case cannot pass for the
    // current one. It also gives the test article its code: case 3 adds article 1003.
    int n = 0;
    for (const Caso& c : casi) {
        ++n;
        const QString copia = pf.file(QString("COPIA%1.MDB").arg(n));
        const QString nuovo = pf.file(QString("NUOVO%1.MDB").arg(n));
        SCOPED_TRACE(std::to_string(n) + " " + nomeBlocco(c.blocco));
        // A case that created a database has changed the path in the settings, so the baseline is
        // put back.
        pf.write("ORBCFG.INI", ini);
        qztest::ScriptedDomande ask;
        auto altro = blocca(dbPath, c.blocco);
        QString motivo;
        bool compattato = false;
        switch (c.voce) {
        case Voce::Salva:
            ask.answerFile(copia);
            SALVA_DATABASE();
            break;
        case Voce::NuovoConCopia:
            ask.answer(vbYes);
            ask.answerFile(copia);
            ask.answerFile(nuovo);
            CREA_NUOVO_ARCHIVIO();
            break;
        case Voce::Compatta:
            compattato = COMPATTA_DB(&motivo);
            break;
        }
        // Committed only after the entry has returned. Had the entry swapped the file in the
        // meantime, this change could be lost, which the check on BANCHI below looks for.
        altro->execute("COMMIT");
        altro.reset();

        // Compaction reports through its return value and the reason text, whereas the other two
        // entries tell the user by a message.
        if (c.voce == Voce::Compatta) {
            EXPECT_EQ(compattato, c.riesce) << motivo.toStdString();
            if (!c.riesce) {
                EXPECT_TRUE(motivo.contains("bloccato")) << motivo.toStdString();
            }
        } else if (c.riesce) {
            // Creating a database also asks the backup question, so the list need not be empty; it
            // must only hold no error message.
            EXPECT_EQ(ask.asked.filter("ERRORE").size() + ask.asked.filter("IMPOSSIBILE").size(), 0)
                << ask.asked.join("|").toStdString();
            EXPECT_EQ(integrita(copia), "ok");
            EXPECT_EQ(count(copia, "PLU_001"), 200);
        } else {
            EXPECT_FALSE(QFileInfo::exists(copia)) << "no copy under the chosen name";
            // The last message is the one to read, because the backup question comes before it
            // when a new database is created.
            const QString detto = ask.asked.isEmpty() ? QString() : ask.asked.last();
            EXPECT_TRUE(detto.startsWith("IMPOSSIBILE SALVARE LA COPIA")) << detto.toStdString();
            EXPECT_TRUE(detto.contains("bloccato da un altro utente")) << detto.toStdString();
        }
        // Nothing beside the database and the copies stays behind.
        for (const QString& f : QDir(pf.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(f.startsWith(".") || f.endsWith("-journal")) << f.toStdString();

        if (c.voce == Voce::NuovoConCopia) {
            if (c.riesce) {
                EXPECT_EQ(StatoProgramma.ATTUALEDB, nuovo);
                // Back to the database of the other cases, as a restart on it would.
                CHIUDE_DB();
                StatoProgramma.ATTUALEDB = dbPath;
                APRE_DB();
                continue;
            }
            // A failed backup creates nothing; the restart opens the same file.
            EXPECT_FALSE(QFileInfo::exists(nuovo));
            EXPECT_EQ(ask.fileRequests.size(), 1);
            // The failed backup left the database closed, and the checks below need it open.
            APRE_DB();
        }
        EXPECT_EQ(pf.read("ORBCFG.INI"), ini) << "the settings stay";
        EXPECT_TRUE(Archivio.DB) << "the database is open again";
        EXPECT_EQ(StatoProgramma.ATTUALEDB, dbPath);
        // Recovers after the expectations above have recorded the failure, so one bad case does
        // not spoil the following ones.
        if (!Archivio.DB) {
            // On to the next case.
            StatoProgramma.ATTUALEDB = dbPath;
            APRE_DB();
        }
        ASSERT_TRUE(Archivio.PLU);
        EXPECT_EQ(Archivio.DB->path(), QFileInfo(dbPath).absoluteFilePath());
        // Written through the program's own cursor and read back through a second connection,
        // which shows that the cursor works on the file at dbPath and not on a replaced one.
        Archivio.PLU->addNew();
        Archivio.PLU->set("Cod", 1000 + n);
        Archivio.PLU->set("Descrizione1", "NUOVO");
        Archivio.PLU->update();
        auto d = db::Database::open(dbPath);
        EXPECT_EQ(d->scalar("SELECT COUNT(*) FROM PLU_001 WHERE Cod = ?", {1000 + n}).toInt(), 1);
        if (bloccaScrittori(c.blocco)) {
            EXPECT_EQ(d->scalar("SELECT Descrizione FROM BANCHI WHERE IdBanco = 1").toString(), "ALTRO PROGRAMMA")
                << "the other program's change is in the file";
        }
        EXPECT_EQ(integrita(dbPath), "ok");
        d.reset();
        // Undoes this round: the new article has a code above 1000, and the descriptions, the
        // filler table and the counter's name may have been changed by the other program.
        Archivio.DB->execute("DELETE FROM PLU_001 WHERE Cod > 200");
        Archivio.DB->execute("UPDATE PLU_001 SET Descrizione1 = 'ARTICOLO'");
        Archivio.DB->execute("DROP TABLE IF EXISTS ZAVORRA");
        Archivio.DB->execute("UPDATE BANCHI SET Descrizione = 'BANCO N.1' WHERE IdBanco = 1");
    }
}

// A file that cannot serve is refused before it is chosen: the settings and
// the open database stay, and the message names the file and the reason.
TEST_F(Files, ChoosingAFileThatCannotServe)
{
    addPlus(50);
    const QByteArray ini = riapreConImpostazioni();

    // Damaged pages behind a sound header: the root page of the articles.
    const QString rotto = pf.file("ROTTO.MDB");
    ASSERT_TRUE(QFile::copy(dbPath, rotto));
    {
        qint64 pagina = 0;
        qint64 dimensione = 0;
        {
            auto d = db::Database::open(rotto);
            pagina = d->scalar("SELECT rootpage FROM sqlite_master WHERE name = 'PLU_001'").toLongLong();
            dimensione = d->scalar("PRAGMA page_size").toLongLong();
        }
        // Page 1 carries the database header, which has to stay sound for this case.
        ASSERT_GT(pagina, 1);
        QFile f(rotto);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so with a page size of 4096 page 5 starts at (5 - 1) * 4096 =
        // 16384. The 64 bytes overwrite the start of the page, where its own header is.
        ASSERT_TRUE(f.seek((pagina - 1) * dimensione));
        f.write(QByteArray(64, '\x5a'));
    }
    // The operators' table without a column the login reads.
    const QString senzaColonna = pf.file("SENZAFLG.MDB");
    ASSERT_TRUE(QFile::copy(dbPath, senzaColonna));
    db::Database::open(senzaColonna)->execute("ALTER TABLE OP DROP COLUMN FlgMaster");

    // Rows another program wrote past the fields' rules: the engine's check
    // names them in English, the user reads them in Italian.
    const QString regole = pf.file("REGOLE.MDB");
    ASSERT_TRUE(QFile::copy(dbPath, regole));
    {
        auto d = db::Database::open(regole);
        // The setting holds for this connection only, but the value written under it stays in the
        // file and breaks the rule for whoever checks it later.
        d->execute("PRAGMA ignore_check_constraints = 1");
        d->execute("UPDATE OP SET FlgMaster = 'X'");
    }

    // A sound file that another program holds while it writes.
    const QString occupato = pf.file("OCCUPATO.MDB");
    ASSERT_TRUE(QFile::copy(dbPath, occupato));

    struct Caso {
        QString file;
        QStringList motivo;   // in the message, in this order
    };
    const Caso casi[] = {
        {rotto, {"L'archivio e' danneggiato: il controllo del database ha trovato pagine rovinate.", "btreeInitPage"}},
        {senzaColonna, {"Nella tabella OP manca il campo 'FlgMaster'"}},
        {regole, {"L'archivio e' danneggiato: il controllo del database ha trovato record non validi "
                  "(un valore non ammesso nella tabella OP)"}},
        {occupato, {"Il database e' bloccato da un altro utente."}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.file.toStdString());
        // Read before the lock is taken, for the comparison after the refusal.
        const QByteArray contenuto = pf.read(QFileInfo(c.file).fileName());
        std::unique_ptr<db::Database> altro;
        if (c.file == occupato) {
            altro = db::Database::open(occupato);
            altro->execute("BEGIN EXCLUSIVE");
        }
        qztest::ScriptedDomande ask;
        ask.answerFile(c.file);
        SELEZIONA_DATABASE();
        // The lock is needed only during the choice; it is released before the file is read again.
        altro.reset();
        ASSERT_EQ(ask.asked.size(), 1);
        const QString m = ask.asked[0];
        EXPECT_TRUE(m.startsWith("IMPOSSIBILE USARE L'ARCHIVIO " + c.file + "!\n")) << m.toStdString();
        EXPECT_FALSE(m.contains("constraint", Qt::CaseInsensitive)) << m.toStdString();
        // Each part is searched from where the previous one was found, which enforces the order.
        // If the first is at 40, the second must be at 40 or later. A part not found gives -1,
        // which fails the expectation and leaves the position unchanged.
        qsizetype dove = 0;
        for (const QString& parte : c.motivo) {
            const qsizetype i = m.indexOf(parte, dove);
            EXPECT_GE(i, dove) << parte.toStdString() << " in " << m.toStdString();
            dove = std::max(dove, i);
        }
        EXPECT_EQ(pf.read("ORBCFG.INI"), ini);
        EXPECT_EQ(StatoProgramma.ATTUALEDB, dbPath);
        ASSERT_TRUE(Archivio.PLU);
        EXPECT_EQ(Archivio.DB->path(), QFileInfo(dbPath).absoluteFilePath());
        EXPECT_EQ(Archivio.PLU->recordCount(), 50);
        EXPECT_EQ(pf.read(QFileInfo(c.file).fileName()), contenuto) << "the refused file is left as it was";
    }
}
