// The start-up sequence on real program folders, settings files and databases.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>

#include "database.h"
#include "db.h"
#include "ini.h"
#include "paths.h"
#include "startup.h"
#include "state.h"
#include "testsupport.h"

namespace {

// A settings file holding just the secrets. The values stay recognisable: a test searches the log
// for Tecnico1 and 4321, and operator passwords are later entered in lower case, admin1 for
// Admin1.
const QByteArray kSegreti = "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\n"
                            "PASSWORD_OP1_CLIENTE=Cliente1\r\nCODICE_SETTING=4321\r\nPASSWORD_FTP=Ftp.Pw\r\n";

// Gives each test its own program folder, scripted answers and an end-of-program hook that just
// counts. The start works on global state, so a restart is simulated by closing the database and
// calling AVVIO_PROGRAMMA again in the same process. dom keeps its record over such restarts, and
// a fileRequests size still at 1 therefore means that no further file was asked for.
class Avvio : public ::testing::Test {
protected:
    void SetUp() override { qz::setFineProgramma([this] { ++fine; }); }
    void TearDown() override
    {
        qz::CHIUDE_DB();
        // The hook holds this, so it is withdrawn before the fixture is destroyed.
        qz::setFineProgramma({});
    }
    // Returns the settings lines in file order. A file that ends in CRLF leaves an empty last
    // piece after the split, which is dropped; empty lines elsewhere stay and would fail a
    // comparison of the whole list.
    QStringList righeIni() const
    {
        const QString t = QString::fromLatin1(pf.read("ORBCFG.INI"));
        QStringList r = t.split(QStringLiteral("\r\n"));
        if (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
        return r;
    }
    // A first start whose database is named in the save dialog.
    bool primoAvvio(const QString& nome = QStringLiteral("ARCHIVIO.MDB"))
    {
        dom.answerFile(pf.file(nome));
        return qz::AVVIO_PROGRAMMA();
    }
    // Restarts with the settings as they are (the database is closed first).
    bool riavvio()
    {
        qz::CHIUDE_DB();
        return qz::AVVIO_PROGRAMMA();
    }

    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    int fine = 0;
};

TEST_F(Avvio, FirstStartWritesTheDefaultsInOrderAndCreatesTheDatabase)
{
    ASSERT_TRUE(primoAvvio());

    const QString db = pf.file("ARCHIVIO.MDB");
    // List equality checks content, count and order together, so a default written twice or in
    // another place fails too.
    EXPECT_EQ(righeIni(), QStringList({"ATTUALEDB=" + db, "NUM_RICETTE=500", "FLG_OBBLIGA_SAVE=0", "NUM_CLIENTE=0",
                                       "NOME_PUBBLICITA=ANI101.BIN", "FLG_DISABLE_CHECKIP=0", "ATTUALEBIL=1",
                                       "BANCO=1"}));
    EXPECT_TRUE(QFileInfo(pf.file("IMMAGINI")).isDir());
    EXPECT_TRUE(QFileInfo(pf.file("LIBRERIA")).isDir());
    EXPECT_TRUE(QFileInfo(db).isFile());
    ASSERT_EQ(dom.fileRequests.size(), 1);
    EXPECT_TRUE(dom.fileRequests[0].save);

    EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, db);
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
    EXPECT_EQ(qz::Setting.NUM_RICETTE, 500);
    EXPECT_FALSE(qz::Setting.FLG_OBBLIGA_SAVE);
    EXPECT_FALSE(qz::Setting.FLG_DISABLE_CHECKIP);
    EXPECT_EQ(qz::Setting.NUM_CLIENTE, 0);
    EXPECT_EQ(qz::Setting.NOME_PUBBLICITA, "ANI101.BIN");
    EXPECT_EQ(qz::Colori.Colore11, 1704964);
    EXPECT_EQ(qz::Colori.Colore12, 2827052);
    EXPECT_EQ(QDir::current().absolutePath(), QDir(pf.path()).absolutePath());
    EXPECT_TRUE(qz::Archivio.OP != nullptr);
    EXPECT_TRUE(pf.read("LOG_OPERAZIONI.TXT").startsWith("* START *\r\n"));

    // A second start finds everything in place: no question, the same file.
    const QStringList prima = righeIni();
    ASSERT_TRUE(riavvio());
    EXPECT_EQ(dom.fileRequests.size(), 1);
    EXPECT_EQ(righeIni(), prima);
}

TEST_F(Avvio, NoDatabaseChosenEndsTheStart)
{
    EXPECT_FALSE(qz::AVVIO_PROGRAMMA());   // the save dialog is cancelled
    EXPECT_TRUE(qz::StatoProgramma.ATTUALEDB.isEmpty());
    EXPECT_EQ(qz::Archivio.OP, nullptr);
    EXPECT_EQ(dom.fileRequests.size(), 1);
}

TEST_F(Avvio, ResetMarkerDeletesDatabaseAndSettingsAndKeepsTheSecrets)
{
    pf.write("ORBCFG.INI", kSegreti);
    ASSERT_TRUE(primoAvvio("VECCHIO.MDB"));
    qz::CHIUDE_DB();
    ASSERT_TRUE(QFileInfo(pf.file("VECCHIO.MDB")).isFile());
    // 2000 is a value the start accepts, so finding 500 afterwards shows that the old settings
    // were thrown away and not just corrected.
    qz::SCRIVI_INI("NUM_RICETTE", "2000");
    // The marker is empty: its presence alone starts the reset.
    pf.write("INDEX.INI", "");

    dom.answerFile(pf.file("NUOVO.MDB"));   // Generico.MDB is missing: a new one is asked for
    ASSERT_TRUE(qz::AVVIO_PROGRAMMA());

    EXPECT_FALSE(QFileInfo::exists(pf.file("INDEX.INI")));
    EXPECT_FALSE(QFileInfo::exists(pf.file("VECCHIO.MDB")));
    EXPECT_TRUE(QFileInfo(pf.file("NUOVO.MDB")).isFile());
    EXPECT_EQ(qz::Setting.NUM_CLIENTE, 1);
    EXPECT_EQ(qz::Setting.NUM_RICETTE, 500);
    const QStringList r = righeIni();
    EXPECT_TRUE(r.contains("NUM_CLIENTE=1"));
    EXPECT_TRUE(r.contains("NUM_RICETTE=500"));
    // The secrets must outlive the deleted settings file, because the operators of the new
    // database get their passwords from them.
    for (const char* s : {"PASSWORD_OP99=Tecnico1", "PASSWORD_OP1=Admin1", "PASSWORD_OP1_CLIENTE=Cliente1",
                          "CODICE_SETTING=4321", "PASSWORD_FTP=Ftp.Pw"})
        EXPECT_TRUE(r.contains(QLatin1String(s))) << s;
    // The new database was built with the kept secrets: operator 1 has the
    // customer's password since NUM_CLIENTE is 1 after a reset.
    EXPECT_TRUE(qz::VERIFICA_OPERATORE("cliente1", false));
    EXPECT_EQ(qz::Operatore.IdOp, 1);
    // The secrets never reach the operations log.
    EXPECT_FALSE(pf.read("LOG_OPERAZIONI.TXT").contains("Tecnico1"));
    EXPECT_FALSE(pf.read("LOG_OPERAZIONI.TXT").contains("4321"));
}

TEST_F(Avvio, ResetKeepsAFileThatIsNotADatabase)
{
    // ATTUALEDB points at a plain text file. The reset must not delete it as it does a database,
    // yet it still finishes: the marker goes and NUM_CLIENTE becomes 1.
    pf.write("NOTE.TXT", "appunti del negozio");
    pf.write("ORBCFG.INI", "ATTUALEDB=" + pf.file("NOTE.TXT").toUtf8() + "\r\n");
    pf.write("INDEX.INI", "");
    dom.answerFile(pf.file("NUOVO.MDB"));
    ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
    EXPECT_EQ(pf.read("NOTE.TXT"), "appunti del negozio");
    EXPECT_FALSE(QFileInfo::exists(pf.file("INDEX.INI")));
    EXPECT_TRUE(righeIni().contains("NUM_CLIENTE=1"));
}

TEST_F(Avvio, AMarkerThatCannotBeDeletedStopsTheReset)
{
    ASSERT_TRUE(primoAvvio());
    qz::CHIUDE_DB();
    // A folder named like the marker cannot be removed as a file.
    ASSERT_TRUE(QDir(pf.path()).mkdir("INDEX.INI"));
    QList<QPair<QString, QString>> segreti;
    // Called directly, without the rest of the start. The marker has to go before the data: if it
    // outlasted a reset, the next start would find it and wipe the new database as well. Failing
    // here therefore returns false with database and settings still in place.
    EXPECT_FALSE(qz::RESET_DA_MARCATORE(&segreti));
    EXPECT_TRUE(QFileInfo(pf.file("ARCHIVIO.MDB")).isFile());
    EXPECT_TRUE(QFileInfo(pf.file("ORBCFG.INI")).isFile());
}

struct CasoChiave {
    const char* chiave;
    const char* valore;       // written before the start
    const char* nelFile;      // what the file holds afterwards
    int atteso;               // the value taken (a flag as 0/1)
};

// Avvio already derives from Test, so only WithParamInterface is added; TestWithParam would bring
// in a second Test base and make the class ambiguous.
class ValidazioneChiavi : public Avvio, public ::testing::WithParamInterface<CasoChiave> {};

int valorePreso(const QString& chiave)
{
    if (chiave == "NUM_RICETTE") return qz::Setting.NUM_RICETTE;
    if (chiave == "FLG_OBBLIGA_SAVE") return qz::Setting.FLG_OBBLIGA_SAVE ? 1 : 0;
    if (chiave == "FLG_DISABLE_CHECKIP") return qz::Setting.FLG_DISABLE_CHECKIP ? 1 : 0;
    if (chiave == "NUM_CLIENTE") return qz::Setting.NUM_CLIENTE;
    if (chiave == "ATTUALEBIL") return qz::StatoProgramma.ATTUALEBIL;
    if (chiave == "BANCO") return qz::StatoProgramma.BANCO;
    // No table row expects -1, so a mistyped key fails the test instead of passing by chance.
    return -1;
}

TEST_P(ValidazioneChiavi, ValueIsTakenAndRewrittenOrKept)
{
    const CasoChiave c = GetParam();
    // The first start makes a valid settings file and database; the value under test then replaces
    // one default before the restart.
    ASSERT_TRUE(primoAvvio());
    // Counter 2 must have its tables, or the database would not open.
    if (QByteArray(c.chiave) == "BANCO")
        qz::CREA_TABELLE_BANCO(2);
    ASSERT_TRUE(qz::SCRIVI_INI(c.chiave, c.valore));
    ASSERT_TRUE(riavvio());
    EXPECT_EQ(valorePreso(c.chiave), c.atteso);
    EXPECT_TRUE(righeIni().contains(QString(c.chiave) + "=" + c.nelFile)) << righeIni().join("|").toStdString();
}

// Text that is no number, or an empty value, is replaced in the file by the default. For the
// recipe count and the flags, a number that is not accepted stays in the file while the default is
// used: 1999 and 2000.5 remain written but count as 500, and a flag of 2 counts as 0. ATTUALEBIL
// goes by its leading digits: 7XYZ gives 7 and is kept, BIL3 has none and becomes 1, as do 0 and
// 99999, which is above the 32767 of a signed 16-bit number.
INSTANTIATE_TEST_SUITE_P(
    Tabella, ValidazioneChiavi,
    ::testing::Values(CasoChiave{"NUM_RICETTE", "2000", "2000", 2000},
                      CasoChiave{"NUM_RICETTE", "2000.5", "2000.5", 500},
                      CasoChiave{"NUM_RICETTE", "1999", "1999", 500},
                      CasoChiave{"NUM_RICETTE", "500", "500", 500},
                      CasoChiave{"NUM_RICETTE", "3000", "3000", 500},
                      CasoChiave{"NUM_RICETTE", "MOLTE", "500", 500},
                      CasoChiave{"NUM_RICETTE", "", "500", 500},
                      CasoChiave{"FLG_OBBLIGA_SAVE", "1", "1", 1},
                      CasoChiave{"FLG_OBBLIGA_SAVE", "0", "0", 0},
                      CasoChiave{"FLG_OBBLIGA_SAVE", "2", "2", 0},
                      CasoChiave{"FLG_OBBLIGA_SAVE", "SI", "0", 0},
                      CasoChiave{"FLG_OBBLIGA_SAVE", "", "0", 0},
                      CasoChiave{"FLG_DISABLE_CHECKIP", "1", "1", 1},
                      CasoChiave{"FLG_DISABLE_CHECKIP", "2", "2", 0},
                      CasoChiave{"FLG_DISABLE_CHECKIP", "NO", "0", 0},
                      CasoChiave{"FLG_DISABLE_CHECKIP", "", "0", 0},
                      CasoChiave{"NUM_CLIENTE", "1", "1", 1},
                      CasoChiave{"NUM_CLIENTE", "X", "0", 0},
                      CasoChiave{"NUM_CLIENTE", "", "0", 0},
                      CasoChiave{"ATTUALEBIL", "0", "1", 1},
                      CasoChiave{"ATTUALEBIL", "", "1", 1},
                      CasoChiave{"ATTUALEBIL", "BIL3", "1", 1},
                      CasoChiave{"ATTUALEBIL", "3", "3", 3},
                      CasoChiave{"ATTUALEBIL", "7XYZ", "7XYZ", 7},
                      CasoChiave{"ATTUALEBIL", "99999", "1", 1},
                      CasoChiave{"BANCO", "", "1", 1},
                      CasoChiave{"BANCO", "2", "2", 2},
                      CasoChiave{"BANCO", "ZERO", "1", 1}));

TEST_F(Avvio, EmptyAdvertisingNameIsRewritten)
{
    ASSERT_TRUE(primoAvvio());
    qz::SCRIVI_INI("NOME_PUBBLICITA", "");
    ASSERT_TRUE(riavvio());
    EXPECT_EQ(qz::Setting.NOME_PUBBLICITA, "ANI101.BIN");
    EXPECT_TRUE(righeIni().contains("NOME_PUBBLICITA=ANI101.BIN"));
    // A name in lower case is kept in memory in capitals.
    qz::SCRIVI_INI("NOME_PUBBLICITA", "ani205.bin");
    ASSERT_TRUE(riavvio());
    EXPECT_EQ(qz::Setting.NOME_PUBBLICITA, "ANI205.BIN");
}

TEST_F(Avvio, ApostrophesInTheDatabasePathAreLookedForAsBlanks)
{
    ASSERT_TRUE(primoAvvio("IL NEGOZIO.MDB"));
    // The settings name IL'NEGOZIO while the file is IL NEGOZIO. The start looks for the path with
    // blanks in place of apostrophes and keeps that form in ATTUALEDB; the line in the settings
    // file is left with its apostrophe.
    qz::SCRIVI_INI("ATTUALEDB", pf.file("IL'NEGOZIO.MDB"));
    ASSERT_TRUE(riavvio());
    EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, pf.file("IL NEGOZIO.MDB"));
    EXPECT_EQ(dom.fileRequests.size(), 1);   // no new database was asked for
    EXPECT_TRUE(righeIni().contains("ATTUALEDB=" + pf.file("IL'NEGOZIO.MDB")));
    EXPECT_TRUE(qz::Archivio.OP != nullptr);
}

// A database that cannot serve is named with its reason before any password
// is asked; "ESCI" ends the start with the files as they were.
TEST_F(Avvio, ADatabaseThatCannotBeOpenedIsNamedAndLeftAsItWas)
{
    pf.write("ORBCFG.INI", kSegreti);
    ASSERT_TRUE(primoAvvio());
    qz::CHIUDE_DB();
    const QString db = pf.file("ARCHIVIO.MDB");
    // Read after closing, so these bytes are the complete, sound file from which the damaged
    // variants are made.
    const QByteArray sano = pf.read("ARCHIVIO.MDB");

    // motivo is a piece of the reason the box has to contain, compared without regard to case;
    // banco is the counter written to the settings for that round.
    struct Caso {
        const char* nome;
        QByteArray contenuto;
        const char* motivo;
        const char* banco;
    };
    // The sound file changed by the engine or by hand, as its bytes.
    auto variante = [&](const std::function<void(const QString&)>& cambia) {
        // Each call starts from the sound bytes, so the change made for one variant does not reach
        // the next.
        pf.write("VARIANTE.MDB", sano);
        cambia(pf.file("VARIANTE.MDB"));
        return pf.read("VARIANTE.MDB");
    };
    const QByteArray pagineRovinate = variante([](const QString& f) {
        qint64 pagina = 0;
        qint64 dimensione = 0;
        {
            // The inner block closes this connection before the file is written directly, past the
            // engine.
            auto d = qz::db::Database::open(f);
            pagina = d->scalar("SELECT rootpage FROM sqlite_master WHERE name = 'PLU_001'").toLongLong();
            dimensione = d->scalar("PRAGMA page_size").toLongLong();
        }
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1: with 4096-byte pages, a root page 3 would start at byte
        // 8192.
        ASSERT_TRUE(file.seek((pagina - 1) * dimensione));
        // A b-tree page begins with its header. Overwriting that ruins PLU_001 while the file
        // header on page 1 stays valid, so the file still looks like a database until its pages
        // are checked.
        file.write(QByteArray(64, '\x5a'));
    });
    const QByteArray senzaFlgMaster = variante([](const QString& f) {
        qz::db::Database::open(f)->execute("ALTER TABLE OP DROP COLUMN FlgMaster");
    });
    const Caso casi[] = {
        {"troncato", sano.left(sano.size() / 2), "", "1"},
        // The reason in Italian first, the engine's own words after it.
        {"pagine rovinate", pagineRovinate,
         "L'archivio e' danneggiato: il controllo del database ha trovato pagine rovinate. Dettagli: ", "1"},
        {"operatori senza FlgMaster", senzaFlgMaster, "Nella tabella OP manca il campo 'FlgMaster'", "1"},
        {"non un database", QByteArray("questo non e' un database").repeated(300), "non e' un archivio", "1"},
        {"bloccato", sano, "bloccat", "1"},
        // A sound file whose opening fails: the counter has no tables in it.
        {"banco assente", sano, "PLU_005", "5"},
    };
    for (const Caso& c : casi) {
        // Each round sets file and counter anew, so nothing is carried over from the case before.
        pf.write("ARCHIVIO.MDB", c.contenuto);
        ASSERT_TRUE(qz::SCRIVI_INI("BANCO", c.banco));
        std::unique_ptr<qz::db::Database> altro;
        if (QByteArray(c.nome) == "bloccato") {
            // A second connection holds an exclusive transaction with an uncommitted change, so
            // the start finds the file in use. Destroying altro rolls the change back; that has to
            // happen before the bytes are compared below.
            altro = qz::db::Database::open(db);
            altro->execute("BEGIN EXCLUSIVE");
            altro->execute("UPDATE BANCHI SET Descrizione = Descrizione");
        }
        // Taken after BANCO is written, so the comparison below covers what the start itself does.
        const QByteArray ini = pf.read("ORBCFG.INI");
        dom.asked.clear();
        dom.answer(3);   // ESCI
        EXPECT_FALSE(qz::AVVIO_PROGRAMMA()) << c.nome;
        altro.reset();
        ASSERT_EQ(dom.asked.size(), 1) << c.nome;
        EXPECT_TRUE(dom.asked[0].startsWith("IMPOSSIBILE APRIRE L'ARCHIVIO " + db + "!")) << c.nome;
        EXPECT_TRUE(dom.asked[0].contains(c.motivo, Qt::CaseInsensitive)) << dom.asked[0].toStdString();
        if (QByteArray(c.nome) == "pagine rovinate") {
            // This also fails when btreeInitPage is absent, as indexOf then gives -1.
            EXPECT_GT(dom.asked[0].indexOf("btreeInitPage"), dom.asked[0].indexOf("Dettagli: "))
                << dom.asked[0].toStdString();
        }
        EXPECT_EQ(qz::Archivio.OP, nullptr) << c.nome;
        EXPECT_EQ(qz::Archivio.DB, nullptr) << c.nome;   // the file is released
        EXPECT_EQ(pf.read("ARCHIVIO.MDB"), c.contenuto) << c.nome;
        EXPECT_EQ(pf.read("ORBCFG.INI"), ini) << c.nome;
        EXPECT_EQ(dom.fileRequests.size(), 1) << c.nome;
    }
}

TEST_F(Avvio, AnotherOrANewDatabaseIsOfferedInPlaceOfOneThatCannotBeOpened)
{
    pf.write("ORBCFG.INI", kSegreti);
    ASSERT_TRUE(primoAvvio("ALTRO.MDB"));
    qz::CHIUDE_DB();
    const QByteArray rotto = "questo non e' un database";
    pf.write("ROTTO.MDB", rotto);
    qz::SCRIVI_INI("ATTUALEDB", pf.file("ROTTO.MDB"));

    // Another database: the start goes on with it.
    dom.answer(1);
    // The answer to the box picks the way, 1 for another file and 2 for a new one; the path comes
    // from the file dialog that follows.
    dom.answerFile(pf.file("ALTRO.MDB"));
    ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
    EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, pf.file("ALTRO.MDB"));
    EXPECT_TRUE(righeIni().contains("ATTUALEDB=" + pf.file("ALTRO.MDB")));
    // ALTRO.MDB was created with the secrets in force and NUM_CLIENTE at 0, so operator 1 has
    // PASSWORD_OP1 and not the customer's password.
    EXPECT_TRUE(qz::VERIFICA_OPERATORE("admin1", false));

    // A new database, as at the first start.
    qz::CHIUDE_DB();
    qz::SCRIVI_INI("ATTUALEDB", pf.file("ROTTO.MDB"));
    dom.answer(2);
    dom.answerFile(pf.file("NUOVO.MDB"));
    ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
    EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, pf.file("NUOVO.MDB"));
    EXPECT_TRUE(qz::VERIFICA_OPERATORE("admin1", false));
    EXPECT_EQ(pf.read("ROTTO.MDB"), rotto);

    // A database that fails only when opened (counter 5 has no tables in
    // either file): each is named in turn, then the new one serves.
    qz::CHIUDE_DB();
    qz::SCRIVI_INI("ATTUALEDB", pf.file("NUOVO.MDB"));
    qz::SCRIVI_INI("BANCO", "5");
    dom.asked.clear();
    // The queued answers follow the boxes in order: NUOVO.MDB cannot be opened, ALTRO.MDB is
    // chosen and refused, the box for NUOVO.MDB returns, and 2 asks for a new file, TERZO.MDB. The
    // first box thus appears twice and the refusal once.
    dom.answer(1);
    dom.answerFile(pf.file("ALTRO.MDB"));
    dom.answer(1);   // the refusal of ALTRO.MDB
    dom.answer(2);
    dom.answerFile(pf.file("TERZO.MDB"));
    ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
    const QStringList impossibili = dom.asked.filter("IMPOSSIBILE APRIRE");
    ASSERT_EQ(impossibili.size(), 2) << dom.asked.join("|").toStdString();
    for (const QString& m : impossibili)
        EXPECT_TRUE(m.startsWith("IMPOSSIBILE APRIRE L'ARCHIVIO " + pf.file("NUOVO.MDB") + "!")) << m.toStdString();
    // The chosen file that cannot be opened is refused by name; the settings never named it.
    const QStringList rifiutati = dom.asked.filter("IMPOSSIBILE USARE");
    ASSERT_EQ(rifiutati.size(), 1) << dom.asked.join("|").toStdString();
    EXPECT_TRUE(rifiutati[0].startsWith("IMPOSSIBILE USARE L'ARCHIVIO " + pf.file("ALTRO.MDB") + "!"));
    EXPECT_TRUE(rifiutati[0].contains("PLU_005")) << rifiutati[0].toStdString();
    EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, pf.file("TERZO.MDB"));
    // Counter 5 is given up together with the old file: the new database is used with counter 1,
    // in the state and in the settings.
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
    EXPECT_TRUE(righeIni().contains("BANCO=1"));
    EXPECT_TRUE(qz::VERIFICA_OPERATORE("admin1", false));
}

// A settings file that does not read whole stops the start before anything
// is written: no reset, no defaults, no database.
TEST_F(Avvio, ASettingsFileThatDoesNotReadWholeStopsTheStart)
{
    // The marker is there to show that the settings are checked before the reset: it must still
    // exist after the refused start.
    pf.write("INDEX.INI", "");
    // A secret that lost its "=": the box names the line and the key only.
    const QByteArray danno = "PASSWORD_FTPSegreto.9\r\n";
    // The damaged line is put in front, hence riga 1. Its key can still be told because the line
    // begins with the name PASSWORD_FTP.
    pf.write("ORBCFG.INI", danno + kSegreti);
    EXPECT_FALSE(qz::AVVIO_PROGRAMMA());
    ASSERT_EQ(dom.asked.size(), 1);
    EXPECT_TRUE(dom.asked[0].contains(pf.file("ORBCFG.INI")));
    EXPECT_TRUE(dom.asked[0].contains("riga 1"));
    EXPECT_TRUE(dom.asked[0].contains("(chiave PASSWORD_FTP)"));
    EXPECT_FALSE(dom.asked[0].contains("Segreto")) << dom.asked[0].toStdString();
    EXPECT_EQ(pf.read("ORBCFG.INI"), danno + kSegreti);
    EXPECT_TRUE(QFileInfo::exists(pf.file("INDEX.INI")));
    EXPECT_TRUE(dom.fileRequests.isEmpty());

    QFile::remove(pf.file("ORBCFG.INI"));
    QFile::remove(pf.file("INDEX.INI"));
    // A folder in place of the file exists but cannot be read. It must not pass for a missing
    // settings file, which would lead to a first start with defaults and a new database.
    ASSERT_TRUE(QDir(pf.path()).mkdir("ORBCFG.INI"));
    dom.asked.clear();
    EXPECT_FALSE(qz::AVVIO_PROGRAMMA());
    ASSERT_EQ(dom.asked.size(), 1);
    EXPECT_TRUE(dom.asked[0].contains(pf.file("ORBCFG.INI")));
    EXPECT_TRUE(QFileInfo(pf.file("ORBCFG.INI")).isDir());
    EXPECT_TRUE(dom.fileRequests.isEmpty());
    EXPECT_EQ(QDir(pf.path()).entryList({"*.MDB"}, QDir::Files), QStringList());
}

struct CasoCodice {
    const char* codice;     // CODICE_SETTING, nullptr = not set
    double digitato;
    bool apre;
};

class CodiceSetting : public Avvio, public ::testing::WithParamInterface<CasoCodice> {};

TEST_P(CodiceSetting, MatchesOnlyTheSameNumber)
{
    const CasoCodice c = GetParam();
    // With nullptr the key is not written at all, which is a different case from an empty value.
    if (c.codice)
        qz::SCRIVI_INI("CODICE_SETTING", c.codice);
    EXPECT_EQ(qz::CODICE_SETTING_VALIDO(c.digitato), c.apre);
}

// The stored text has to be a number as a whole, apart from leading zeros and outer blanks, and
// equal the typed one exactly: 1234.5 does not match 1234. An empty, unset or ABC code is not
// taken as 0, though a stored 0 does match 0. 12AB does not count as 12, unlike the 7XYZ accepted
// for ATTUALEBIL.
INSTANTIATE_TEST_SUITE_P(Tabella, CodiceSetting,
                         ::testing::Values(CasoCodice{"1234", 1234, true}, CasoCodice{"01234", 1234, true},
                                           CasoCodice{" 1234 ", 1234, true}, CasoCodice{"1234", 1235, false},
                                           CasoCodice{"1234", 123, false}, CasoCodice{"1234", 12340, false},
                                           CasoCodice{"0", 0, true}, CasoCodice{"", 0, false},
                                           CasoCodice{nullptr, 0, false}, CasoCodice{"ABC", 0, false},
                                           CasoCodice{"12AB", 12, false}, CasoCodice{"1234", 1234.5, false},
                                           CasoCodice{"1234", -1234, false}));

} // namespace

#include <QMessageBox>
#include <QPushButton>

namespace {

TEST(Traduzione, StandardButtonsReadInItalian)
{
    // Has to come before the box is made, since the standard buttons get their texts when they are
    // created.
    ASSERT_TRUE(qz::CARICA_TRADUZIONE_QT());
    EXPECT_TRUE(qz::CARICA_TRADUZIONE_QT());   // once is enough
    QMessageBox box(QMessageBox::Question, "QZ", "Confermi?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The & marks the keyboard shortcut and its place depends on the translation, so it is removed
    // before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("Sì"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "No");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), "Annulla");
}

} // namespace
