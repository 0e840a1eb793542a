/*
 * Turns typed or stored text into numbers and numbers back into text, following two sets of rules.
 * Val is locale-blind and reads the longest numeric start it can, while NumeroLocale, IsNumeric,
 * Format and cstr take their separators from QLocale(). NumeroLocale rewrites locale text into
 * Val's form and hands it over, so both end in the same conversion through cToDouble. CInt, CLng
 * and CByte share one pattern: round first, then check the range, then cast. Apart from two
 * constants and a C locale built on first use, the functions keep no state and need no order of
 * calls.
 */
#include "vb.h"

#include <QLocale>
#include <QRegularExpression>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "db.h"

namespace qz {

namespace {

// Plain ASCII ranges, because QChar::isDigit would also accept the digits of other scripts.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool isOctDigit(QChar c) { return c >= u'0' && c <= u'7'; }

// "&H"/"&O" literals: up to four digits are a 16-bit value, more a 32-bit
// one, both signed (so "&HFFFF" is -1), as the run-time reads them.
double radixValue(const QString& digits, int base)
{
    // "&H" with nothing usable after it arrives here as an empty string and counts as 0.
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const quint64 u = digits.toULongLong(&ok, base);
    // A failed conversion here means more than 64 bits, since the callers pass only digits valid
    // for the base.
    if (!ok)
        return 0;
    // Hexadecimal goes by the number of digits written, octal by the value: "FFFF" is -1 but
    // "0FFFF" is 65535, while octal "177777" (65535) is -1.
    const bool shortForm = base == 16 ? digits.size() <= 4 : u <= 0xFFFF;
    if (shortForm && u <= 0xFFFF)
        return static_cast<int16_t>(static_cast<uint16_t>(u));
    // Bits above the 32nd are dropped before the sign is applied, so "1FFFFFFFF" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(u & 0xFFFFFFFFu));
}

// The C numeric rules whatever the process locale: the application object
// takes the user's locale for the C library, and under Italian a plain
// strtod would stop at the "." of "12.5".
double cToDouble(const char* text)
{
    // Built once, at the first call, and kept for the life of the process; newlocale on each
    // number would be costly. If it cannot be created, the plain strtod is the fallback.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c ? strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
}

// Common exit of the range checks; being noreturn, it lets the callers cast right after the check.
[[noreturn]] void overflow() { throw db::Error(6, QStringLiteral("Overflow")); }

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double roundEven(double v)
{
    // nearbyint rounds half to even in the default rounding mode.
    return std::nearbyint(v);
}

} // namespace

double Val(const QString& text)
{
    // Blanks are removed before any parsing, so "1 2 3" reads as 123 and the scans below need not
    // think about them.
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n')
            s.append(c);

    // A lone "&" is too short for this branch and falls through to the decimal scan, which finds
    // no digit and returns 0.
    if (s.size() >= 2 && s.at(0) == u'&') {
        const QChar k = s.at(1).toUpper();
        if (k == u'H') {
            qsizetype i = 2;
            // The scan stops at the first foreign character, so "&HFG" is read as "F", that is 15.
            while (i < s.size() && isHexDigit(s.at(i)))
                ++i;
            return radixValue(s.mid(2, i - 2), 16);
        }
        // Without a letter after the "&" the digits are octal too, starting one place earlier:
        // "&17" is 15.
        qsizetype start = k == u'O' ? 2 : 1;
        qsizetype i = start;
        while (i < s.size() && isOctDigit(s.at(i)))
            ++i;
        return radixValue(s.mid(start, i - start), 8);
    }

    // The accepted characters are copied into a buffer of their own, so that strtod never meets
    // forms it would take by itself, such as "inf", "nan" or "0x".
    QByteArray num;
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        num.append(static_cast<char>(s.at(i++).unicode()));
    bool digits = false;
    // The test below 128 keeps out the non-ASCII digits that isDigit accepts and that a cast to
    // char would garble.
    while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        num.append(static_cast<char>(s.at(i++).unicode()));
        digits = true;
    }
    if (i < s.size() && s.at(i) == u'.') {
        num.append('.');
        ++i;
        while (i < s.size() && s.at(i).unicode() >= '0' && s.at(i).unicode() <= '9') {
            num.append(static_cast<char>(s.at(i++).unicode()));
            digits = true;
        }
    }
    // A sign or a point alone is no number, while ".5" and "5." both pass, as digits may stand on
    // either side of the point.
    if (!digits)
        return 0;
    if (i < s.size()) {
        const QChar e = s.at(i).toUpper();
        if (e == u'E' || e == u'D') {
            qsizetype j = i + 1;
            // The exponent is collected apart and joined only if it has digits: "12E" and "12E+"
            // give 12. It is written with "e" whatever letter was read, because strtod does not
            // know "D"; "1D3" gives 1000.
            QByteArray exp("e");
            if (j < s.size() && (s.at(j) == u'+' || s.at(j) == u'-'))
                exp.append(static_cast<char>(s.at(j++).unicode()));
            bool expDigits = false;
            while (j < s.size() && s.at(j).unicode() >= '0' && s.at(j).unicode() <= '9') {
                exp.append(static_cast<char>(s.at(j++).unicode()));
                expDigits = true;
            }
            if (expDigits)
                num.append(exp);
        }
    }
    return cToDouble(num.constData());
}

double NumeroLocale(const QString& text)
{
    QString s = text.trimmed();
    // Must come before the separators are touched: a radix literal has none and goes to Val as it
    // is.
    if (s.startsWith(u'&'))
        return Val(s);
    const QLocale loc;
    const QString gruppo = loc.groupSeparator();
    // The decimal separator first becomes a mark of its own, so that a group
    // separator "." is not read as the decimal point.
    s.replace(loc.decimalPoint(), QStringLiteral("\x01"));
    // An empty separator is skipped; there is nothing to drop.
    if (!gruppo.isEmpty())
        s.remove(gruppo);
    // The mark becomes the point only after the groups are gone. In Italian "1.000,5" passes
    // through "1.000", mark, "5", then "1000", mark, "5", and ends as "1000.5".
    s.replace(QChar(1), QLatin1Char('.'));
    return Val(s);
}

bool IsNumeric(const QString& text)
{
    const QLocale loc;
    const QString dec = loc.decimalPoint();
    const QString grp = loc.groupSeparator();
    // Line feeds are not blanks here, unlike in Val, so a text ending with one is not numeric.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };

    qsizetype b = 0, e = text.size();
    while (b < e && blank(text.at(b)))
        ++b;
    while (e > b && blank(text.at(e - 1)))
        --e;
    const QString s = text.mid(b, e - b);
    if (s.isEmpty())
        return false;

    if (s.size() >= 2 && s.at(0) == u'&') {
        const QChar k = s.at(1).toUpper();
        const qsizetype start = (k == u'H' || k == u'O') ? 2 : 1;
        // A prefix without digits is refused, although Val reads it as 0.
        if (start >= s.size())
            return false;
        // Each character up to the end must be a digit of the base; Val would stop at the first
        // bad one instead.
        for (qsizetype i = start; i < s.size(); ++i)
            if (k == u'H' ? !isHexDigit(s.at(i)) : !isOctDigit(s.at(i)))
                return false;
        return true;
    }

    qsizetype i = 0;
    if (s.at(i) == u'+' || s.at(i) == u'-') {
        ++i;
        // Blanks may stand between the sign and the digits, as in "- 5".
        while (i < s.size() && blank(s.at(i)))
            ++i;
    }
    // Checks the bounds itself, so the scans below can call it with an index at the end of the
    // text.
    auto isAsciiDigit = [&](qsizetype k) {
        return k < s.size() && s.at(k).unicode() >= '0' && s.at(k).unicode() <= '9';
    };
    bool digits = false;
    bool decimal = false;
    // Separators are compared as strings, since a locale's may be longer than one character. A
    // group separator counts only after a digit and before the decimal one; how many digits a
    // group holds is not checked, so "1,2" passes in English.
    while (i < s.size()) {
        if (isAsciiDigit(i)) {
            digits = true;
            ++i;
        } else if (!decimal && !dec.isEmpty() && s.mid(i, dec.size()) == dec) {
            decimal = true;
            i += dec.size();
        } else if (!decimal && digits && !grp.isEmpty() && s.mid(i, grp.size()) == grp) {
            i += grp.size();
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < s.size() && (s.at(i).toUpper() == u'E' || s.at(i).toUpper() == u'D')) {
        ++i;
        if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
            ++i;
        // An exponent letter needs digits after it: "12E" is refused here, while Val reads it as
        // 12.
        if (!isAsciiDigit(i))
            return false;
        while (isAsciiDigit(i))
            ++i;
    }
    // Anything left over makes the text not numeric, as in "12 kg".
    return i == s.size();
}

int16_t CInt(double v)
{
    const double r = roundEven(v);
    // The check is on the rounded value: 32767.4 passes as 32767, 32767.5 becomes 32768 and
    // overflows. It is written as a negation because comparisons with NaN are false, so NaN is
    // refused as well.
    if (!(r >= -32768.0 && r <= 32767.0))
        overflow();
    return static_cast<int16_t>(r);
}

int32_t CLng(double v)
{
    const double r = roundEven(v);
    // Both limits are exact in a double, so the comparison loses nothing; the cast is defined only
    // inside them.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        overflow();
    return static_cast<int32_t>(r);
}

uint8_t CByte(double v)
{
    const double r = roundEven(v);
    // -0.5 rounds to zero and is accepted; 255.5 rounds to 256 and is not.
    if (!(r >= 0.0 && r <= 255.0))
        overflow();
    return static_cast<uint8_t>(r);
}

QString Format(double v, const QString& mask)
{
    // Infinities and NaN have no digits to lay out, so the mask is ignored for them.
    if (!std::isfinite(v))
        return QString::number(v);
    static const QString numberChars = QStringLiteral("0#.,");
    qsizetype first = -1, last = -1;
    // Finds the first and last mask characters. Text before and after them is copied unchanged as
    // prefix and suffix; a mask without such characters is returned as it is.
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (numberChars.contains(mask.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return mask;
    const QString prefix = mask.left(first);
    const QString suffix = mask.mid(last + 1);
    const QString body = mask.mid(first, last - first + 1);
    const qsizetype dot = body.indexOf(u'.');
    const QString intMask = dot < 0 ? body : body.left(dot);
    QString decMask = dot < 0 ? QString() : body.mid(dot + 1);
    decMask.remove(u',');
    decMask.remove(u'.');
    const int minInt = static_cast<int>(intMask.count(u'0'));
    const bool grouping = intMask.contains(u',');
    const int decMax = static_cast<int>(decMask.size());
    // Decimals up to the last '0' are obligatory and those after it optional: "0.0#" gives decMin
    // 1 and decMax 2.
    const int decMin = static_cast<int>(decMask.lastIndexOf(u'0') + 1);

    // The number's 15-significant-digit decimal form, split at the point.
    const QString sci = QString::number(std::fabs(v), 'e', 14); // d.dddddddddddddde+XX
    // The digits are moved about as text from here on, so that no further binary rounding creeps
    // in. For 2.675 the mantissa is "267500000000000" and exp is 0, giving "2" and
    // "67500000000000".
    const qsizetype ePos = sci.indexOf(u'e');
    QString mant = sci.left(ePos);
    mant.remove(u'.');
    const int exp = sci.mid(ePos + 1).toInt();
    QString intDigits, fracDigits;
    if (exp >= 0) {
        if (mant.size() <= exp + 1) {
            // The number is larger than its 15 digits reach; zeros fill the places up to the
            // units.
            intDigits = mant + QString(exp + 1 - mant.size(), u'0');
        } else {
            intDigits = mant.left(exp + 1);
            fracDigits = mant.mid(exp + 1);
        }
    } else {
        intDigits = QStringLiteral("0");
        // A negative exponent leaves -exp - 1 zeros after the point: 0.05 has exp -2, so one zero
        // precedes the 5.
        fracDigits = QString(-exp - 1, u'0') + mant;
    }

    // Round half away from zero at decMax decimals.
    if (fracDigits.size() > decMax) {
        // One digit decides, and a 5 goes up whatever the sign: 2.675 at two decimals becomes
        // 2.68, though the nearest double lies slightly below 2.675.
        const bool up = fracDigits.at(decMax) >= u'5';
        fracDigits.truncate(decMax);
        if (up) {
            // Whole part and decimals are joined so that a carry can cross the point.
            QString all = intDigits + fracDigits;
            qsizetype k = all.size() - 1;
            while (k >= 0) {
                if (all.at(k) == u'9') {
                    all[k] = u'0';
                    --k;
                } else {
                    all[k] = QChar(all.at(k).unicode() + 1);
                    break;
                }
            }
            // All digits were 9 and the number gains one: 9.995 at two decimals goes from "999" to
            // "000" to "1000".
            if (k < 0)
                all.prepend(u'1');
            // Cut from the right, because the string may have grown at the left: "1000" becomes
            // "10" and "00".
            intDigits = all.left(all.size() - decMax);
            fracDigits = all.right(decMax);
        }
    }
    while (fracDigits.size() < decMax)
        fracDigits.append(u'0');
    // Only optional zeros go: 0.5 with "#0.0#" keeps "5", with "#0.00" it keeps "50".
    while (fracDigits.size() > decMin && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);

    while (intDigits.size() > 1 && intDigits.startsWith(u'0'))
        intDigits.remove(0, 1);
    // A zero whole part is dropped, then the '0's of the mask put back what they require: 0.5
    // gives ".50" with "#.00" and "0.50" with "#0.00".
    if (intDigits == QStringLiteral("0"))
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');

    const QLocale loc;
    if (grouping && intDigits.size() > 3) {
        const QString g = loc.groupSeparator();
        // Runs from right to left, so an insertion does not shift the places still to come:
        // 1234567 is cut at 4, then at 1.
        for (qsizetype k = intDigits.size() - 3; k > 0; k -= 3)
            intDigits.insert(k, g);
    }

    static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
    // The sign depends on the digits left after rounding: -0.004 with "#0.00" is written "0.00",
    // without a minus.
    const bool nonZero = (intDigits + fracDigits).contains(nonZeroDigit);
    QString out = prefix;
    if (v < 0 && nonZero)
        out.append(u'-');
    out.append(intDigits);
    // A point in the mask is written even when no decimals remain: 5 with "#0.##" ends in the
    // separator.
    if (dot >= 0)
        out.append(loc.decimalPoint()).append(fracDigits);
    out.append(suffix);
    return out;
}

namespace {
// The 'g' form drops trailing zeros and turns to an exponent for very large or small values. That
// part is split off so that its "e" becomes "E" and only the mantissa gets the locale's separator:
// 12345678 at 7 digits is "1,234568E+07" in Italian.
QString cstr(double v, int precision)
{
    // Catches negative zero too, which would otherwise be written "-0".
    if (v == 0)
        return QStringLiteral("0");
    QString s = QString::number(v, 'g', precision);
    const qsizetype e = s.indexOf(u'e');
    QString mant = e < 0 ? s : s.left(e);
    QString expo = e < 0 ? QString() : s.mid(e);
    if (!expo.isEmpty())
        expo = QStringLiteral("E") + expo.mid(1);
    mant.replace(u'.', QLocale().decimalPoint());
    return mant + expo;
}
} // namespace

// Seven digits hide the noise of widening to double: 0.1f becomes 0.100000001..., but is written
// as 0.1.
QString CStrSng(float v) { return cstr(static_cast<double>(v), 7); }

QString LTrim(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && s.at(b) == u' ')
        ++b;
    // A text made only of blanks gives an empty one.
    return s.mid(b);
}

QString RTrim(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1) == u' ')
        --e;
    return s.left(e);
}

QString Trim(const QString& s) { return LTrim(RTrim(s)); }

QString UCase(const QString& s)
{
    QString out = s;
    // QString::toUpper on the whole text could lengthen it, "ß" becoming "SS"; the mapping of a
    // single QChar cannot. The first write detaches the copy, so s is untouched.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = out.at(i).toUpper();
    return out;
}

QString LCase(const QString& s)
{
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = out.at(i).toLower();
    return out;
}

} // namespace qz
