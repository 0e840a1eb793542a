// Pictures stored in the database come back as the very bytes of their files.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRandomGenerator>

#include "database.h"
#include "db.h"
#include "state.h"
#include "testsupport.h"

using namespace qz;

namespace {

class Pictures : public ::testing::Test {
protected:
    qztest::ProgramFolder pf;

    void SetUp() override
    {
        // The open database, StatoProgramma and Setting are globals that outlast a test, so each
        // test starts from closed and cleared ones. BANCO = 1 makes IMGART_001 the article picture
        // table.
        CHIUDE_DB();
        StatoProgramma = {};
        StatoProgramma.BANCO = 1;
        Setting = {};
        pf.write("ORBCFG.INI", "PASSWORD_OP99=tec99\r\nPASSWORD_OP1=Adm1\r\n");
        qztest::ScriptedDomande ask;
        // The answer is queued before CREADB runs, because that call asks where the new database
        // goes.
        ask.answerFile(pf.file("QZ.MDB"));
        CREADB();
        APRE_DB();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a database
        // that did not open.
        ASSERT_TRUE(Archivio.DB);
    }
    void TearDown() override { CHIUDE_DB(); }

    int rowsOf(const QString& table) const
    {
        // A second connection does the counting, so it sees what has reached the database and not
        // the state of Archivio's cursors. The table name is joined into the SQL as it stands.
        return db::Database::open(StatoProgramma.ATTUALEDB)->scalar("SELECT COUNT(*) FROM " + table).toInt();
    }
};

QByteArray noise(int size, quint32 seed)
{
    // The same size and seed give the same bytes, so a test can build the expected content again
    // instead of keeping it.
    QRandomGenerator g(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(g.bounded(256));
    // Zero bytes inside and at the very end catch code that stops at a zero or trims the tail.
    if (size > 10)
        b[3] = b[size - 1] = 0;
    return b;
}

} // namespace

TEST_F(Pictures, RoundTripIsByteExact)
{
    struct Case {
        int16_t cod;
        int size;
        bool bilancia;
    };
    // Codes 1 to 3 occur in both tables with the same sizes, so the counts at the end, 4 and 3,
    // also prove that neither table takes the other's rows.
    const Case cases[] = {
        {1, 0, false},   {2, 250, false},  {3, 1 << 20, false}, {110, 101, false},
        {1, 0, true},    {2, 250, true},   {3, 1 << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cod << (c.bilancia ? " IMGBIL " : " IMGART ") << c.size);
        const QByteArray content = noise(c.size, quint32(c.size + c.cod));
        pf.write("in.bmp", content);
        SALVA_IMMAGINE_DB(c.cod, pf.file("in.bmp"), c.bilancia);
        // The output file already has text in it. For the cases of size 0 it must end up present
        // but empty, so old bytes left behind would show.
        pf.write("out.bmp", "old contents to be replaced");
        ASSERT_TRUE(ESTRAI_IMMAGINE_DB(c.cod, pf.file("out.bmp"), c.bilancia));
        ASSERT_TRUE(QFileInfo::exists(pf.file("out.bmp")));
        EXPECT_EQ(pf.read("out.bmp"), content);
    }
    EXPECT_EQ(rowsOf("IMGART_001"), 4);
    EXPECT_EQ(rowsOf("IMGBIL"), 3);
}

TEST_F(Pictures, StoringTwiceKeepsOneRowWithTheSecondFile)
{
    for (bool bilancia : {false, true}) {
        const QString table = bilancia ? "IMGBIL" : "IMGART_001";
        pf.write("a.png", "first");
        SALVA_IMMAGINE_DB(7, pf.file("a.png"), bilancia);
        // The second file is longer than the first, 5000 bytes against 5, so a picture kept at its
        // old length would fail the comparison.
        pf.write("a.png", noise(5000, 9));
        SALVA_IMMAGINE_DB(7, pf.file("a.png"), bilancia);
        EXPECT_EQ(rowsOf(table), 1);
        ASSERT_TRUE(ESTRAI_IMMAGINE_DB(7, pf.file("b.png"), bilancia));
        EXPECT_EQ(pf.read("b.png"), noise(5000, 9));

        // A path that does not exist changes nothing, also over an existing row.
        SALVA_IMMAGINE_DB(7, pf.file("manca.png"), bilancia);
        // Code 8 has no row yet. If a missing file were stored as an empty picture, the count
        // would become 2.
        SALVA_IMMAGINE_DB(8, pf.file("manca.png"), bilancia);
        EXPECT_EQ(rowsOf(table), 1);
        ASSERT_TRUE(ESTRAI_IMMAGINE_DB(7, pf.file("b.png"), bilancia));
        EXPECT_EQ(pf.read("b.png"), noise(5000, 9));
    }
    // A new IMGBIL row has its four numbers at 0; an IMGART row has only Cod and Img.
    auto d = db::Database::open(StatoProgramma.ATTUALEDB);
    const auto r = d->select("SELECT Pagina, Numero, Secondi, FlgAbilita FROM IMGBIL WHERE Cod = 7");
    ASSERT_EQ(r.size(), 1);
    for (const QVariant& v : r[0]) {
        // A null also converts to 0, so the null check is needed beside the value check.
        EXPECT_FALSE(v.isNull());
        EXPECT_EQ(v.toInt(), 0);
    }
}

TEST_F(Pictures, ExtractingAMissingRowRemovesTheFile)
{
    pf.write("out.bin", "stale");
    EXPECT_FALSE(ESTRAI_IMMAGINE_DB(42, pf.file("out.bin"), false));
    EXPECT_FALSE(QFileInfo::exists(pf.file("out.bin")));
    // The file is already gone here, so this also covers a missing row with nothing to remove.
    EXPECT_FALSE(ESTRAI_IMMAGINE_DB(42, pf.file("out.bin"), true));
    EXPECT_FALSE(QFileInfo::exists(pf.file("out.bin")));
}

TEST_F(Pictures, DeletingRows)
{
    pf.write("p.bmp", "BMxx");
    SALVA_IMMAGINE_DB(5, pf.file("p.bmp"), false);
    SALVA_IMMAGINE_DB(6, pf.file("p.bmp"), false);
    SALVA_IMMAGINE_DB(5, pf.file("p.bmp"), true);
    // Code 5 is in both tables and the flag picks one: IMGART_001 keeps code 6 and IMGBIL keeps
    // its 5.
    CANCELLA_IMMAGINE_DB(5, false);
    CANCELLA_IMMAGINE_DB(99, false);  // no such row: nothing happens
    EXPECT_EQ(rowsOf("IMGART_001"), 1);
    EXPECT_EQ(rowsOf("IMGBIL"), 1);
    EXPECT_FALSE(ESTRAI_IMMAGINE_DB(5, pf.file("x"), false));
    EXPECT_TRUE(ESTRAI_IMMAGINE_DB(6, pf.file("x"), false));
    CANCELLA_IMMAGINE_DB(5, true);
    EXPECT_EQ(rowsOf("IMGBIL"), 0);
}

TEST_F(Pictures, TheCurrentCounterChoosesTheTable)
{
    // Creating the tables does not make counter 7 current; BANCO does that, and its number is
    // padded to three digits, 7 giving IMGART_007.
    CREA_TABELLE_BANCO(7);
    StatoProgramma.BANCO = 7;
    pf.write("p.bmp", "sette");
    SALVA_IMMAGINE_DB(1, pf.file("p.bmp"), false);
    EXPECT_EQ(rowsOf("IMGART_007"), 1);
    EXPECT_EQ(rowsOf("IMGART_001"), 0);
    // Code 1 exists for counter 7 alone, so asking as counter 1 must find nothing.
    StatoProgramma.BANCO = 1;
    EXPECT_FALSE(ESTRAI_IMMAGINE_DB(1, pf.file("q.bmp"), false));
    StatoProgramma.BANCO = 7;
    EXPECT_TRUE(ESTRAI_IMMAGINE_DB(1, pf.file("q.bmp"), false));
    EXPECT_EQ(pf.read("q.bmp"), "sette");

    // A counter without a picture table: the caller hears of it and nothing is written.
    StatoProgramma.BANCO = 8;
    EXPECT_THROW(SALVA_IMMAGINE_DB(1, pf.file("p.bmp"), false), db::Error);
    EXPECT_THROW(CANCELLA_IMMAGINE_DB(1, false), db::Error);
    StatoProgramma.BANCO = 0;
    EXPECT_THROW(SALVA_IMMAGINE_DB(1, pf.file("p.bmp"), false), db::Error);
}
