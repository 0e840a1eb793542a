/*
 * Compares the raw bytes of two log files with what the writers were given. Each test sets up a
 * ProgramFolder, calls the writers and reads the file back from it, so the path in force at each
 * call decides where a line lands.
 */
#include <gtest/gtest.h>

#include "log.h"
#include "paths.h"
#include "testsupport.h"

namespace {
const QString TX = QStringLiteral("LOG_TX.TXT");
const QString OPS = QStringLiteral("LOG_OPERAZIONI.TXT");
} // namespace

TEST(Log, TraceLinesEscapeTheTextButNotTheTag)
{
    qztest::ProgramFolder pf;
    struct Case {
        QString tag;
        QString text;
        QByteArray line;
    };
    // A code outside printable ASCII becomes its number in brackets: CR LF gives [13][10], the
    // euro sign gives [128] as in Windows-1252, and U+4E2D, which has no code there, gives a
    // question mark. A bar in the text stays as it is.
    const Case cases[] = {
        {"TX", "AB\r\n", "TX |AB[13][10]|\r\n"},
        {"  ", "Connesso!", "   |Connesso!|\r\n"},
        {"RX", "a|b", "RX |a|b|\r\n"},
        {"ERRORE", QString::fromUtf8("perch\u00e9 \u20ac"), "ERRORE |perch[233] [128]|\r\n"},
        {"T\tG", "x", "T\tG |x|\r\n"},
        {"TX", QString(QChar(0)) + "Z" + QChar(0x4e2d), "TX |[0]Z?|\r\n"},
        {"TX", QString(QChar(5)) + "~" + QChar(127), "TX |[5]~[127]|\r\n"},
    };
    QByteArray expected;
    for (const Case& c : cases) {
        qz::SCRIVI_LOG_TX(c.tag, c.text);
        expected += c.line;
    }
    EXPECT_EQ(pf.read(TX), expected);
}

TEST(Log, ByteMessagesKeepEveryByteAsItsCode)
{
    qztest::ProgramFolder pf;
    // The length 8 is given because the text holds a zero byte. The literal is split after \x05,
    // or A and B would be read as more hex digits.
    const QByteArray msg("\x05" "AB\x00\xE8\x81\r\n", 8);
    qz::SCRIVI_LOG_TX_BYTES("TX", msg);
    EXPECT_EQ(pf.read(TX), QByteArray("TX |[5]AB[0][232][129][13][10]|\r\n"));
}

TEST(Log, EmptyTextWritesNothingAndFilesOnlyGrow)
{
    qztest::ProgramFolder pf;
    qz::SCRIVI_LOG_TX("TX", "");
    qz::SCRIVI_LOG_TX_BYTES("TX", QByteArray());
    qz::SCRIVI_LOG_OPERAZIONI("");
    EXPECT_FALSE(QFile::exists(pf.file(TX)));
    EXPECT_FALSE(QFile::exists(pf.file(OPS)));

    pf.write(OPS, "old line\r\n");
    qz::SCRIVI_LOG_OPERAZIONI("* START *");
    qz::SCRIVI_LOG_OPERAZIONI(QString::fromUtf8("Passa al banco 2\u00e0"));
    EXPECT_EQ(pf.read(OPS), QByteArray("old line\r\n* START *\r\nPassa al banco 2[224]\r\n"));
}

TEST(Log, AFolderThatCannotBeWrittenLosesTheLineSilently)
{
    qztest::ProgramFolder pf;
    qz::setProgramFolder(pf.path() + "/missing/folder");
    qz::SCRIVI_LOG_TX("TX", "lost");
    qz::SCRIVI_LOG_OPERAZIONI("lost");
    qz::setProgramFolder(pf.path());
    qz::SCRIVI_LOG_TX("TX", "kept");
    EXPECT_EQ(pf.read(TX), QByteArray("TX |kept|\r\n"));
}
