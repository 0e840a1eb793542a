// The database menu on real SQLite files: the old-format upgrade, the
// restart/refresh each entry asks for, and the verify entry's compaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "database.h"
#include "db.h"
#include "dbmenu.h"
#include "frmcheckdb.h"
#include "state.h"
#include "testsupport.h"

namespace {

using qz::DopoMenuDb;

class DbMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = pf_.file("Generico.MDB");
        qz::StatoProgramma.BANCO = 1;
        qz::Setting.NUM_CLIENTE = 0;
        domande_.answer(qz::vbOK);   // "FORNISCI IL NOME DEL NUOVO ARCHIVIO"
        domande_.answerFile(path_);
        qz::CREADB();
        ASSERT_EQ(qz::StatoProgramma.ATTUALEDB, path_);
        qz::CREA_TABELLE_BANCO(3);
        {
            auto d = qz::db::Database::open(path_);
            d->execute("INSERT INTO BANCHI (IdBanco, Descrizione) VALUES (3, 'BANCO N.3')");
        }
        qz::APRE_DB();
        ASSERT_TRUE(qz::Archivio.DB);
        domande_.asked.clear();
        db_ = qz::db::Database::open(path_);
    }
    void TearDown() override
    {
        db_.reset();
        qz::CHIUDE_DB();
    }

    // Old-format tables: no counter suffix, an older column set, one column
    // that the new tables do not have.
    void tabelleVecchie(bool conRicette = true)
    {
        using qz::db::Type;
        db_->createTable("PLU", {{"Cod", Type::Int, 0, true},
                                 {"Descrizione1", Type::Text, 50},
                                 {"Prezzo", Type::Single},
                                 {"ModoVEN", Type::Int},
                                 {"Vecchia", Type::Text, 10}});
        if (conRicette)
            db_->createTable("RICETTE", {{"IdRicetta", Type::Int, 0, true},
                                         {"TipoFNT", Type::Int},
                                         {"RigoP1", Type::Text, 50},
                                         {"RigoV1", Type::Text, 50}});
        db_->createTable("NUTRIZIONALI", {{"Id", Type::Int, 0, true}, {"D1", Type::Text, 50}});
        db_->createTable("TRACCIABILITA", {{"Id", Type::Int, 0, true}, {"D1", Type::Text, 50}, {"D2", Type::Text, 50}});
        db_->execute("INSERT INTO PLU VALUES (1, 'MELE', 1.5, 0, 'X'), (2, 'PERE', 2.25, 1, 'Y')");
        if (conRicette)
            db_->execute("INSERT INTO RICETTE VALUES (5, 1, '4444', 'ABCD')");
        db_->execute("INSERT INTO NUTRIZIONALI VALUES (7, 'GRASSI 3')");
        // TRACCIABILITA stays empty
    }
    // What counter 1 and counter 3 hold before an upgrade.
    void righeAttuali()
    {
        db_->execute("INSERT INTO PLU_001 (Cod, Descrizione1, Prezzo) VALUES (99, 'ESISTENTE', 9)");
        db_->execute("INSERT INTO CATEGORIE_001 (Id, Descrizione) VALUES (1, 'FRUTTA')");
        db_->execute("INSERT INTO TRACCIABILITA_001 (Id, D1) VALUES (4, 'LOTTO')");
        db_->execute("INSERT INTO PLU_003 (Cod, Descrizione1, Prezzo) VALUES (1, 'BANCO TRE', 3)");
        db_->execute("INSERT INTO CATEGORIE_003 (Id, Descrizione) VALUES (2, 'VERDURA')");
    }
    QList<QVariantList> tutto(const QString& sql) { return db_->select(sql); }

    qztest::ProgramFolder pf_;
    qztest::ScriptedDomande domande_;
    QString path_;
    std::unique_ptr<qz::db::Database> db_;
};

const char* const domanda = "Questa operazione puo' comportare perdita di dati! Procedo?";

TEST_F(DbMenu, UpgradeCopiesOldTablesIntoCounterOne)
{
    tabelleVecchie();
    righeAttuali();
    qz::StatoProgramma.BANCO = 3; // the upgrade fills counter 1 whatever the current counter
    qz::APRE_DB();
    const auto vecchiePlu = tutto("SELECT * FROM PLU ORDER BY Cod");
    const auto banco3 = tutto("SELECT * FROM PLU_003") + tutto("SELECT * FROM CATEGORIE_003");

    domande_.answer(1); // "SI"
    domande_.answer(qz::vbOK);
    EXPECT_EQ(qz::MENU_AGGIORNA_VECCHIO_FORMATO(nullptr), DopoMenuDb::Niente);
    EXPECT_EQ(domande_.asked, QStringList({domanda, "Fine aggiornamento."}));

    const auto plu = tutto("SELECT Cod, Descrizione1, Prezzo, ModoVEN, Descrizione2, NumeroANI FROM PLU_001 ORDER BY Cod");
    ASSERT_EQ(plu.size(), 2);
    EXPECT_EQ(plu[0].mid(0, 4), (QVariantList{1, "MELE", 1.5, 0}));
    EXPECT_EQ(plu[1].mid(0, 4), (QVariantList{2, "PERE", 2.25, 1}));
    EXPECT_TRUE(plu[0][4].isNull()); // columns the old table lacks get what a new row gets
    EXPECT_TRUE(plu[0][5].isNull());
    EXPECT_FALSE(db_->hasColumn("PLU_001", "Vecchia"));
    EXPECT_EQ(tutto("SELECT IdRicetta, TipoFNT, RigoP1, RigoV1 FROM RICETTE_001"),
              (QList<QVariantList>{{5, 1, "4444", "ABCD"}}));
    EXPECT_EQ(tutto("SELECT Id, D1 FROM NUTRIZIONALI_001"), (QList<QVariantList>{{7, "GRASSI 3"}}));
    EXPECT_TRUE(tutto("SELECT * FROM TRACCIABILITA_001").isEmpty()); // emptied, nothing to refill
    EXPECT_TRUE(tutto("SELECT * FROM CATEGORIE_001").isEmpty());
    // Old tables and the other counter untouched.
    EXPECT_EQ(tutto("SELECT * FROM PLU ORDER BY Cod"), vecchiePlu);
    EXPECT_EQ(tutto("SELECT * FROM PLU_003") + tutto("SELECT * FROM CATEGORIE_003"), banco3);
    // The database is open again, on the current counter, with the new schema.
    ASSERT_TRUE(qz::Archivio.DB);
    ASSERT_TRUE(qz::Archivio.PLU);
    EXPECT_EQ(qz::Archivio.PLU->table(), "PLU_003");
    EXPECT_TRUE(db_->hasColumn("RICETTE_001", "CampiModificati"));
}

// The copy made, the database that does not open again (the current counter
// has no tables) is told, not crowned with the upgrade's end words.
TEST_F(DbMenu, UpgradeWhoseDatabaseDoesNotOpenAgainSaysSo)
{
    tabelleVecchie();
    qz::StatoProgramma.BANCO = 5;
    pf_.write("LOG_TX.TXT", "");
    domande_.answer(1); // "SI"
    domande_.answer(qz::vbOK);
    EXPECT_EQ(qz::MENU_AGGIORNA_VECCHIO_FORMATO(nullptr), DopoMenuDb::Niente);
    ASSERT_EQ(domande_.asked.size(), 2);
    EXPECT_TRUE(domande_.asked[1].startsWith("AGGIORNAMENTO ESEGUITO, MA IMPOSSIBILE RIAPRIRE L'ARCHIVIO " + path_ +
                                             "!\n"))
        << domande_.asked[1].toStdString();
    EXPECT_TRUE(domande_.asked[1].contains("PLU_005")) << domande_.asked[1].toStdString();
    EXPECT_TRUE(QString::fromLatin1(pf_.read("LOG_TX.TXT")).contains("ERRORE"));
    // The copy itself stands.
    EXPECT_EQ(tutto("SELECT Cod FROM PLU_001 ORDER BY Cod"), (QList<QVariantList>{{1}, {2}}));
}

TEST_F(DbMenu, UpgradeWithoutOldTablesChangesNothing)
{
    tabelleVecchie(/*conRicette=*/false);
    righeAttuali();
    const auto prima = tutto("SELECT * FROM PLU_001") + tutto("SELECT * FROM CATEGORIE_001") +
                       tutto("SELECT * FROM TRACCIABILITA_001");
    domande_.answer(1);
    EXPECT_EQ(qz::MENU_AGGIORNA_VECCHIO_FORMATO(nullptr), DopoMenuDb::Niente);
    ASSERT_EQ(domande_.asked.size(), 2);
    EXPECT_EQ(domande_.asked[0], domanda);
    EXPECT_TRUE(domande_.asked[1].startsWith("AGGIORNAMENTO NON ESEGUITO!\n"));
    EXPECT_TRUE(domande_.asked[1].contains("RICETTE"));
    EXPECT_EQ(tutto("SELECT * FROM PLU_001") + tutto("SELECT * FROM CATEGORIE_001") +
                  tutto("SELECT * FROM TRACCIABILITA_001"),
              prima);
    EXPECT_TRUE(pf_.read("LOG_TX.TXT").contains("ERRORE |"));
    EXPECT_TRUE(qz::Archivio.DB);
}

TEST_F(DbMenu, UpgradeFailingOnARowChangesNothing)
{
    tabelleVecchie();
    righeAttuali();
    // An old value the new column refuses, met after the first rows were copied.
    db_->execute("INSERT INTO NUTRIZIONALI VALUES (8, ?)", {QString(50, 'N')});
    db_->execute("ALTER TABLE TRACCIABILITA ADD COLUMN Descrizione TEXT");
    db_->execute("INSERT INTO TRACCIABILITA (Id, D1, Descrizione) VALUES (1, 'A', ?)", {QString(80, 'D')});
    const auto prima = tutto("SELECT * FROM PLU_001") + tutto("SELECT * FROM CATEGORIE_001") +
                       tutto("SELECT * FROM TRACCIABILITA_001") + tutto("SELECT * FROM RICETTE_001");
    domande_.answer(1);
    QString errore;
    EXPECT_FALSE(qz::COPIA_VECCHIO_FORMATO(&errore));
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_EQ(tutto("SELECT * FROM PLU_001") + tutto("SELECT * FROM CATEGORIE_001") +
                  tutto("SELECT * FROM TRACCIABILITA_001") + tutto("SELECT * FROM RICETTE_001"),
              prima);
}

TEST_F(DbMenu, UpgradeNotConfirmedChangesNothing)
{
    for (int risposta : {2, 0}) { // "ANNULLA", box closed
        SCOPED_TRACE(risposta);
        tabelleVecchie();
        righeAttuali();
        domande_.asked.clear();
        domande_.answer(risposta);
        EXPECT_EQ(qz::MENU_AGGIORNA_VECCHIO_FORMATO(nullptr), DopoMenuDb::Niente);
        EXPECT_EQ(domande_.asked, QStringList{domanda});
        EXPECT_EQ(tutto("SELECT Cod FROM PLU_001"), (QList<QVariantList>{{99}}));
        EXPECT_EQ(tutto("SELECT Id FROM CATEGORIE_001"), (QList<QVariantList>{{1}}));
        for (const char* t : {"PLU", "RICETTE", "NUTRIZIONALI", "TRACCIABILITA"})
            db_->dropTable(t);
        db_->execute("DELETE FROM PLU_001");
        db_->execute("DELETE FROM CATEGORIE_001");
        db_->execute("DELETE FROM TRACCIABILITA_001");
        db_->execute("DELETE FROM PLU_003");
        db_->execute("DELETE FROM CATEGORIE_003");
    }
}

TEST_F(DbMenu, EntriesTellTheMainWindowWhatFollows)
{
    EXPECT_EQ(qz::vociMenuDb(), QStringList({"NUOVO DATABASE", "APRI DATABASE", "SALVA DATABASE",
                                             "AGGIORNA VER. <  0.60", "VERIFICA DATABASE"}));
    // Every dialog cancelled: the new database cancelled at its first
    // question closed nothing and needs no restart; open still restarts,
    // the copy refreshes.
    domande_.answer(qz::vbCancel); // backup question of the new database
    EXPECT_EQ(qz::MENU_DB(0, nullptr), DopoMenuDb::Niente);
    EXPECT_TRUE(qz::Archivio.DB);
    domande_.answer(qz::vbNo);     // no backup; the name dialog then cancelled
    EXPECT_EQ(qz::MENU_DB(0, nullptr), DopoMenuDb::Riavvia);
    qz::StatoProgramma.ATTUALEDB = path_; // as the restart reads it from the settings
    EXPECT_EQ(qz::MENU_DB(1, nullptr), DopoMenuDb::Riavvia);
    qz::APRE_DB();
    EXPECT_EQ(qz::MENU_DB(2, nullptr), DopoMenuDb::AggiornaInfo);
    EXPECT_TRUE(qz::Archivio.DB); // the copy leaves the database open
    EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, path_);
    EXPECT_EQ(qz::MENU_DB(7, nullptr), DopoMenuDb::Niente);
    EXPECT_EQ(qz::MENU_DB(-1, nullptr), DopoMenuDb::Niente);
}

TEST_F(DbMenu, VerifyCompactsFirstThenShowsTheCheckWindow)
{
    // Free pages that only a compaction gives back.
    db_->execute("CREATE TABLE ZAVORRA (x BLOB)");
    db_->execute("INSERT INTO ZAVORRA VALUES (zeroblob(2000000))");
    db_->execute("DROP TABLE ZAVORRA");
    db_->execute("INSERT INTO PLU_001 (Cod, Descrizione1, Prezzo, ModoVEN) VALUES (1, 'A', -2, 7)");
    db_.reset();
    const qint64 prima = QFileInfo(path_).size();
    ASSERT_GT(prima, 2000000);

    qint64 durante = -1;
    bool visto = false;
    QTimer spia;
    spia.setInterval(0);
    QObject::connect(&spia, &QTimer::timeout, [&] {
        auto* w = qobject_cast<qz::FrmCHECKDB*>(QApplication::activeModalWidget());
        if (!w)
            return;
        if (!visto) {
            visto = true;
            durante = QFileInfo(path_).size();
            w->setPausaRiga(0);
        }
        if (w->finito())
            w->bottoneChiudi()->click();
    });
    spia.start();
    domande_.answer(1); // "SI" to the repair of the fields listed
    EXPECT_EQ(qz::MENU_VERIFICA_DATABASE(nullptr), DopoMenuDb::Niente);
    spia.stop();
    EXPECT_TRUE(visto);
    ASSERT_EQ(domande_.asked.size(), 1);
    EXPECT_TRUE(domande_.asked[0].contains("PLU_001 PLU 1 Prezzo: -2 -> 0\nPLU_001 PLU 1 ModoVEN: 7 -> 0"))
        << domande_.asked[0].toStdString();
    EXPECT_LT(durante, prima / 2);
    db_ = qz::db::Database::open(path_);
    EXPECT_EQ(tutto("SELECT Prezzo, ModoVEN FROM PLU_001"), (QList<QVariantList>{{0.0, 0}}));
    EXPECT_TRUE(qz::Archivio.DB);
}

} // namespace

namespace {

// A row the new table refuses: the upgrade changes nothing and says which
// table and which row.
TEST_F(DbMenu, RefusedUpgradeNamesTheTableAndTheRow)
{
    tabelleVecchie();
    righeAttuali();
    db_->execute("DROP TABLE NUTRIZIONALI");
    db_->createTable("NUTRIZIONALI", {{"Id", qz::db::Type::Int, 0, true}, {"D1", qz::db::Type::Text, 200}});
    db_->execute("INSERT INTO NUTRIZIONALI VALUES (7, 'GRASSI 3'), (8, ?)", {QString(120, 'X')});
    const auto prima = tutto("SELECT * FROM PLU_001") + tutto("SELECT * FROM NUTRIZIONALI_001");
    domande_.answer(1);
    EXPECT_EQ(qz::MENU_AGGIORNA_VECCHIO_FORMATO(nullptr), DopoMenuDb::Niente);
    ASSERT_EQ(domande_.asked.size(), 2);
    EXPECT_TRUE(domande_.asked[1].startsWith("AGGIORNAMENTO NON ESEGUITO!\n"));
    EXPECT_TRUE(domande_.asked[1].contains("Tabella NUTRIZIONALI, riga Id = 8")) << domande_.asked[1].toStdString();
    EXPECT_EQ(tutto("SELECT * FROM PLU_001") + tutto("SELECT * FROM NUTRIZIONALI_001"), prima);
}

// Rows another program wrote past a field's rule make the compacted copy
// fail its check: the user reads why in Italian and the file stays as it was.
TEST_F(DbMenu, VerifyOfADatabaseWithRefusedRowsSaysWhyInItalian)
{
    db_->execute("PRAGMA ignore_check_constraints = 1");
    db_->execute("UPDATE OP SET FlgMaster = 'X'");
    db_->execute("PRAGMA ignore_check_constraints = 0");
    const auto prima = tutto("SELECT * FROM OP ORDER BY IdOp");
    EXPECT_EQ(qz::MENU_VERIFICA_DATABASE(nullptr), DopoMenuDb::Niente);
    ASSERT_EQ(domande_.asked.size(), 1);
    const QString m = domande_.asked[0];
    EXPECT_TRUE(m.startsWith("VERIFICA NON ESEGUITA: IMPOSSIBILE COMPATTARE L'ARCHIVIO " + path_ + "!\n"))
        << m.toStdString();
    EXPECT_TRUE(m.contains("record non validi (un valore non ammesso nella tabella OP)")) << m.toStdString();
    EXPECT_FALSE(m.contains("constraint", Qt::CaseInsensitive)) << m.toStdString();
    EXPECT_EQ(tutto("SELECT * FROM OP ORDER BY IdOp"), prima);
    ASSERT_TRUE(qz::Archivio.DB);
}

// Another program writing the file: no compaction that would lose its
// change, no check on a file that was not compacted, and the database is
// open on the same file afterwards.
TEST_F(DbMenu, VerifyUnderAnotherProgramsLockRunsNoCheck)
{
    db_->execute("BEGIN IMMEDIATE");
    db_->execute("UPDATE BANCHI SET Descrizione = 'ALTRO PROGRAMMA' WHERE IdBanco = 3");
    bool finestra = false;
    QTimer spia;
    spia.setInterval(0);
    QObject::connect(&spia, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<qz::FrmCHECKDB*>(QApplication::activeModalWidget())) {
            finestra = true;
            w->setPausaRiga(0);
            if (w->finito())
                w->bottoneChiudi()->click();
        }
    });
    spia.start();
    EXPECT_EQ(qz::MENU_VERIFICA_DATABASE(nullptr), DopoMenuDb::Niente);
    spia.stop();
    db_->execute("COMMIT");

    EXPECT_FALSE(finestra);
    ASSERT_EQ(domande_.asked.size(), 1);
    EXPECT_TRUE(domande_.asked[0].startsWith("VERIFICA NON ESEGUITA: IMPOSSIBILE COMPATTARE L'ARCHIVIO " + path_ +
                                             "!\n"))
        << domande_.asked[0].toStdString();
    EXPECT_TRUE(domande_.asked[0].contains("bloccato da un altro utente")) << domande_.asked[0].toStdString();
    ASSERT_TRUE(qz::Archivio.DB);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, path_);
    qz::Archivio.DB->execute("INSERT INTO PLU_001 (Cod, Descrizione1) VALUES (5, 'DOPO')");
    auto d = qz::db::Database::open(path_);
    EXPECT_EQ(d->scalar("SELECT Descrizione FROM BANCHI WHERE IdBanco = 3").toString(), "ALTRO PROGRAMMA");
    EXPECT_EQ(d->scalar("SELECT Descrizione1 FROM PLU_001 WHERE Cod = 5").toString(), "DOPO");
}

} // namespace
