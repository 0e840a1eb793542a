/*
 * Checks the Basic-style conversions: reading numbers, rounding, formatting, trimming and changing
 * case. Val keeps to the point whatever the locale, while IsNumeric, NumeroLocale and Format
 * follow the default QLocale, which these tests expect to be Italian on entry. Tests that change
 * the default locale or the C library's numeric locale set it back before they end, since both
 * belong to the whole process.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#include "db.h"
#include "vb.h"

using namespace qz;

TEST(Vb, ValReadsTheLeadingNumber)
{
    // Blanks are skipped even between digits, so "1 2 3" is 123, and reading stops at the first
    // character that does not fit: "2E" has no exponent digits and stays 2. Hexadecimal up to four
    // digits is a signed 16-bit number, so &HFFFF is -1 and &H8000 is -32768; &H10000 needs more
    // and is read as 32 bits, where &HFFFFFFFF is -1 again.
    const std::pair<const char*, double> cases[] = {
        {"", 0},          {"abc", 0},        {"12", 12},           {"  12", 12},
        {"\t\n 7", 7},    {"1 2 3", 123},    {"12,75", 12},        {"12.75", 12.75},
        {"-3.5", -3.5},   {"+4", 4},         {"- 5", -5},          {".5", 0.5},
        {"1.2.3", 1.2},   {"1e3", 1000},     {"1.5D2", 150},       {"2E", 2},
        {"1e-2x", 0.01},  {"&HFF", 255},     {"&hff", 255},        {"&HFFFF", -1},
        {"&H8000", -32768}, {"&H10000", 65536}, {"&HFFFFFFFF", -1}, {"&O17", 15},
        {"&H", 0},        {"12abc34", 12},   {"-", 0},             {"0012", 12},
        {"  12.5abc", 12.5}, {"&H1F", 31},    {"-.5", -0.5},        {"1e3", 1000},
        {" 1 2 . 5", 12.5}, {"1e+2", 100},     {"1E-1", 0.1},        {"--1", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(text)), value) << text;
}

TEST(Vb, IsNumericFollowsTheLocale)
{
    const std::pair<const char*, bool> italian[] = {
        {"12", true},      {" 12 ", true},    {"12,75", true},   {"-12,5", true},
        {"+3", true},      {"1.000", true},   {"1.000,5", true}, {"100.5", true},
        {"1,2,3", false},  {"", false},       {"   ", false},    {"abc", false},
        {"12a", false},    {",5", true},      {"1e3", true},     {"1e", false},
        {"&H1F", true},    {"&HZZ", false},   {"-", false},      {".5", false},
        {"1 2", false},    {"\t7", true},
        // Under Italian "." groups digits and its places are not checked,
        // so "1.5" reads as fifteen: a number all the same.
        {"1,5", true},     {"1.5", true},     {"1.5,25", true},  {"1,5.2", false},
    };
    // The table holds only under a decimal comma, so the test stops here if another locale is the
    // default.
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    for (const auto& [text, numeric] : italian)
        EXPECT_EQ(IsNumeric(QString::fromLatin1(text)), numeric) << text;

    // The checks up to the restoring line are EXPECT, not ASSERT: a failed one goes on and the
    // Italian default still comes back.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(IsNumeric("12.75"));
    EXPECT_TRUE(IsNumeric("1,000.5"));
    EXPECT_FALSE(IsNumeric("12.7.5"));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

TEST(Vb, NumeroLocaleReadsTheLocaleForm)
{
    // Unlike IsNumeric, which refuses the whole text, this reads as far as it can: "1,2,3" gives
    // 1.2 and "12,75x" gives 12.75. Points are dropped as group marks, so "1.5" is 15.
    const std::pair<const char*, double> italian[] = {
        {"1.000,5", 1000.5}, {"3,50", 3.5},   {" 12 ", 12},     {"", 0},
        {"abc", 0},          {"&H10", 16},    {"&O17", 15},     {" &HFF", 255},
        {"-2,5", -2.5},      {"1,2,3", 1.2},  {"1e3", 1000},    {"2,5e2", 250},
        {"1.5", 15},         {"12,75x", 12.75}, {"\t7,5\n", 7.5}, {",5", 0.5},
        {"1.234.567", 1234567}, {"-", 0},
    };
    ASSERT_EQ(QLocale().decimalPoint(), ",");
    for (const auto& [text, value] : italian)
        EXPECT_DOUBLE_EQ(NumeroLocale(QString::fromLatin1(text)), value) << text;

    // Where "," groups digits and "." is the point, the same text reads
    // the other way round.
    QLocale::setDefault(QLocale::c());
    EXPECT_DOUBLE_EQ(NumeroLocale("1,000.5"), 1000.5);
    EXPECT_DOUBLE_EQ(NumeroLocale("3.50"), 3.5);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

TEST(Vb, CIntRoundsHalfToEvenAndOverflows)
{
    // The range is checked after rounding: -32768.5 goes to the even -32768 and fits, while
    // 32767.5 in the list below goes to 32768 and overflows.
    const std::pair<double, int> cases[] = {
        {0.5, 0},   {1.5, 2},     {2.5, 2},         {-0.5, 0},        {-1.5, -2},
        {2.4, 2},   {2.6, 3},     {32767.4, 32767}, {-32768.4, -32768}, {-2.5, -2},
        {3.5, 4},   {-3.5, -4},   {-32768.5, -32768}, {32766.5, 32766},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CInt(in), out) << in;
    // Not-a-number has to end in the same overflow error as a value that is too large.
    for (double bad : {32767.5, -32768.6, 1e10, std::nan("")}) {
        try {
            CInt(bad);
            ADD_FAILURE() << bad;
        } catch (const db::Error& e) {
            EXPECT_EQ(e.numero(), 6);
            EXPECT_EQ(e.testo(), "Overflow");
        }
    }
    EXPECT_EQ(CLng(2147483647.0), 2147483647);
    EXPECT_EQ(CLng(-2.5), -2);
    // A double holds this half exactly; it rounds to the even 2147483648, one more than a 32-bit
    // signed number can hold.
    EXPECT_THROW(CLng(2147483647.5), db::Error);
    // 254.5 rounds to the even 254 and stays within a byte.
    EXPECT_EQ(CByte(254.5), 254);
    EXPECT_THROW(CByte(-1), db::Error);
}

TEST(Vb, FormatMasks)
{
    struct Case {
        double v;
        const char* mask;
        const char* out;
    };
    // Halves go away from zero here, unlike CInt: 2.5 gives 3 and -2.5 gives -3. Rounding works on
    // the decimal digits, since 2.675 and 1.005 are stored slightly below their written value and
    // still have to round up. A result that rounds to zero loses its sign, and "#.##" keeps the
    // comma even with no decimals after it.
    const Case cases[] = {
        {12.345, "#0.00", "12,35"},  {2.675, "#0.00", "2,68"},    {1.005, "#0.00", "1,01"},
        {0, "#0.00", "0,00"},        {0.5, "#0", "1"},            {1.5, "#0", "2"},
        {2.5, "#0", "3"},            {-2.5, "#0", "-3"},          {7, "000", "007"},
        {1234, "000", "1234"},       {12.5, "0000.00", "0012,50"}, {3, "00000", "00003"},
        {1.23456, "#0.000", "1,235"}, {-0.001, "#0.00", "0,00"},   {-1.25, "#0.0", "-1,3"},
        {1234567.891, "#,##0.00", "1.234.567,89"}, {0.5, "#.00", ",50"}, {5, "#.##", "5,"},
        {99.995, "#0.00", "100,00"}, {1e-7, "#0.000", "0,000"},   {123456789012.0, "#0", "123456789012"},
        {3, "0 kg", "3 kg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.v, c.mask), QString::fromUtf8(c.out)) << c.v << " " << c.mask;
}

TEST(Vb, NumbersAsTheRunTimeWritesThem)
{
    // A single is written with the few digits that identify it, so 0.1f is 0,1 and not the longer
    // value a double would show.
    const std::pair<float, const char*> singles[] = {
        {0, "0"}, {100, "100"}, {12.75f, "12,75"}, {0.1f, "0,1"}, {-3.5f, "-3,5"}, {1e10f, "1E+10"}};
    for (const auto& [v, out] : singles)
        EXPECT_EQ(CStrSng(v), out) << v;
}

TEST(Vb, TrimAndCaseKeepTheRest)
{
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("\tx\t"), "\tx\t");
    EXPECT_EQ(LTrim("  x "), "x ");
    EXPECT_EQ(RTrim("  x "), "  x");
    EXPECT_EQ(Trim("   "), "");
    // The full Unicode upper case of these two characters is two letters each; here they stay as
    // they are, so the length of the text never changes.
    const QString s = QString::fromUtf8("stra\u00dfe \u00e8 \ufb01x");
    EXPECT_EQ(UCase(s), QString::fromUtf8("STRA\u00dfE \u00c8 \ufb01X"));
    EXPECT_EQ(UCase(s).size(), s.size());
    EXPECT_EQ(LCase("ABC \u00c8"), QString::fromUtf8("abc \u00e8"));
}

// The application object hands the user's locale to the C library; under
// Italian the C library reads "12.5" as 12. Val must not follow it.
TEST(Vb, ValIgnoresTheProcessNumericLocale)
{
    QTemporaryDir locali;
    ASSERT_TRUE(locali.isValid());
    QProcess def;
    def.start(QStringLiteral("localedef"),
              {QStringLiteral("-i"), QStringLiteral("it_IT"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
               locali.filePath(QStringLiteral("it_IT.UTF-8"))});
    // The exit code is not looked at; what counts is that the numeric part of the locale was
    // written.
    if (!def.waitForFinished(-1) || def.exitStatus() != QProcess::NormalExit ||
        !QFile::exists(locali.filePath(QStringLiteral("it_IT.UTF-8/LC_NUMERIC"))))
        GTEST_SKIP() << "no Italian locale can be built here";

    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const QByteArray prima = std::setlocale(LC_NUMERIC, nullptr);
    const QByteArray percorso = qgetenv("LOCPATH");
    // An unset variable and an empty one both read as empty, so this flag decides whether LOCPATH
    // is put back or removed.
    const bool aveva = qEnvironmentVariableIsSet("LOCPATH");
    // The C library looks for locales in this folder when setlocale is called, so the variable
    // must be set first.
    qputenv("LOCPATH", QFile::encodeName(locali.path()));
    const char* it = std::setlocale(LC_NUMERIC, "it_IT.UTF-8");
    if (it) {
        EXPECT_EQ(std::strtod("12.5", nullptr), 12.0); // the trap itself
    }
    // The values are read under the Italian locale but checked only after locale and variable are
    // restored, so a skip or a failure leaves nothing changed. "3,7" gives 3 because Val stops at
    // the comma.
    const double letti[] = {Val("12.5"), Val("-.5"), Val("1.5e2"), Val("3,7")};
    std::setlocale(LC_NUMERIC, prima.constData());
    if (aveva)
        qputenv("LOCPATH", percorso);
    else
        qunsetenv("LOCPATH");
    if (!it)
        GTEST_SKIP() << "the Italian locale cannot be selected here";
    EXPECT_EQ(letti[0], 12.5);
    EXPECT_EQ(letti[1], -0.5);
    EXPECT_EQ(letti[2], 150.0);
    EXPECT_EQ(letti[3], 3.0);
}
