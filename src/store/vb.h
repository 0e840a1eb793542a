#pragma once
// The few Visual Basic run-time rules that the program's texts and files
// depend on, in one place: number reading (Val, IsNumeric), rounding
// conversions, number formats and blank-only trimming.
#include <QString>
#include <cstdint>

namespace qz {

// Reads the number at the start of a text: blanks, tabs and line feeds are
// skipped wherever they are, '.' is the decimal point, an exponent (E or D)
// is allowed, "&H"/"&O" read hexadecimal/octal; reading stops at the first
// character that cannot continue the number ("12,75" gives 12). No number: 0.
double Val(const QString& text);

// True when the text is a number by the current locale's rules: blanks
// around it, a sign, digits, the locale's group separators between digits,
// one decimal separator, an exponent; "&H1F" too. An empty text is not.
bool IsNumeric(const QString& text);

// A number typed in the locale's format: blanks around it ignored, "&H"/"&O"
// read as Val does, the locale's group separators dropped and its decimal
// separator read as the point ("1.000,5" is 1000.5 in Italian); the rest as
// Val reads it.
double NumeroLocale(const QString& text);

// Round half to even into 16 or 32 bits; outside the range (or NaN) throws
// qz::db::Error(6, "Overflow").
int16_t CInt(double v);
int32_t CLng(double v);
// Round half to even into 0..255; outside throws Error(6, "Overflow").
uint8_t CByte(double v);

// Formats a number with a mask such as "#0", "#0.00", "0000.00", "000",
// "#,##0.00": '0' is a digit always written, '#' one written only when
// needed, ',' in the integer part asks for group separators. Decimals are
// rounded half away from zero on the number's 15-digit decimal form. The
// decimal and group separators are those of QLocale().
QString Format(double v, const QString& mask);

// A single number as the run-time writes it (CStr): 7 significant digits,
// no blanks, the locale's decimal separator, no decimals when whole.
QString CStrSng(float v);

// Blank-only trimming (tabs and other white space stay).
QString Trim(const QString& s);
QString LTrim(const QString& s);
QString RTrim(const QString& s);

// Upper/lower case character by character: the length never changes.
QString UCase(const QString& s);
QString LCase(const QString& s);

} // namespace qz
