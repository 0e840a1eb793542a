/*
 * Checks an amount entry in which each accepted digit joins at the right and the text is rebuilt
 * with the set decimals and separator, zeros filling the places not yet typed. The tests take a
 * configured entry from pronto, feed it through SetImporto or Add, and compare GetTesto with the
 * exact text. They also pin what is ignored: empty amounts, anything but a single ASCII digit, and
 * digits beyond the capacity.
 */
#include <gtest/gtest.h>

#include "clsdigit2txt.h"

using qz::ClsDigit2Txt;

namespace {

struct Caso {
    int decimali;
    const char* separatore;
    const char* importo;  // SetImporto first, when not null
    const char* digitato; // each character through Add
    const char* atteso;
};

ClsDigit2Txt pronto(int decimali, const char* separatore)
{
    // A new object has no decimals and an empty separator, so both are set before the first digit
    // goes in.
    ClsDigit2Txt c;
    c.setNumeroDecimali(static_cast<int16_t>(decimali));
    c.setSeparatoreDecimali(QString::fromUtf8(separatore));
    c.Clear();
    return c;
}

} // namespace

TEST(Digit2Txt, DigitsEnterAtTheRight)
{
    // A separator inside the imported text is dropped, not read as the decimal point: "12,3" gives
    // the digits 1, 2, 3 and so "1,23" with two decimals.
    const Caso casi[] = {
        {2, ",", nullptr, "", "0,00"},
        {2, ",", nullptr, "5", "0,05"},
        {2, ",", nullptr, "1234", "12,34"},
        {2, ",", nullptr, "001", "0,01"},
        {2, ",", "12,34", "", "12,34"},
        {2, ",", "1.234,5", "", "123,45"},
        {2, ",", "12,3", "", "1,23"},
        {2, "", nullptr, "1234", "1234"},
        {0, ",", nullptr, "", "0"},
        {0, "", nullptr, "12", "12"},
        {0, ",", nullptr, "05", "05"},
        {3, ",", nullptr, "7", "0,007"},
        {3, ",", nullptr, "123456", "123,456"},
        {1, ".", "15", "7", "15.7"}, // SetImporto 15 then 7: 157 with one decimal
        {2, ",", "-4,50", "", "4,50"},   // the sign is not a digit
        {0, ",", "1x2", "3", "123"},     // other characters are dropped
        {2, ",", "", "9", "0,09"},       // empty text: nothing replaced
        {-1, ",", nullptr, "42", "42"},  // a negative count works as no decimals
    };
    for (const Caso& c : casi) {
        ClsDigit2Txt e = pronto(c.decimali, c.separatore);
        if (c.importo)
            e.SetImporto(QString::fromUtf8(c.importo));
        for (const char ch : QByteArray(c.digitato))
            e.Add(QString(QLatin1Char(ch)));
        EXPECT_EQ(e.GetTesto(), QString::fromUtf8(c.atteso))
            << c.decimali << " '" << c.separatore << "' " << (c.importo ? c.importo : "-") << " "
            << c.digitato;
    }
}

TEST(Digit2Txt, OnlySingleDigitsAreTaken)
{
    ClsDigit2Txt e = pronto(2, ",");
    e.Add("1");
    // The last one is the Arabic-Indic three, a digit to Unicode and to QChar::isDigit. Had one of
    // these been taken as a digit, the 1 would have moved left.
    for (const QString& altro : {QString("12"), QString(), QString("-"), QString(","), QString("a"),
                                 QString(" "), QString::fromUtf8("٣")})
        e.Add(altro);
    EXPECT_EQ(e.GetTesto(), "0,01");
}

TEST(Digit2Txt, EmptyImportoKeepsTheEntryAndClearEmptiesIt)
{
    ClsDigit2Txt e = pronto(2, ",");
    e.Add("4");
    e.Add("2");
    e.SetImporto(QString());
    EXPECT_EQ(e.GetTesto(), "0,42");
    e.Clear();
    EXPECT_EQ(e.GetTesto(), "0,00");
}

TEST(Digit2Txt, HoldsAHundredAndOneDigitsAndIgnoresTheNext)
{
    ClsDigit2Txt e = pronto(0, ",");
    QString attese;
    // The digits run from 1 to 9 and round again, so a lost, doubled or shifted one shows in the
    // comparison.
    for (int i = 0; i < ClsDigit2Txt::MaxCifre; ++i) {
        const QString d = QString::number((i % 9) + 1);
        e.Add(d);
        attese += d;
    }
    EXPECT_EQ(e.GetTesto(), attese);
    e.Add("0"); // the 102nd digit
    EXPECT_EQ(e.GetTesto(), attese);

    // With more decimals than cells the text still has every place.
    ClsDigit2Txt f = pronto(105, ",");
    // The 9 takes the last of 105 places, which leaves 104 zeros between it and the comma.
    f.Add("9");
    EXPECT_EQ(f.GetTesto(), "0," + QString(104, '0') + "9");
}

TEST(Digit2Txt, PropertiesAreStoredAndDoNotChangeTheText)
{
    ClsDigit2Txt e;
    EXPECT_EQ(e.NumeroDecimali(), 0);
    EXPECT_EQ(e.SeparatoreDecimali(), QString());
    EXPECT_EQ(e.CifreRaggruppate(), 0);
    EXPECT_EQ(e.SeparatoreRaggruppate(), QString());
    e.setNumeroDecimali(2);
    e.setSeparatoreDecimali(",");
    e.setCifreRaggruppate(3);
    e.setSeparatoreRaggruppate(".");
    e.Clear();
    // Seven digits with two decimals leave 12345 before the comma; grouping by three would give
    // 12.345,67.
    for (const char* d : {"1", "2", "3", "4", "5", "6", "7"})
        e.Add(d);
    EXPECT_EQ(e.NumeroDecimali(), 2);
    EXPECT_EQ(e.SeparatoreDecimali(), ",");
    EXPECT_EQ(e.CifreRaggruppate(), 3);
    EXPECT_EQ(e.SeparatoreRaggruppate(), ".");
    EXPECT_EQ(e.GetTesto(), "12345,67"); // no group separators
}
