#include <gtest/gtest.h>

#include "cp1252.h"

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = qz::fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(qz::toCp1252(text), all);
}

TEST(Cp1252, MapsTheCodePageCharacters)
{
    struct Case {
        char16_t unicode;
        unsigned char code;
    };
    const Case cases[] = {
        {u'A', 'A'},    {0x00E8, 0xE8}, {0x20AC, 0x80}, {0x201C, 0x93}, {0x0160, 0x8A},
        {0x2122, 0x99}, {0x0178, 0x9F}, {0x0081, 0x81}, {0x008D, 0x8D}, {0x009D, 0x9D},
        {0x0000, 0x00}, {0x00FF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unicode));
        EXPECT_EQ(qz::cp1252Code(QChar(c.unicode)), c.code);
        EXPECT_EQ(qz::fromCp1252(QByteArray(1, char(c.code))), QString(QChar(c.unicode)));
    }
}

TEST(Cp1252, UnmappableBecomesQuestionMark)
{
    EXPECT_EQ(qz::cp1252Code(QChar(0x0100)), '?');
    EXPECT_EQ(qz::toCp1252(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    // A character outside the 16-bit plane is one '?', not two.
    EXPECT_EQ(qz::toCp1252(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    // The C1 controls without a code-page character of their own.
    EXPECT_EQ(qz::toCp1252(QString(QChar(0x0080))), QByteArray("?"));
}

TEST(Cp1252, TextFilesAreUnicodeOnlyWhenTheyReadAsUnicode)
{
    const struct {
        QByteArray byte;
        QString testo;
    } casi[] = {
        {"Caff\xC3\xA8", QString::fromUtf8("Caffè")},
        {"\xEF\xBB\xBF" "Caff\xC3\xA8", QString::fromUtf8("Caffè")},
        {"\xEF\xBB\xBF" "1;A", "1;A"},
        {"Caff\xE8", QString::fromUtf8("Caffè")},
        // A mark before bytes that are no UTF-8: dropped all the same.
        {"\xEF\xBB\xBF" "Caff\xE8", QString::fromUtf8("Caffè")},
        // Overlong form and a cut sequence: not UTF-8.
        {"A\xC0\xAF", QString::fromUtf8("AÀ¯")},
        {"\x80 \xC3", QString::fromUtf8("€ Ã")},
        {"", ""},
    };
    for (const auto& k : casi)
        EXPECT_EQ(qz::fromTextFile(k.byte), k.testo) << k.byte.toHex().constData();
}
