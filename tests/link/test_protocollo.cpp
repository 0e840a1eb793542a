// Field encoders, frames, answer classes and the address checks.
#include <gtest/gtest.h>

#include "helper_fakescale.h"
#include "link.h"
#include "prepara.h"
#include "protocollo.h"

using namespace qz;
using namespace qz::protocollo;

TEST(Protocollo, NumbersWithLeadingZeros)
{
    struct Caso { double v; int cifre; const char* atteso; };
    // The width counts digits and is a minimum: 100000 in five stays whole, and -2.5 in three
    // becomes "-003", with the sign added in front. Halves round away from zero, so 2.5 gives 3.
    const Caso casi[] = {
        {150, 5, "00150"},       {1.5 * 100, 5, "00150"}, {100000, 5, "100000"},
        {2.5, 1, "3"},           {-2.5, 3, "-003"},       {0.4999, 2, "00"},
        {12, 6, "000012"},       {0, 1, "0"},             {114.99999761581421, 5, "00115"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(numeroZeri(c.v, c.cifre), QByteArray(c.atteso)) << c.v << " " << c.cifre;
    // A single-precision price times 100 lands on the whole number.
    EXPECT_EQ(numeroZeri(static_cast<double>(1.15f) * 100.0, 5), QByteArray("00115"));
}

TEST(Protocollo, PlainNumbersBytesAndTexts)
{
    EXPECT_EQ(numero(7), QByteArray("7"));
    EXPECT_EQ(numero(-12), QByteArray("-12"));
    EXPECT_EQ(unByte(0), QByteArray(1, '\0'));
    EXPECT_EQ(unByte(255), QByteArray(1, '\xFF'));
    EXPECT_EQ(unByte(256), QByteArray(1, '\0'));  // outside a byte: neutral value
    EXPECT_EQ(testoSpazi(QStringLiteral("AB"), 5), QByteArray("AB   "));
    EXPECT_EQ(testoSpazi(QStringLiteral("ABCDEFG"), 3), QByteArray("ABC"));
    EXPECT_EQ(testoSpazi(QStringLiteral("caffè"), 6), QByteArray("caff\xE8 "));
    // The length is given because the literal holds NUL bytes, which would otherwise end the array
    // after "AB".
    EXPECT_EQ(testoZeri(QStringLiteral("AB"), 4), QByteArray("AB\0\0", 4));
    // A character outside Latin-1 becomes "?", so the field keeps its width.
    EXPECT_EQ(testoZeri(QStringLiteral("\u4E2D"), 2), QByteArray("?\0", 2));
    EXPECT_EQ(testoZeri(QString(), 2), QByteArray(2, '\0'));
}

TEST(Protocollo, LineCharactersAndFrames)
{
    EXPECT_EQ(carattereRiga(0), '0');
    EXPECT_EQ(carattereRiga(9), '9');
    // Past 9 the character simply goes on through ASCII: 48 + 10 is ':' and 48 + 17 is 'A'.
    EXPECT_EQ(carattereRiga(10), ':');
    EXPECT_EQ(carattereRiga(17), 'A');
    EXPECT_EQ(carattereRiga(35), 'S');
    EXPECT_EQ(frameRecord(MESS_PLU, 1, 12, OP_SCRIVI, "00150"),
              QByteArray("\x05\x01" "000012W00150\r\n"));
    // A setting has no six-digit key: the operation follows the sub byte directly, then come the
    // two characters of its code and the text.
    EXPECT_EQ(frameImpostazione(MESS_OPZIONI, 1, OP_SCRIVI, "00", "X"), QByteArray("\x15\x01W00X\r\n"));
    // The number travels as the character '3'. The literal is split because "\x113" would be read
    // as one longer hex escape.
    EXPECT_EQ(frameTestoFisso(MESS_TESTI_FISSI_2, 3, "T"), QByteArray("\x11" "3WT\r\n"));
    // Short commands are one bare byte, with no key and no line end.
    EXPECT_EQ(comandoBreve(COMANDO_P), QByteArray("p"));
    EXPECT_EQ(comandoBreve(COMANDO_P).size(), 1);
}

TEST(Protocollo, AnswerClasses)
{
    struct Caso { QByteArray r; bool errore; };
    // E0 and E4 are errors, and the line end is not needed to tell. E5, a lone E, a small e and an
    // empty answer are not, so silence is not classed as an error.
    const Caso casi[] = {
        {"OK\r\n", false}, {"E0\r\n", true}, {"E4", true},
        {"E5\r\n", false}, {"E", false},    {"", false},
        {"e1\r\n", false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ESITO_ERRORE(c.r), c.errore) << c.r.constData();
    EXPECT_EQ(ESITO_OK, QByteArray("OK\r\n"));
}

TEST(Protocollo, LineCountCodes)
{
    // From 1 to 10 lines the code is the digit n - 1, so 6 gives "5". The values outside that
    // range, 0, 11 and -3, fall back to "0".
    const std::pair<int, const char*> casi[] = {{0, "0"}, {1, "0"}, {2, "1"}, {6, "5"},
                                                {10, "9"}, {11, "0"}, {-3, "0"}};
    for (const auto& [n, atteso] : casi)
        EXPECT_EQ(CODICE_LINEE(n), QByteArray(atteso)) << n;
}

TEST(Link, AddressChecks)
{
    struct Caso { const char* testo; bool controlla; bool valido; const char* normale; };
    const Caso casi[] = {
        {"192.168.1.100", true, true, "192.168.1.100"},
        {"10.0.0", false, false, ""},
        {"", false, false, ""},
        {"192.168.1.1a", false, false, ""},
        {" 192.168.1.100", false, false, ""},
        {"1.2.3.4.5", true, false, ""},
        {"...", true, false, ""},
        {"192.168.001.010", true, true, "192.168.1.10"},
        {"256.1.1.1", true, false, ""},
    };
    for (const Caso& c : casi) {
        const QString t = QString::fromLatin1(c.testo);
        EXPECT_EQ(CONTROLLA_IP(t), c.controlla) << c.testo;
        QString n;
        EXPECT_EQ(IPV4_VALIDO(t, &n), c.valido) << c.testo;
        if (c.valido) {
            EXPECT_EQ(n, QString::fromLatin1(c.normale));
        }
    }
    EXPECT_TRUE(IP_OFFLINE(QStringLiteral("127.0.0.1")));
    // The comparison is on the text, so the same address written with padding zeros is not taken
    // as offline.
    EXPECT_FALSE(IP_OFFLINE(QStringLiteral("127.000.000.001")));
}

TEST(Link, FtpHostText)
{
    // Leading zeros are dropped from four good parts. The text with a trailing dot comes back
    // unchanged, while an empty, non-numeric or too large part gives an empty text.
    const std::pair<const char*, const char*> casi[] = {
        {"192.168.001.010", "192.168.1.10"}, {"10.0.0.7.", "10.0.0.7."}, {"1.2.3.4", "1.2.3.4"},
        {"1..2.3", ""}, {"1.2.x.4", ""}, {"1.2.70000.4", ""}};
    for (const auto& [in, out] : casi)
        EXPECT_EQ(TESTO_HOST_FTP(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(Link, PictureMarkerAndFile)
{
    const QByteArray m = MARCA_LOGO(7);
    EXPECT_TRUE(E_MARCA_LOGO(m));
    // One NUL byte and 14 characters make 15. The length must be given because the NUL comes
    // first, and the literal is split because "\000" would be read as a single octal escape.
    EXPECT_EQ(m, QByteArray("\0" "00007TXBIL.BMP", 15));
    EXPECT_FALSE(E_MARCA_LOGO(QByteArray("00007TXBIL.BMP")));
    // The group is recognised by all three parts in order: "p", the marker, "r".
    EXPECT_TRUE(E_GRUPPO_LOGO("p", m, "r"));
    EXPECT_FALSE(E_GRUPPO_LOGO("p", m, "s"));
    EXPECT_TRUE(FILE_LOGO_BILANCIA(3).endsWith(QStringLiteral("/00003TXBIL.BMP")));
}

TEST(FakeScaleHelper, SplitsTheStreamAsTheScaleReadsIt)
{
    QByteArray resto;
    // The 19 bytes hold a one-byte "p", a record that runs to its CR LF, a one-byte "r", a blank
    // and the start of another record. That last piece has no line end yet, so it must stay in
    // resto and not be counted as a message.
    const QList<QByteArray> m =
        qztest::dividiMessaggi(QByteArray("p\x05\x01" "000001W1\r\nr \x14\x03W0", 19), &resto);
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0], QByteArray("p"));
    EXPECT_EQ(m[1], QByteArray("\x05\x01" "000001W1\r\n"));
    EXPECT_EQ(m[2], QByteArray("r"));
    EXPECT_EQ(m[3], QByteArray(" "));
    EXPECT_EQ(resto, QByteArray("\x14\x03W0"));
}
