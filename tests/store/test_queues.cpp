// The transmit and reception queues keep messages byte for byte; the PLUs'
// changed flag is cleared for the whole counter.
#include <gtest/gtest.h>

#include "database.h"
#include "db.h"
#include "state.h"
#include "testsupport.h"

using namespace qz;

namespace {

// Each test gets a new database with counter 1 current and the shared cursors open, since some
// tests walk Archivio.MESSTX directly.
class Queues : public ::testing::Test {
protected:
    qztest::ProgramFolder pf;

    void SetUp() override
    {
        CHIUDE_DB();
        StatoProgramma = {};
        StatoProgramma.BANCO = 1;
        Setting = {};
        pf.write("ORBCFG.INI", "PASSWORD_OP99=tec99\r\nPASSWORD_OP1=Adm1\r\n");
        qztest::ScriptedDomande ask;
        ask.answerFile(pf.file("QZ.MDB"));
        CREADB();
        APRE_DB();
        ASSERT_TRUE(Archivio.MESSTX);
    }
    void TearDown() override { CHIUDE_DB(); }

    // The rows of a queue read back through a fresh connection, in key order.
    QList<QList<QByteArray>> rows(const QString& table) const
    {
        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        QList<QList<QByteArray>> out;
        // MESSRX has the answer as a second text, so its inner lists hold two entries, message
        // then answer, and those of MESSTX hold one.
        const QString cols = table == "MESSRX" ? "Testo, Risposta" : "Testo";
        for (const QVariantList& r : d->select("SELECT " + cols + " FROM " + table + " ORDER BY Idmess")) {
            QList<QByteArray> row;
            for (const QVariant& v : r)
                row << queueBytes(v.toString());
            out << row;
        }
        return out;
    }
};

QByteArray bytes(std::initializer_list<int> codes)
{
    // The codes come as ints so that zeros and values above 127 can be written plainly; char(c)
    // keeps the low byte.
    QByteArray b;
    for (int c : codes)
        b.append(char(c));
    return b;
}

QByteArray range(int from, int to)
{
    // Both ends are included: range(0, 249) is 250 bytes long, just the most a queue text holds.
    QByteArray b;
    for (int c = from; c <= to; ++c)
        b.append(char(c));
    return b;
}

} // namespace

TEST_F(Queues, MessagesComeBackByteForByte)
{
    // The third and fourth cases together hold all 256 byte values, including 128 to 159, where
    // text encodings disagree. The empty message must still produce a row, or the row counts below
    // would differ.
    const QByteArray cases[] = {
        bytes({0, 3, 5, 13, 10, 31}),
        QByteArray("\x02P0001W", 7) + bytes({0, 0}) + "MELE GOLDEN" + bytes({0, 13, 10}),
        range(0, 249),
        range(250, 255) + bytes({0}) + range(128, 160),
        QByteArray(),
        QByteArray(250, 'x'),
    };
    for (const QByteArray& m : cases)
        ACCODA_MESSTX(m);
    // The answer is one byte longer than the message. For the two messages of 250 bytes it reaches
    // 251 and loses its final zero; for the others the zero must survive at the end of the text.
    for (const QByteArray& m : cases)
        ACCODA_MESSRX(m, m + bytes({0}));

    const auto tx = rows("MESSTX");
    const auto rx = rows("MESSRX");
    ASSERT_EQ(tx.size(), int(std::size(cases)));
    ASSERT_EQ(rx.size(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(tx[i][0], cases[i]) << i;
        EXPECT_EQ(rx[i][0], cases[i]) << i;
        EXPECT_EQ(rx[i][1], (cases[i] + bytes({0})).left(250)) << i;
    }

    // The shared cursor walks them in the order they were appended.
    int i = 0;
    // This cursor was opened before the messages were added, so the walk also shows that appended
    // rows reach it.
    for (Archivio.MESSTX->moveFirst(); !Archivio.MESSTX->eof(); Archivio.MESSTX->moveNext(), ++i)
        EXPECT_EQ(queueBytes(Archivio.MESSTX->text("Testo")), cases[i]) << i;
    EXPECT_EQ(i, int(std::size(cases)));
}

TEST_F(Queues, LongTextsAreCutTo250)
{
    struct Case {
        int length;
        int stored;
    };
    for (const Case& c : {Case{251, 250}, Case{250, 250}, Case{249, 249}, Case{1000, 250}, Case{0, 0}}) {
        // Emptied in each round, so that the row counts below are exactly 1 and 2.
        SVUOTA_MESSAGGI();
        // Four runs of 256 give 1024 bytes, enough for the longest case. Length 251 holds codes 0
        // to 250, of which 250 is cut.
        QByteArray m = range(0, 255).repeated(4).left(c.length);
        ACCODA_MESSTX(m);
        ACCODA_MESSRX(m, m);
        ACCODA_MESSRX(m, QByteArray());
        const auto tx = rows("MESSTX");
        const auto rx = rows("MESSRX");
        ASSERT_EQ(tx.size(), 1);
        ASSERT_EQ(rx.size(), 2);
        EXPECT_EQ(tx[0][0], m.left(c.stored)) << c.length;
        EXPECT_EQ(rx[0][0], m.left(c.stored)) << c.length;
        EXPECT_EQ(rx[0][1], m.left(c.stored)) << c.length;
        EXPECT_EQ(rx[1][1], QByteArray()) << c.length;
        // An empty answer is an empty text, not a missing one.
        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        // Descending key order puts the last row added first, the one with the empty answer. The
        // byte comparison above could not tell an empty text from a null.
        EXPECT_FALSE(d->scalar("SELECT Risposta FROM MESSRX ORDER BY Idmess DESC").isNull());
    }
}

TEST_F(Queues, EmptyingClearsBothQueuesAndKeysKeepGrowing)
{
    ACCODA_MESSTX("A");
    ACCODA_MESSRX("B", "");
    // Read before emptying, because a key that restarted in an empty table would repeat this one
    // instead of passing it.
    const qint64 lastKey = Archivio.DB->scalar("SELECT MAX(Idmess) FROM MESSTX").toLongLong();
    SVUOTA_MESSAGGI();
    EXPECT_TRUE(rows("MESSTX").isEmpty());
    EXPECT_TRUE(rows("MESSRX").isEmpty());
    ACCODA_MESSTX("C");
    EXPECT_GT(Archivio.DB->scalar("SELECT MAX(Idmess) FROM MESSTX").toLongLong(), lastKey);
}

TEST_F(Queues, EmptyingIsAllOrNothing)
{
    // Both queues need a row: the trigger below fires per deleted row, so an empty MESSRX would be
    // emptied without complaint.
    ACCODA_MESSTX("A");
    ACCODA_MESSRX("B", "C");
    {
        // The reception queue refuses to be emptied.
        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        // The trigger is stored in the database, so it also stops deletes made through Archivio's
        // own connection. ABORT undoes the failing statement but leaves an open transaction open,
        // so SVUOTA_MESSAGGI has to end it itself.
        d->execute("CREATE TRIGGER no_svuota BEFORE DELETE ON MESSRX BEGIN SELECT RAISE(ABORT, 'no'); END");
    }
    EXPECT_THROW(SVUOTA_MESSAGGI(), db::Error);
    EXPECT_EQ(rows("MESSTX"), (QList<QList<QByteArray>>{{"A"}}));
    EXPECT_EQ(rows("MESSRX"), (QList<QList<QByteArray>>{{"B", "C"}}));
    EXPECT_FALSE(Archivio.DB->inTransaction());
}

TEST_F(Queues, WithoutAnOpenDatabaseTheCallerHearsOfIt)
{
    // The queue calls throw when closed, while AZZERA_FLGVARIATO does nothing; callers may depend
    // on that difference.
    CHIUDE_DB();
    EXPECT_THROW(SVUOTA_MESSAGGI(), db::Error);
    EXPECT_THROW(ACCODA_MESSTX("X"), db::Error);
    EXPECT_THROW(ACCODA_MESSRX("X", "Y"), db::Error);
    EXPECT_NO_THROW(AZZERA_FLGVARIATO());
}

TEST_F(Queues, ClearingTheChangedFlags)
{
    // No PLUs: nothing happens.
    AZZERA_FLGVARIATO();
    EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM PLU_001").toInt(), 0);

    // PLUs added by statements after the opening are cleared too; masks stay.
    {
        db::Transaction tx(*Archivio.DB);
        // Flags are 0 for multiples of 3, so 34 of the 50 rows start as changed. Masks are thirty
        // 1s for odd codes and thirty 0s for even ones, so an altered mask shows.
        for (int i = 1; i <= 50; ++i)
            Archivio.DB->execute("INSERT INTO PLU_001 (Cod, FlgVariato, CampiModificati) VALUES (?, ?, ?)",
                                 {i, i % 3 ? 1 : 0, QString(30, i % 2 ? '1' : '0')});
        tx.commit();
    }
    // Another counter's flags are not touched.
    CREA_TABELLE_BANCO(2);
    Archivio.DB->execute("INSERT INTO PLU_002 (Cod, FlgVariato) VALUES (1, 1)");

    AZZERA_FLGVARIATO();
    // A null flag is tested by itself, since in SQL a comparison with null is not true and the row
    // would escape the count.
    EXPECT_EQ(Archivio.DB->scalar("SELECT COUNT(*) FROM PLU_001 WHERE FlgVariato <> 0 OR FlgVariato IS NULL").toInt(), 0);
    for (const auto& r : Archivio.DB->select("SELECT Cod, CampiModificati FROM PLU_001"))
        EXPECT_EQ(r[1].toString(), QString(30, r[0].toInt() % 2 ? '1' : '0'));
    // BANCO is still 1, so creating and filling counter 2's table must not bring it into the
    // clearing.
    EXPECT_EQ(Archivio.DB->scalar("SELECT FlgVariato FROM PLU_002").toInt(), 1);
    // The shared PLU cursor must stand at its end after the clearing.
    EXPECT_TRUE(Archivio.PLU->eof());
}
