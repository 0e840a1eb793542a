/*
 * Exercises the qz::db layer on real SQLite files in temporary folders: creating and opening
 * files, the catalogue, bound statements, cursors, transactions, compaction and copying. Most
 * tests share the fixture Db, which starts each one with a fresh file and an empty table T built
 * by sample(). Refusals are compared as error numbers through errorOf(). Many checks write by one
 * route and read back by another, so that execute(), scalar() and Cursor are held to the same
 * rules. Connections are closed by scope or reset() before a file is compacted or copied.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "db.h"

using namespace qz::db;

namespace {

// Fields not given here keep the defaults of Column. A size matters only for Text; callers that
// need required or allowZeroLength change them on the returned copy.
Column col(const char* name, Type t, int size = 0, bool pk = false)
{
    Column c;
    c.name = QString::fromLatin1(name);
    c.type = t;
    c.size = size;
    c.primaryKey = pk;
    return c;
}

// A PLU-like table with one column of every type.
QList<Column> sample()
{
    // Since Req is required and has no default here, each insert into T has to supply it, which is
    // why the tests keep passing 0 for it.
    Column req = col("Req", Type::Int);
    req.required = true;
    Column nz = col("Nz", Type::Text, 10);
    nz.allowZeroLength = false;
    return {col("Cod", Type::Int, 0, true), col("Descr", Type::Text, 5), col("Prezzo", Type::Single),
            col("Small", Type::Integer), col("Flag", Type::Byte), col("Img", Type::OleObject), req, nz};
}

// Returns 0 when nothing was thrown, so 0 stands for "accepted" in the case tables. Exceptions
// other than Error pass through and fail the test. Each refusal must also carry a text.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        EXPECT_FALSE(e.testo().isEmpty());
        return e.numero();
    }
    return 0;
}

// The order of the members matters: they are destroyed in reverse, so the connection in db closes
// before dir removes the folder with the file in it.
class Db : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Database> db;

    void SetUp() override
    {
        path = dir.filePath("test.mdb");
        db = Database::create(path);
        db->createTable("T", sample());
    }
    void insert(int cod, const QString& descr = "x")
    {
        db->execute("INSERT INTO T (Cod, Descr, Req) VALUES (?, ?, 0)", {cod, descr});
    }
};

} // namespace

TEST(DbFile, CreateOpenAndTheirRefusals)
{
    QTemporaryDir dir;
    const QString p = dir.filePath("a.mdb");
    EXPECT_EQ(errorOf([&] { Database::open(p); }), ErrNotFound);
    EXPECT_FALSE(QFile::exists(p)); // opening never creates
    {
        // The scope closes the connection before the file is inspected and opened again.
        auto db = Database::create(p);
        EXPECT_TRUE(db->tables().isEmpty());
    }
    EXPECT_TRUE(looksLikeDatabase(p));
    EXPECT_EQ(errorOf([&] { Database::create(p); }), ErrExists);
    EXPECT_TRUE(Database::open(p)->tables().isEmpty());

    QFile junk(dir.filePath("junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    EXPECT_FALSE(looksLikeDatabase(junk.fileName()));
    EXPECT_EQ(errorOf([&] { Database::open(junk.fileName()); }), ErrNotDatabase);
    // A name that looks like a URI is only a file name.
    EXPECT_EQ(errorOf([&] { Database::open("file:x.mdb?mode=memory"); }), ErrNotFound);
}

TEST_F(Db, TheFileStaysOneFile)
{
    {
        Transaction t(*db);
        insert(1);
        t.commit();
    }
    // In "delete" mode SQLite removes its journal at each commit. Write-ahead logging would keep
    // side files next to the database while it is open, and the listing below, made with the
    // connection still open, would show them.
    EXPECT_EQ(db->scalar("PRAGMA journal_mode").toString(), "delete");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"test.mdb"});
}

TEST_F(Db, CatalogueReportsTheDeclaredTypes)
{
    db->createTable("Auto", {col("Id", Type::AutoIncrement, 0, true), col("Nome", Type::Text, 250)});
    // Tables are listed in order of creation, not by name: T comes from SetUp and precedes Auto.
    EXPECT_EQ(db->tables(), (QStringList{"T", "Auto"}));
    EXPECT_TRUE(db->hasTable("t"));
    EXPECT_FALSE(db->hasTable("U"));
    EXPECT_FALSE(db->hasTable("T; DROP TABLE T"));

    const QList<Column> got = db->columns("t");
    const QList<Column> want = sample();
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(want[i].name.toStdString());
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].primaryKey, want[i].primaryKey);
        EXPECT_EQ(got[i].allowZeroLength, want[i].allowZeroLength);
        // A key can be reported as required although sample() does not declare it so, hence the
        // flag is compared only for the other columns.
        if (!want[i].primaryKey) {
            EXPECT_EQ(got[i].required, want[i].required);
        }
        if (want[i].type == Type::Text) {
            EXPECT_EQ(got[i].size, want[i].size);
        }
    }
    const QList<Column> a = db->columns("AUTO");
    EXPECT_EQ(a[0].type, Type::AutoIncrement);
    EXPECT_TRUE(a[0].primaryKey);
    EXPECT_EQ(typeName(a[1]), "TEXT (250)");
    EXPECT_EQ(createTableText("Auto", {col("Id", Type::AutoIncrement, 0, true), col("Nome", Type::Text, 250)}),
              "CREATE TABLE Auto (Id AUTOINCREMENT PRIMARY KEY, Nome TEXT (250))");

    Column added = col("LenRigo", Type::Integer);
    // Asked for as "t" and found as "T": table and column names match without regard to case. The
    // new column goes to the end of the layout.
    db->addColumn("t", added);
    EXPECT_TRUE(db->hasColumn("T", "lenrigo"));
    EXPECT_EQ(db->columns("T").last().type, Type::Integer);

    // The calls are stored and run later, one after the other on the same database. The second
    // case counts on LenRigo having been added above; a refusal that changed T would disturb those
    // after it.
    struct Case {
        std::function<void()> f;
        int error;
    };
    const Case cases[] = {
        {[&] { db->createTable("t", sample()); }, ErrTableExists},
        {[&] { db->addColumn("T", added); }, ErrColumnExists},
        {[&] { db->addColumn("Nope", added); }, ErrNoTable},
        {[&] { db->columns("Nope"); }, ErrNoTable},
        {[&] { db->dropTable("Nope"); }, ErrNoTable},
        {[&] { db->execute("SELECT Nope FROM T"); }, ErrNoColumn},
        {[&] { db->createTable("bad name", sample()); }, ErrBadName},
        {[&] { db->createTable("x\"y", sample()); }, ErrBadName},
        {[&] { db->createTable("1abc", sample()); }, ErrBadName},
        {[&] { db->createTable("sqlite_x", sample()); }, ErrBadName},
        {[&] { db->addColumn("T", col("a-b", Type::Int)); }, ErrBadName},
        {[&] { Cursor c(*db, "T\"--"); }, ErrBadName},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(errorOf(cases[i].f), cases[i].error) << "case " << i;
    EXPECT_TRUE(isIdentifier("PLU_001"));
    db->dropTable("Auto");
    EXPECT_EQ(db->tables(), QStringList{"T"});
}

TEST_F(Db, EveryWritePathRefusesValuesOutsideTheColumn)
{
    insert(1, "keep");
    // Each value goes through both write routes, first a bound UPDATE and then a cursor, and both
    // must give the same error number.
    struct Case {
        const char* column;
        QVariant value;
        int error; // 0 = accepted
    };
    // Descr holds 5 characters, not bytes: five "è" take 10 bytes in UTF-8 and pass. A NUL counts
    // like the others, so "ab", NUL, "cde" is 6 and refused. Numeric limits are tried on both
    // sides: 32767 fits Small and 32768 does not, 255 fits Flag and 256 does not.
    const Case cases[] = {
        {"Descr", "abcde", 0},
        {"Descr", "abcdef", ErrTooLong},
        {"Descr", QString("ab") + QChar(0) + "cde", ErrTooLong},
        {"Descr", QString("ab") + QChar(0) + QString::fromUtf8("\u00e8\u00e8"), 0},
        {"Descr", QString(5, QChar(0)), 0},
        {"Descr", QString(6, QChar(0)), ErrTooLong},
        {"Descr", QString::fromUtf8("\u00e8\u00e8\u00e8\u00e8\u00e8"), 0},
        {"Descr", 12345, 0},
        {"Descr", QByteArray("bytes"), ErrType},
        {"Req", 2147483647, 0},
        {"Req", -2147483648LL, 0},
        {"Req", 2147483648LL, ErrRange},
        {"Req", -2147483649LL, ErrRange},
        {"Req", "abc", ErrType},
        {"Req", "", ErrType},
        {"Req", QVariant(), ErrRequired},
        {"Small", 32767, 0},
        {"Small", -32768, 0},
        {"Small", 32768, ErrRange},
        {"Small", -32769, ErrRange},
        {"Flag", 255, 0},
        {"Flag", 0, 0},
        {"Flag", 256, ErrRange},
        {"Flag", -1, ErrRange},
        {"Prezzo", "12.5", 0},
        {"Prezzo", "12,5", ErrType},
        {"Prezzo", 1e39, ErrRange},
        {"Img", "text", ErrType},
        {"Img", QByteArray("\0\1", 2), 0},
        {"Nz", "", ErrZeroLength},
        {"Nz", "x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value.toString().toStdString());
        // execute() with a bound value
        const QString sql = QStringLiteral("UPDATE T SET %1 = ? WHERE Cod = 1").arg(c.column);
        EXPECT_EQ(errorOf([&] { db->execute(sql, {c.value}); }), c.error);
        // the cursor write path
        Cursor cur(*db, "T");
        ASSERT_TRUE(cur.seek(1));
        // Read after the UPDATE, so it is the stored value that a refused cursor write has to
        // leave in place.
        const QVariant before = cur.value(c.column);
        cur.edit();
        cur.set(c.column, c.value);
        // The check belongs to update(): set() only fills the edit buffer and must accept even a
        // bad value, or the exception would escape here and fail the test.
        EXPECT_EQ(errorOf([&] { cur.update(); }), c.error);
        if (c.error) { {
            EXPECT_TRUE(cur.editing()); // still editing: the caller cancels
        }
            cur.cancelUpdate();
            // Rereads the row, so the comparison is with the file and not with what the cursor
            // still had in memory.
            cur.refresh();
            EXPECT_EQ(cur.value(c.column), before);
            EXPECT_EQ(cur.text("Descr").size() <= 5, true);
        }
    }
    // Accepted text of a number is stored as the number.
    db->execute("UPDATE T SET Req = ? WHERE Cod = 1", {"  42"});
    // typeof() tells a stored integer from the text "42", which would otherwise look the same once
    // joined.
    EXPECT_EQ(db->scalar("SELECT typeof(Req) || Req FROM T").toString(), "integer42");
    // A fraction in a whole-number column is refused by execute() ...
    EXPECT_EQ(errorOf([&] { db->execute("UPDATE T SET Req = ? WHERE Cod = 1", {2.5}); }), ErrType);
    // ... and rounded half to even by the cursor, as the engine assigns it.
    Cursor cur(*db, "T");
    // A new cursor already stands on the first row, here Cod = 1, so no seek is needed before
    // edit().
    const std::pair<double, int> rounding[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {7.0, 7}};
    for (const auto& [in, out] : rounding) {
        cur.edit();
        cur.set("Req", in);
        cur.update();
        EXPECT_EQ(cur.number("Req"), out);
    }
}

TEST_F(Db, DuplicateKeysAreRefused)
{
    insert(1);
    EXPECT_EQ(errorOf([&] { insert(1); }), ErrDuplicate);
    Cursor cur(*db, "T");
    cur.addNew();
    cur.set("Cod", 1);
    cur.set("Req", 0);
    EXPECT_EQ(errorOf([&] { cur.update(); }), ErrDuplicate);
    // A refused update() leaves the cursor in editing, so the new row has to be given up
    // explicitly.
    cur.cancelUpdate();
    // Text keys are unique without regard to case.
    db->createTable("K", {col("Nome", Type::Text, 10, true)});
    db->execute("INSERT INTO K VALUES (?)", {"abc"});
    EXPECT_EQ(errorOf([&] { db->execute("INSERT INTO K VALUES (?)", {"ABC"}); }), ErrDuplicate);
    // Plain SQLite accepts a null in a text primary key, so this refusal does not come for free
    // from the key itself.
    EXPECT_EQ(errorOf([&] { db->execute("INSERT INTO K VALUES (?)", {QVariant()}); }), ErrRequired);
}

TEST_F(Db, SingleValuesAreStoredAsSingles)
{
    Cursor cur(*db, "T");
    cur.addNew();
    cur.set("Cod", 1);
    cur.set("Req", 0);
    cur.set("Prezzo", 0.1);
    cur.update();
    // 0.1 is narrowed to single precision before it is stored and comes back as about
    // 0.100000001490116. Comparing with the double 0.1 would fail.
    EXPECT_EQ(cur.real("Prezzo"), double(0.1f));
    db->execute("INSERT INTO T (Cod, Req, Prezzo) VALUES (2, 0, ?)", {QVariant(1.1f)});
    db->execute("INSERT INTO T (Cod, Req, Prezzo) VALUES (3, 0, ?)", {QVariant(7)});
    EXPECT_EQ(db->scalar("SELECT Prezzo FROM T WHERE Cod = 2").toDouble(), double(1.1f));
    const QVariant whole = db->scalar("SELECT Prezzo FROM T WHERE Cod = 3");
    // The whole number 7 must come back as a floating-point value too: readers of a Single column
    // should not meet an integer type depending on the number.
    EXPECT_EQ(whole.metaType().id(), QMetaType::Double);
    EXPECT_EQ(whole.toDouble(), 7.0);
    ASSERT_TRUE(cur.seek(3));
    EXPECT_EQ(cur.value("Prezzo").metaType().id(), QMetaType::Double);
}

TEST_F(Db, TableCursorWalksInKeyOrderAndSeesOtherStatements)
{
    // Inserted out of order on purpose, so the walk 10, 20, 30 can only come from the key.
    for (int k : {30, 10, 20})
        insert(k, QString("d%1").arg(k));
    Cursor cur(*db, "T");
    EXPECT_FALSE(cur.bof());
    EXPECT_EQ(cur.recordCount(), 3);
    QList<qint64> seen;
    for (cur.moveFirst(); !cur.eof(); cur.moveNext())
        seen << cur.number("cod");
    EXPECT_EQ(seen, (QList<qint64>{10, 20, 30}));
    EXPECT_TRUE(cur.eof());
    // Past the last row only eof() is true; both flags together mean an empty table. From here one
    // more moveNext() is an error, while movePrevious() returns to the last row.
    EXPECT_FALSE(cur.bof());
    EXPECT_EQ(errorOf([&] { cur.moveNext(); }), ErrNoCurrentRow);
    EXPECT_EQ(errorOf([&] { cur.value("Cod"); }), ErrNoCurrentRow);
    cur.movePrevious();
    EXPECT_EQ(cur.number("Cod"), 30);

    EXPECT_TRUE(cur.seek(20));
    EXPECT_FALSE(cur.noMatch());
    EXPECT_EQ(cur.text("Descr"), "d20");
    // The cursor stands on 20 and then finds 25, so the next row is looked up at the time of the
    // move and not taken from a list made at opening.
    insert(25, "new");           // another statement adds a row between moves
    cur.moveNext();
    EXPECT_EQ(cur.number("Cod"), 25);

    EXPECT_FALSE(cur.seek(15));  // no match: no current row, the walk goes on after 15
    EXPECT_TRUE(cur.noMatch());
    EXPECT_EQ(errorOf([&] { cur.value("Cod"); }), ErrNoCurrentRow);
    cur.moveNext();
    EXPECT_EQ(cur.number("Cod"), 20);

    cur.remove();                // deleting keeps the place in the walk
    EXPECT_EQ(errorOf([&] { cur.text("Descr"); }), ErrNoCurrentRow);
    cur.moveNext();
    EXPECT_EQ(cur.number("Cod"), 25);
    // Three rows at the start, plus 25, less the removed 20, leaves 10, 25 and 30.
    EXPECT_EQ(cur.recordCount(), 3);

    db->execute("DELETE FROM T");
    cur.moveFirst();
    EXPECT_TRUE(cur.bof() && cur.eof());
    // With no current row either, the more specific errors win: set() without edit() or addNew()
    // reports the missing edit, and an unknown column is reported as such.
    EXPECT_EQ(errorOf([&] { cur.set("Descr", "x"); }), ErrNotEditing);
    EXPECT_EQ(errorOf([&] { cur.value("Nope"); }), ErrNoColumn);
}

TEST_F(Db, AddNewMakesTheNewRowCurrentAndEditChangesIt)
{
    db->createTable("Q", {col("Id", Type::AutoIncrement, 0, true), col("Testo", Type::Text, 250)});
    Cursor q(*db, "Q");
    EXPECT_TRUE(q.bof() && q.eof());
    for (const char* t : {"uno", "due"}) {
        q.addNew();
        // A field not yet set in a new row reads as null and does not show the value of the row
        // that was current before.
        EXPECT_TRUE(q.isNull("Testo"));
        q.set("Testo", t);
        EXPECT_EQ(q.text("Testo"), t); // the edit buffer reads back
        q.update();
        EXPECT_FALSE(q.editing());
    }
    // After update() the cursor stands on the row just added, so the generated Id can be read
    // without a seek: 2 for the second row.
    EXPECT_EQ(q.number("Id"), 2);
    EXPECT_EQ(q.text("Testo"), "due");
    q.moveFirst();
    q.edit();
    q.set("Testo", "UNO!");
    q.update();
    EXPECT_EQ(q.text("Testo"), "UNO!");
    EXPECT_EQ(db->scalar("SELECT Testo FROM Q WHERE Id = 1").toString(), "UNO!");
    q.edit();
    q.set("Testo", "lost");
    q.cancelUpdate();
    EXPECT_EQ(q.text("Testo"), "UNO!");
}

TEST_F(Db, TextComparesWithoutCase)
{
    db->createTable("K", {col("Nome", Type::Text, 10, true), col("Val", Type::Int)});
    for (const char* n : {"beta", "Alfa", "GAMMA"})
        db->execute("INSERT INTO K VALUES (?, 1)", {n});
    Cursor k(*db, "K");
    QStringList order;
    // Ordering by character code would put "GAMMA" before "beta", since capitals have lower codes.
    // The expected order shows that case is ignored; the stored spelling is still returned as
    // written.
    for (; !k.eof(); k.moveNext())
        order << k.text("Nome");
    EXPECT_EQ(order, (QStringList{"Alfa", "beta", "GAMMA"}));
    EXPECT_TRUE(k.seek("ALFA"));
    EXPECT_EQ(k.text("Nome"), "Alfa");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM K WHERE Nome = ?", {"gamma"}).toInt(), 1);
}

TEST_F(Db, BlobsAndTextsAreByteExact)
{
    db->createTable("B", {col("Cod", Type::Int, 0, true), col("Img", Type::OleObject), col("Testo", Type::Text, 250)});
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // Six characters with a NUL second and last. Passing the text as a C string anywhere on the
    // way would cut it down to "A".
    const QString withNul = QString("A") + QChar(0) + QChar(5) + QString::fromUtf8("\u00e8\u20ac") + QChar(0);
    struct Case {
        int cod;
        QVariant img;
        bool isNull;
    };
    // An empty blob and a null one are different values: both have length 0, so isNull() is
    // compared as well as the bytes.
    const Case cases[] = {{1, all, false}, {2, QByteArray("", 0), false}, {3, QByteArray(), true}};
    Cursor c(*db, "B");
    for (const Case& k : cases) {
        c.addNew();
        c.set("Cod", k.cod);
        c.set("Img", k.img);
        c.set("Testo", withNul);
        c.update();
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cod);
        ASSERT_TRUE(c.seek(k.cod));
        EXPECT_EQ(c.isNull("Img"), k.isNull);
        EXPECT_EQ(c.blob("Img"), k.img.toByteArray());
        EXPECT_EQ(c.blob("Img").isNull(), k.isNull);
        EXPECT_EQ(c.text("Testo"), withNul);
    }
    EXPECT_EQ(db->scalar("SELECT Img FROM B WHERE Cod = 1").toByteArray(), all);
    EXPECT_EQ(db->select("SELECT Testo FROM B WHERE Cod = ?", {2}).at(0).at(0).toString(), withNul);
}

TEST_F(Db, TransactionsAreAllOrNothing)
{
    {
        Transaction t(*db);
        insert(1);
        {
            // The inner transaction ends without commit and undoes only row 2; row 1 belongs to
            // the outer one and stays. The next inner one commits row 3, which becomes final with
            // the outer commit, hence "1,3".
            Transaction inner(*db);
            insert(2);
        } // inner rolled back
        {
            Transaction inner(*db);
            insert(3);
            inner.commit();
        }
        EXPECT_TRUE(db->inTransaction());
        t.commit();
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->scalar("SELECT group_concat(Cod) FROM (SELECT Cod FROM T ORDER BY Cod)").toString(), "1,3");
    {
        Transaction t(*db);
        insert(4);
        // The refused duplicate does not end the transaction. Row 4 disappears when t goes out of
        // scope uncommitted, leaving the two rows from before.
        EXPECT_EQ(errorOf([&] { insert(1); }), ErrDuplicate);
    } // no commit: all rolled back
    EXPECT_EQ(db->scalar("SELECT count(*) FROM T").toInt(), 2);
    EXPECT_EQ(errorOf([&] { db->commit(); }), ErrGeneric);
}

TEST_F(Db, StatementsTakeOnlyBoundValues)
{
    EXPECT_EQ(errorOf([&] { db->execute("DELETE FROM T; DROP TABLE T"); }), ErrGeneric);
    // Two placeholders and one value: SQLite would treat the unbound one as null, so the count has
    // to be checked before the statement runs.
    EXPECT_EQ(errorOf([&] { db->execute("INSERT INTO T (Cod, Req) VALUES (?, ?)", {1}); }), ErrGeneric);
    const QString hostile = "1'); DROP TABLE T; --";
    // substr() keeps the first 5 characters, quote included, because Descr is no wider. The rest
    // of the text never reaches the column, yet the whole of it is bound as one value.
    db->execute("INSERT INTO T (Cod, Req, Descr) VALUES (1, 0, substr(?, 1, 5))", {hostile});
    EXPECT_TRUE(db->hasTable("T"));
    EXPECT_EQ(db->execute("DELETE FROM T WHERE Cod = ?", {1}), 1);
}

TEST_F(Db, TwoConnectionsSeeEachOthersWrites)
{
    auto other = Database::open(path);
    Cursor mine(*db, "T");
    // With a rollback journal, an unfinished read on one connection keeps another from committing.
    // The write succeeds only if the open cursor holds no read between its calls.
    other->execute("INSERT INTO T (Cod, Req, Descr) VALUES (5, 0, 'x')");
    EXPECT_TRUE(mine.seek(5));
    mine.edit();
    mine.set("Descr", "y");
    mine.update();
    EXPECT_EQ(other->scalar("SELECT Descr FROM T").toString(), "y");
}

TEST_F(Db, CompactionLeavesAUsableDatabase)
{
    {
        Transaction t(*db);
        // 500 rows of 2000 bytes make about 1 MB, written in one transaction to avoid a commit for
        // each row. Deleting all but 10 leaves free pages inside the file, whose size shrinks only
        // on compaction.
        for (int i = 1; i <= 500; ++i)
            db->execute("INSERT INTO T (Cod, Req, Descr, Img) VALUES (?, 0, 'x', ?)", {i, QByteArray(2000, 'z')});
        t.commit();
    }
    db->execute("DELETE FROM T WHERE Cod > 10");
    // compact() takes a path and replaces the file's content, so the fixture's own connection is
    // closed first.
    db.reset();
    const qint64 before = QFileInfo(path).size();
    compact(path);
    EXPECT_LT(QFileInfo(path).size(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.mdb"});
    auto again = Database::open(path);
    EXPECT_EQ(again->scalar("SELECT count(*) FROM T").toInt(), 10);
    EXPECT_EQ(again->columns("T").size(), sample().size());
    // The text is a literal and not a bound value, so the limit of 5 characters must be part of
    // the table itself and has to survive compaction.
    EXPECT_EQ(errorOf([&] { again->execute("UPDATE T SET Descr = 'toolong' WHERE Cod = 1"); }), ErrTooLong);
}

TEST(DbFile, FailedCompactionLeavesTheOriginal)
{
    QTemporaryDir dir;
    const QString p = dir.filePath("junk.mdb");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'j'));
    f.close();
    EXPECT_EQ(errorOf([&] { compact(p); }), ErrNotDatabase);
    EXPECT_EQ(errorOf([&] { compact(dir.filePath("missing.mdb")); }), ErrNotFound);
    QFile again(p);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The bytes are compared whole, and the listing below includes hidden files, so a leftover
    // working copy would show as well.
    EXPECT_EQ(again.readAll(), QByteArray(8192, 'j'));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"junk.mdb"});
}

TEST(DbFile, CopyReplacesTheTargetWhole)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("a.mdb");
    const QString dst = dir.filePath("b.mdb");
    {
        auto db = Database::create(src);
        db->createTable("T", {col("Cod", Type::Int, 0, true)});
        db->execute("INSERT INTO T VALUES (1)");
    }
    // The target starts as a file that is no database; that it opens afterwards shows that nothing
    // of the old content remains.
    QFile old(dst);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    copyFile(src, dst);
    EXPECT_EQ(Database::open(dst)->scalar("SELECT Cod FROM T").toInt(), 1);
    EXPECT_EQ(errorOf([&] { copyFile(dir.filePath("none.mdb"), dst); }), ErrNotFound);
    EXPECT_EQ(errorOf([&] { copyFile(src, dir.filePath("no/dir/x.mdb")); }), ErrNotFound);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.mdb", "b.mdb"}));
}

TEST(DbFile, ACopyOntoAFolderIsRefusedInItalianAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("a.mdb");
    {
        auto db = Database::create(src);
        db->createTable("T", {col("Cod", Type::Int, 0, true)});
    }
    const QString cartella = dir.filePath("copia.mdb");
    // The folder at the target path has a subfolder in it, so it cannot be removed like an empty
    // one to make room for the copy.
    ASSERT_TRUE(QDir(dir.path()).mkpath("copia.mdb/dentro"));
    // Caught by hand because errorOf() returns only the number, while here the exact message with
    // the path is what matters.
    try {
        copyFile(src, cartella);
        ADD_FAILURE() << "copy onto a folder accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.testo(), QStringLiteral("Impossibile sostituire il file '%1': Al posto del file c'e' una cartella")
                                 .arg(cartella));
    }
    EXPECT_TRUE(QFileInfo(cartella + "/dentro").isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.mdb"});
}

namespace {

// A number beyond its column's declared width, as a file written by another
// program or damaged holds it: the cursor refuses it instead of wrapping.
TEST(DbNumeri, ValuesBeyondTheColumnsWidthAreRefusedAsDamage)
{
    QTemporaryDir dir;
    auto db = Database::create(dir.filePath("danni.mdb"));
    // No range checks: the table as a foreign writer made it.
    db->execute("CREATE TABLE D (Cod INT PRIMARY KEY, N INT, S INTEGER, B BYTE, P SINGLE)");
    // atteso is read only when rifiutato is false. The literals are put into the statement as
    // text, so SQLite stores them as it would for another program.
    struct Caso {
        const char* colonna;
        const char* valore;   // SQL literal
        qint64 atteso;        // when accepted
        bool rifiutato;
    } casi[] = {
        {"N", "1e300", 0, true},
        {"N", "-1e300", 0, true},
        {"N", "9e999", 0, true},            // infinity
        {"N", "2147483648", 0, true},
        {"N", "2147483647", 2147483647, false},
        {"N", "-2147483648.0", -2147483648LL, false},
        {"S", "32768", 0, true},
        {"S", "-32768", -32768, false},
        {"S", "40000.0", 0, true},
        {"B", "256", 0, true},
        {"B", "-1", 0, true},
        {"B", "255.0", 255, false},
        {"P", "1e300", 0, true},
        {"P", "9223372036854775808.0", 0, true},
        {"P", "-9223372036854775808.0", std::numeric_limits<qint64>::min(), false},
        {"P", "16777216.0", 16777216, false},
    };
    // The bounds are those of the declared type: 32 bits for N, 16 for S, 0 to 255 for B. P has no
    // whole-number width of its own, so the limit is that of qint64: 9223372036854775808 is one
    // too many, its negative just fits.
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.colonna) + "=" + c.valore);
        db->execute("DELETE FROM D");
        db->execute(QStringLiteral("INSERT INTO D (Cod, %1) VALUES (1, %2)").arg(c.colonna, c.valore));
        Cursor cur(*db, "D");
        ASSERT_FALSE(cur.eof());
        if (c.rifiutato) {
            // The refusal comes from number(), when the value is read; opening the cursor on the
            // damaged row must still succeed.
            EXPECT_EQ(errorOf([&] { cur.number(c.colonna); }), ErrRange);
        } else {
            EXPECT_EQ(cur.number(c.colonna), c.atteso);
        }
    }
}

} // namespace
