#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileDevice>
#include <functional>

#include "ini.h"
#include "paths.h"
#include "testsupport.h"

using qz::LEGGI_INI;
using qz::SCRIVI_INI;

namespace {
const QString INI = QStringLiteral("ORBCFG.INI");
const QString OPS = QStringLiteral("LOG_OPERAZIONI.TXT");
const QString TX = QStringLiteral("LOG_TX.TXT");

QByteArray lines(int n)
{
    QByteArray b;
    for (int i = 1; i <= n; ++i)
        b += "K" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    return b;
}
} // namespace

TEST(Ini, MissingFileReadsEmptyLogsAnErrorAndAWriteCreatesIt)
{
    qztest::ProgramFolder pf;
    EXPECT_EQ(LEGGI_INI("BANCO"), QString());
    EXPECT_TRUE(pf.read(TX).startsWith("ERRORE |"));
    EXPECT_FALSE(pf.read(OPS).contains("Get by ini")); // a failed read writes no operations line

    EXPECT_TRUE(SCRIVI_INI("banco", "1"));
    EXPECT_EQ(pf.read(INI), QByteArray("BANCO=1\r\n"));
    EXPECT_EQ(QFile::permissions(pf.file(INI)) & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_TRUE(pf.read(OPS).contains("Put in ini, Chiave=banco, Valore=1\r\n"));
}

TEST(Ini, ReadsFollowTheLineRules)
{
    qztest::ProgramFolder pf;
    pf.write(INI, "banco=abc\r\nA=b=c\r\nSP =x\r\nPASSWORD_FTP=Secret\r\nATTUALEDB=/home/u/Db.mdb\r\n"
                  "\r\nAFTER=1\r\nlast=v");
    struct Case {
        const char* key;
        QString value;
    };
    const Case cases[] = {
        {"BANCO", "ABC"},                 // key matched without case, value upper-cased
        {"Banco", "ABC"},
        {"A", "B=C"},                     // the key ends at the first "="
        {"SP", ""},                       // the blank belongs to the key
        {"SP ", "X"},
        {"PASSWORD_FTP", "Secret"},       // case kept
        {"attualedb", "/home/u/Db.mdb"},  // a path keeps its case
        {"AFTER", ""},                    // an empty line ends the reading
        {"LAST", ""},
        {"NONE", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LEGGI_INI(c.key), c.value) << c.key;
}

TEST(Ini, LineWithoutEqualsEndsReadingAndMakesWritesFail)
{
    qztest::ProgramFolder pf;
    const QByteArray content = "A=1\r\nGARBAGE\r\nB=2\r\n";
    pf.write(INI, content);
    EXPECT_EQ(LEGGI_INI("A"), "1");
    EXPECT_EQ(LEGGI_INI("B"), "");
    EXPECT_FALSE(SCRIVI_INI("A", "9"));
    EXPECT_EQ(pf.read(INI), content);
    EXPECT_TRUE(pf.read(TX).contains("ERRORE |"));
}

TEST(Ini, WriteReplacesEveryMatchKeepsOtherLinesAndDropsEmptyOnes)
{
    qztest::ProgramFolder pf;
    pf.write(INI, "banco=2\r\n\r\nmixed=Case\r\nSP =x\r\nBANCO=3\r\nAFTER=z");
    EXPECT_EQ(LEGGI_INI("AFTER"), "");
    EXPECT_TRUE(SCRIVI_INI("Banco", "5b"));
    EXPECT_EQ(pf.read(INI), QByteArray("BANCO=5B\r\nmixed=Case\r\nSP =x\r\nBANCO=5B\r\nAFTER=z\r\n"));
    EXPECT_EQ(LEGGI_INI("AFTER"), "Z");
    EXPECT_TRUE(SCRIVI_INI("SP", "y"));
    EXPECT_TRUE(pf.read(INI).endsWith("SP =x\r\nBANCO=5B\r\nAFTER=z\r\nSP=Y\r\n"));
}

TEST(Ini, CaseKeptKeysKeepTheirValue)
{
    qztest::ProgramFolder pf;
    const char* kept[] = {"CODICE_SETTING", "PASSWORD_FTP", "PASSWORD_OP99", "PASSWORD_OP1",
                          "PASSWORD_OP1_CLIENTE", "ATTUALEDB"};
    for (const char* k : kept) {
        EXPECT_TRUE(qz::isCaseKeptKey(QString::fromLatin1(k).toLower()));
        EXPECT_TRUE(SCRIVI_INI(QString::fromLatin1(k).toLower(), "MiXeD/path.Mdb"));
        EXPECT_EQ(LEGGI_INI(k), "MiXeD/path.Mdb") << k;
    }
    EXPECT_TRUE(SCRIVI_INI("NOME_PUBBLICITA", "ani\u00df.bin"));
    EXPECT_EQ(LEGGI_INI("NOME_PUBBLICITA"), QString::fromUtf8("ANI\u00df.BIN")); // length kept
    EXPECT_TRUE(pf.read(INI).startsWith("CODICE_SETTING=MiXeD/path.Mdb\r\n"));
}

TEST(Ini, SecretsAndLastPasswordNeverReachALog)
{
    qztest::ProgramFolder pf;
    const char* secret[] = {"CODICE_SETTING", "PASSWORD_FTP", "PASSWORD_OP99", "PASSWORD_OP1",
                            "PASSWORD_OP1_CLIENTE", "LASTPASSWORD"};
    for (const char* k : secret) {
        EXPECT_TRUE(qz::isNeverLoggedKey(k));
        EXPECT_TRUE(SCRIVI_INI(k, "TopSecret1"));
        EXPECT_FALSE(LEGGI_INI(QString::fromLatin1(k).toLower()).isEmpty());
    }
    // Refused writes of a secret name the key only.
    EXPECT_FALSE(SCRIVI_INI("PASSWORD_FTP", "TopSecret1\r\nX=1"));
    EXPECT_FALSE(pf.read(OPS).contains("TopSecret1"));
    EXPECT_FALSE(pf.read(TX).contains("TopSecret1"));
    EXPECT_FALSE(pf.read(OPS).contains("PASSWORD"));
    EXPECT_FALSE(qz::isNeverLoggedKey("ATTUALEDB"));
    EXPECT_TRUE(SCRIVI_INI("ATTUALEDB", "/x/Y.MDB"));
    EXPECT_TRUE(pf.read(OPS).contains("Put in ini, Chiave=ATTUALEDB, Valore=/x/Y.MDB"));
}

// Line breaks, NUL and characters Windows-1252 has no code for (they would
// come back as "?": a database under a folder named in Polish is then lost).
TEST(Ini, ValuesTheFileCannotHoldAreRefusedWithoutTouchingTheFile)
{
    qztest::ProgramFolder pf;
    pf.write(INI, "A=1\r\n");
    const std::pair<QString, QString> bad[] = {
        {"A", "x\r\nB=2"}, {"A", "x\ny"}, {"A", QString("x") + QChar(0)}, {"B\r", "1"}, {"B=C", "1"}, {"", "1"},
        {"ATTUALEDB", QString::fromUtf8("/home/negozio/Łódź/QZ.MDB")},
        {"ATTUALEDB", QString::fromUtf8("/home/магазин/QZ.MDB")},
        {QString::fromUtf8("CHIAVE_ŁÓDŹ"), "1"}};
    for (const auto& [k, v] : bad) {
        EXPECT_FALSE(SCRIVI_INI(k, v));
        EXPECT_EQ(pf.read(INI), QByteArray("A=1\r\n"));
    }
    EXPECT_EQ(pf.read(TX).count("ERRORE |"), qsizetype(std::size(bad)));

    // The user is told which key was not saved, and why.
    qztest::ScriptedDomande dom;
    EXPECT_FALSE(SCRIVI_INI("ATTUALEDB", QString::fromUtf8("/dati/Łódź/QZ.MDB")));
    ASSERT_EQ(dom.asked.size(), 1);
    EXPECT_TRUE(dom.asked[0].startsWith("IMPOSSIBILE SALVARE L'IMPOSTAZIONE ATTUALEDB!")) << dom.asked[0].toStdString();
    EXPECT_TRUE(dom.asked[0].contains("caratteri")) << dom.asked[0].toStdString();
    // Western letters the code page holds are still written.
    EXPECT_TRUE(SCRIVI_INI("ATTUALEDB", QString::fromUtf8("/dati/Città/QZ.MDB")));
    EXPECT_EQ(LEGGI_INI("ATTUALEDB"), QString::fromUtf8("/dati/Città/QZ.MDB"));
}

// A file saved as UTF-8 by an editor starts with a byte-order mark: the
// first key is still found, and a rewrite keeps every key.
TEST(Ini, AByteOrderMarkDoesNotHideTheFirstKey)
{
    qztest::ProgramFolder pf;
    pf.write(INI, "\xEF\xBB\xBF" "ATTUALEDB=/dati/Citt\xC3\xA0/QZ.MDB\r\nBANCO=2\r\n");
    EXPECT_EQ(LEGGI_INI("ATTUALEDB"), QString::fromUtf8("/dati/Città/QZ.MDB"));
    EXPECT_EQ(LEGGI_INI("BANCO"), "2");
    EXPECT_TRUE(qz::INI_LEGGIBILE());
    EXPECT_TRUE(SCRIVI_INI("BANCO", "3"));
    EXPECT_EQ(pf.read(INI), QByteArray("ATTUALEDB=/dati/Citt\xE0/QZ.MDB\r\nBANCO=3\r\n"));

    // A line the code page cannot hold is not rewritten with "?" in it.
    pf.write(INI, "\xEF\xBB\xBF" "ATTUALEDB=/dati/\xC5\x81\xC3\xB3" "d\xC5\xBA/QZ.MDB\r\nBANCO=2\r\n");
    qztest::ScriptedDomande dom;
    const QByteArray prima = pf.read(INI);
    EXPECT_FALSE(SCRIVI_INI("BANCO", "3"));
    EXPECT_EQ(pf.read(INI), prima);
    EXPECT_EQ(dom.asked.size(), 1);
    EXPECT_EQ(LEGGI_INI("ATTUALEDB"), QString::fromUtf8("/dati/Łódź/QZ.MDB"));
}

// A folder the program may not write to: the user hears it once, with the
// reason, and the program goes on; a write that works again is quiet, and a
// later failure is told again.
TEST(Ini, AReadOnlyFolderIsToldOnce)
{
    qztest::FileSystemProva fs;
    if (!fs.ok())
        GTEST_SKIP() << fs.perche().toStdString();
    qztest::ProgramFolder pf;
    qz::setProgramFolder(fs.path());
    ASSERT_TRUE(SCRIVI_INI("BANCO", "1"));
    const QByteArray prima = qztest::ProgramFolder::leggiFile(fs.file(INI));
    ASSERT_TRUE(fs.solaLettura(true));
    qztest::ScriptedDomande dom;
    for (int login = 0; login < 3; ++login)
        EXPECT_FALSE(SCRIVI_INI("LASTPASSWORD", "digest" + QString::number(login)));
    EXPECT_FALSE(SCRIVI_INI("ATTUALEBIL", "2"));
    ASSERT_EQ(dom.asked.size(), 1) << dom.asked.join(" / ").toStdString();
    EXPECT_TRUE(dom.asked[0].startsWith("IMPOSSIBILE SALVARE L'IMPOSTAZIONE LASTPASSWORD!"));
    EXPECT_TRUE(dom.asked[0].contains("Il disco e' di sola lettura")) << dom.asked[0].toStdString();
    EXPECT_EQ(qztest::ProgramFolder::leggiFile(fs.file(INI)), prima);

    ASSERT_TRUE(fs.solaLettura(false));
    EXPECT_TRUE(SCRIVI_INI("ATTUALEBIL", "2"));
    ASSERT_TRUE(fs.solaLettura(true));
    EXPECT_FALSE(SCRIVI_INI("ATTUALEBIL", "3"));
    EXPECT_EQ(dom.asked.size(), 2);
    ASSERT_TRUE(fs.solaLettura(false));
}

TEST(Ini, TheTwentyOneLineLimitHolds)
{
    qztest::ProgramFolder pf;
    pf.write(INI, lines(20));
    EXPECT_TRUE(SCRIVI_INI("NEW1", "a"));    // 21 lines
    const QByteArray full = pf.read(INI);
    EXPECT_FALSE(SCRIVI_INI("NEW2", "b"));   // a 22nd line would lock the file
    EXPECT_EQ(pf.read(INI), full);
    EXPECT_TRUE(SCRIVI_INI("K3", "c"));      // replacing still works
    EXPECT_TRUE(pf.read(INI).contains("\r\nK3=C\r\n"));

    pf.write(INI, lines(22));                // made longer by hand
    EXPECT_FALSE(SCRIVI_INI("K1", "x"));
    EXPECT_EQ(pf.read(INI), lines(22));
    EXPECT_EQ(LEGGI_INI("K22"), "22");
}

TEST(Ini, TextIsWindows1252)
{
    qztest::ProgramFolder pf;
    EXPECT_TRUE(SCRIVI_INI("NOME", QString::fromUtf8("caff\u00e8 \u20ac")));
    EXPECT_EQ(pf.read(INI), QByteArray("NOME=CAFF\xC8 \x80\r\n"));
    EXPECT_EQ(LEGGI_INI("nome"), QString::fromUtf8("CAFF\u00c8 \u20ac"));
}

// A write that fails tells the user once, naming the key and never the value.
TEST(Ini, AFailedWriteIsToldOnceWithoutTheValue)
{
    struct Caso {
        const char* nome;
        std::function<void(qztest::ProgramFolder&)> prepara;
    };
    const Caso casi[] = {
        {"riga senza =", [](qztest::ProgramFolder& pf) { pf.write(INI, "A=1\r\nGARBAGE\r\n"); }},
        {"21 righe", [](qztest::ProgramFolder& pf) { pf.write(INI, lines(21)); }},
        {"cartella", [](qztest::ProgramFolder& pf) { QDir(pf.path()).mkdir(INI); }},
    };
    for (const Caso& c : casi) {
        qztest::ProgramFolder pf;
        qztest::ScriptedDomande dom;
        c.prepara(pf);
        const QByteArray prima = pf.read(INI);
        EXPECT_FALSE(SCRIVI_INI("PASSWORD_FTP", "Segreto.9")) << c.nome;
        ASSERT_EQ(dom.asked.size(), 1) << c.nome;
        EXPECT_TRUE(dom.asked[0].startsWith("IMPOSSIBILE SALVARE L'IMPOSTAZIONE PASSWORD_FTP!")) << c.nome;
        EXPECT_FALSE(dom.asked[0].contains("Segreto")) << c.nome;
        EXPECT_EQ(pf.read(INI), prima) << c.nome;
    }
    // A write that succeeds asks nothing.
    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    EXPECT_TRUE(SCRIVI_INI("A", "1"));
    EXPECT_TRUE(dom.asked.isEmpty());
}

TEST(Ini, AFileThatDoesNotReadWholeIsNamedWithItsLine)
{
    qztest::ProgramFolder pf;
    QString motivo;
    EXPECT_TRUE(qz::INI_LEGGIBILE(&motivo));   // no file yet: a first start

    pf.write(INI, "A=1\r\n\r\n  \r\nB=2\r\n");  // blank lines are allowed
    EXPECT_TRUE(qz::INI_LEGGIBILE(&motivo));

    // The line's number and the key it starts with; never its text, which
    // may be a secret that lost its "=".
    struct Caso {
        QByteArray riga;
        QString chiave;    // "" : none named
        QString segreto;
    } casi[] = {
        {"SPAZZATURA", "", "SPAZZATURA"},
        {"PASSWORD_FTPSegreto.9", "PASSWORD_FTP", "Segreto.9"},
        {"password_op1_cliente Cliente1", "PASSWORD_OP1_CLIENTE", "Cliente1"},
        {"  PASSWORD_OP1 Admin1", "PASSWORD_OP1", "Admin1"},
        {"CODICE_SETTING:4321", "CODICE_SETTING", "4321"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.riga.toStdString());
        QFile::remove(pf.file("LOG_TX.TXT"));
        pf.write(INI, "A=1\r\n\r\n" + c.riga + "\r\nB=2\r\n");
        EXPECT_FALSE(qz::INI_LEGGIBILE(&motivo));
        EXPECT_TRUE(motivo.contains(pf.file(INI)));
        EXPECT_TRUE(motivo.contains("riga 3"));
        EXPECT_EQ(motivo.contains("(chiave " + c.chiave + ")"), !c.chiave.isEmpty()) << motivo.toStdString();
        EXPECT_FALSE(motivo.contains(c.segreto)) << motivo.toStdString();
        EXPECT_TRUE(pf.read("LOG_TX.TXT").contains("riga 3"));
        EXPECT_FALSE(pf.read("LOG_TX.TXT").contains(c.segreto.toLatin1()));
    }

    QFile::remove(pf.file(INI));
    ASSERT_TRUE(QDir(pf.path()).mkdir(INI));
    EXPECT_FALSE(qz::INI_LEGGIBILE(&motivo));
    EXPECT_TRUE(motivo.contains(pf.file(INI)));
    EXPECT_TRUE(motivo.contains("cartella"));
}

// A huge value is written whole to the file but quoted only in part by the
// operations log.
TEST(Ini, TheOperationsLogQuotesAHugeValueOnlyInPart)
{
    qztest::ProgramFolder pf;
    const QString valore = QString(100000, u'X') + QStringLiteral("FINE");
    ASSERT_TRUE(SCRIVI_INI("NOME_PUBBLICITA", valore));
    EXPECT_EQ(LEGGI_INI("NOME_PUBBLICITA"), valore);
    const QByteArray log = pf.read("LOG_OPERAZIONI.TXT");
    const QList<QByteArray> righe = log.split('\n');
    int citazioni = 0;
    for (const QByteArray& r : righe) {
        if (!r.contains("NOME_PUBBLICITA"))
            continue;
        ++citazioni;
        EXPECT_LT(r.size(), 400);
        EXPECT_TRUE(r.contains("XXXXXXXXXX"));
        EXPECT_TRUE(r.contains("(100004 caratteri)"));
        EXPECT_FALSE(r.contains("FINE"));
    }
    EXPECT_EQ(citazioni, 2);   // the write and the read
    // A short value stays whole.
    ASSERT_TRUE(SCRIVI_INI("BANCO", "7"));
    EXPECT_TRUE(pf.read("LOG_OPERAZIONI.TXT").contains("Put in ini, Chiave=BANCO, Valore=7"));
}
