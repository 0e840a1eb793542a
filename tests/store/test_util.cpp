/*
 * Exercises the small helpers on null and empty cursors, number entry, the counter check, bits and
 * folders. Questions and warnings go to a ScriptedDomande that lives for one scope and keeps what
 * was asked, so a test can also prove that nothing was. The file tests work on real temporary
 * folders, and the counter test puts the shared StatoProgramma.BANCO back when it ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db.h"
#include "state.h"
#include "testsupport.h"
#include "util.h"

using namespace qz;

TEST(Util, NullAndEmptyTests)
{
    const db::Cursor* none = nullptr;
    std::unique_ptr<db::Cursor> unset;
    EXPECT_TRUE(VERIFICA_NULLO(none));
    EXPECT_TRUE(VERIFICA_VUOTO(none));
    EXPECT_TRUE(VERIFICA_VUOTO(unset));

    QTemporaryDir dir;
    auto db = db::Database::create(dir.filePath("u.mdb"));
    db::Column k;
    k.name = "Cod";
    k.primaryKey = true;
    db->createTable("T", {k});
    auto cur = std::make_unique<db::Cursor>(*db, "T");
    EXPECT_FALSE(VERIFICA_NULLO(cur));
    // An open cursor on a table with no rows is not null, yet it counts as empty. After the insert
    // below it must be moved to the row before it is tested again.
    EXPECT_TRUE(VERIFICA_VUOTO(cur));
    db->execute("INSERT INTO T VALUES (1)");
    cur->moveFirst();
    EXPECT_FALSE(VERIFICA_VUOTO(cur));
    cur->moveNext(); // past the only row: not empty
    EXPECT_TRUE(cur->eof());
    EXPECT_FALSE(VERIFICA_VUOTO(cur));
}

TEST(Util, ControllaValoreAsksOnlyWhenItMust)
{
    struct Case {
        const char* testo;
        bool ok;
        const char* message; // "" = no message
    };
    const Case cases[] = {
        {"", false, ""},
        {"abc", false, "Non e' un numero!"},
        {"100", true, ""},
        {"0", true, ""},
        {"100.5", false, "Valore troppo grande!\r\nDeve essere compreso tra 0 e 100."},
        {"-1", false, "Valore troppo piccolo!\r\nDeve essere compreso tra 0 e 100."},
        {"12,75", true, ""}, // read as 12
        {" 50 ", true, ""},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so asked holds only the messages of that case.
        qztest::ScriptedDomande d;
        EXPECT_EQ(CONTROLLA_VALORE(c.testo, 0.0f, 100.0f), c.ok) << c.testo;
        // A list holding one empty string is not equal to an empty list, so "no message" has to
        // become a list without elements.
        const QStringList expected = QString(c.message).isEmpty() ? QStringList() : QStringList{c.message};
        EXPECT_EQ(d.asked, expected) << c.testo;
    }
    qztest::ScriptedDomande d;
    // 1 lies below 1.5, and the limits in the message are written with the decimal comma of the
    // Italian locale.
    EXPECT_FALSE(CONTROLLA_VALORE("1", 1.5f, 2.25f));
    EXPECT_EQ(d.asked, QStringList{"Valore troppo piccolo!\r\nDeve essere compreso tra 1,5 e 2,25."});
}

TEST(Util, StessoBancoWarnsOnlyAfterAChangeOfCounter)
{
    // BANCO is shared by the whole process; it is saved here and put back on the last line for the
    // tests that follow.
    const int16_t prima = StatoProgramma.BANCO;
    StatoProgramma.BANCO = 2;
    {
        qztest::ScriptedDomande d;
        EXPECT_TRUE(STESSO_BANCO(2));
        EXPECT_TRUE(d.asked.isEmpty());
    }
    {
        qztest::ScriptedDomande d;
        EXPECT_FALSE(STESSO_BANCO(1));
        ASSERT_EQ(d.asked.size(), 1);
        EXPECT_TRUE(d.asked[0].contains("banco n. 1")) << d.asked[0].toStdString();
        EXPECT_TRUE(d.asked[0].contains("ora banco n. 2")) << d.asked[0].toStdString();
    }
    StatoProgramma.BANCO = prima;
}

TEST(Util, VerificaBit)
{
    // Bits count from 0 at the low end: 13 is 8 + 4 + 1, so bit 3 is set, while 5 is 4 + 1 and
    // lacks bit 1. Positions outside the byte, such as 8 and -1, give 0 even for 255.
    const std::tuple<int, int, int> cases[] = {
        {3, 8, 1}, {0, 8, 0}, {7, 255, 1}, {0, 1, 1}, {1, 2, 1}, {1, 5, 0}, {3, 13, 1}, {8, 255, 0}, {-1, 255, 0}};
    for (const auto& [bit, valore, atteso] : cases)
        EXPECT_EQ(VERIFICA_BIT(int16_t(bit), uint8_t(valore)), atteso) << bit << " " << valore;
}

TEST(Util, FolderProceduresAreSilent)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("IMMAGINI");
    CREA_CARTELLA(f);
    EXPECT_TRUE(QDir(f).exists());
    CREA_CARTELLA(f);                          // exists already: nothing
    CREA_CARTELLA(dir.filePath("a/b/c"));     // parent missing: nothing
    EXPECT_FALSE(QDir(dir.filePath("a")).exists());
    CANCELLA_FILE(dir.filePath("missing.txt"));
    CANCELLA_FILE("");
    CANCELLA_FILE(f);                          // a folder is not a file
    EXPECT_TRUE(QDir(f).exists());
}

TEST(Util, SvuotaCartellaLeavesOnlyWhatCannotGo)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString w = dir.filePath("WORKIMG");
    QDir().mkdir(w);
    auto touch = [](const QString& p) {
        QFile f(p);
        // ASSERT_TRUE leaves only the function it stands in, which must return void; a failure
        // here ends the lambda and not the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    touch(w + "/a.bin");
    touch(w + "/b.bin");
    touch(w + "/ro.bin");
    // On POSIX systems removing a file depends on the rights of its folder, so ro.bin could be
    // deleted; that it stays shows that the procedure respects the file's own read-only state.
    QFile::setPermissions(w + "/ro.bin", QFileDevice::ReadOwner);
    QDir().mkdir(w + "/sub");
    touch(w + "/sub/inner.bin");
    touch(outside.filePath("target.bin"));
    QFile::link(outside.filePath("target.bin"), w + "/link.bin");
    QFile::link(outside.path(), w + "/linkdir");

    SVUOTA_CARTELLA(w);
    // System makes the listing include broken links as well, and sorting by name gives the fixed
    // order the comparison needs. link.bin is gone while its target stays; the link to a folder is
    // left in place.
    QStringList left = QDir(w).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    EXPECT_EQ(left, (QStringList{"linkdir", "ro.bin", "sub"}));
    EXPECT_TRUE(QFile::exists(w + "/sub/inner.bin"));
    EXPECT_TRUE(QFile::exists(outside.filePath("target.bin"))); // links are never followed
    SVUOTA_CARTELLA(dir.filePath("none"));                      // a missing folder is no error
}
