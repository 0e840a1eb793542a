/*
 * Converts between Unicode text and Windows-1252 bytes with one table for 0x80 to 0x9F; every
 * other byte equals its code point. Encoding searches that table and decoding indexes it, so the
 * two directions stay in step. The reader of text files tries UTF-8 first and falls back to this
 * decoding.
 */
#include "cp1252.h"

#include <QList>
#include <QStringDecoder>
#include <array>

namespace qz {

namespace {

// 0x80..0x9F; the five undefined bytes decode to the C1 control of the same
// value so that every byte string survives a decode/encode round trip.
constexpr std::array<char16_t, 32> alti = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t decodeByte(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F)
        return alti[b - 0x80];
    return b;
}

} // namespace

unsigned char cp1252Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    // The euro sign U+20AC matches entry 0 and so becomes byte 0x80.
    for (int i = 0; i < 32; ++i)
        if (alti[i] == u)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

QString primoFuoriCp1252(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            return text.mid(i, 2);
        // A real '?' also encodes as '?', so it is excluded here; otherwise it would be reported
        // as a character that does not fit.
        if (c.isSurrogate() || (cp1252Code(c) == '?' && c != u'?'))
            return QString(c);
    }
    return {};
}

QString nomeCarattere(const QString& carattere)
{
    const QList<uint> codici = carattere.toUcs4();
    const uint codice = codici.isEmpty() ? 0 : codici.first();
    // At least four hexadecimal digits, padded with zeros: 0x141 gives U+0141 and 0x1F600 gives
    // U+1F600.
    const QString codiceTesto = QStringLiteral("U+%1").arg(codice, 4, 16, QLatin1Char('0')).toUpper();
    // A lone half of a pair, or a mark with nothing to sit on, is shown by
    // its code alone.
    const QChar primo = carattere.isEmpty() ? QChar() : carattere.at(0);
    if (carattere.isEmpty() || (primo.isSurrogate() && carattere.size() == 1) ||
        QChar::category(codice) == QChar::Mark_NonSpacing || QChar::category(codice) == QChar::Other_Control)
        return codiceTesto;
    return QLatin1Char('"') + carattere + QStringLiteral("\" (") + codiceTesto + QLatin1Char(')');
}

QByteArray toCp1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character outside the 16-bit plane is one character: one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(static_cast<char>(cp1252Code(c)));
    }
    return out;
}

QString fromCp1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(decodeByte(static_cast<unsigned char>(bytes.at(i))));
    return out;
}

QString fromTextFile(const QByteArray& bytes)
{
    QByteArray corpo = bytes;
    if (corpo.startsWith("\xEF\xBB\xBF"))
        corpo.remove(0, 3);
    bool alti = false;
    for (const char c : corpo) {
        // Where char is signed, bytes above 127 are negative, and without the cast this test would
        // not find them.
        if (static_cast<unsigned char>(c) > 127) {
            alti = true;
            break;
        }
    }
    if (alti) {
        // Stateless makes a sequence cut off at the end of the data count as an error instead of
        // being held for a later call, so such a file is read as Windows-1252.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString testo = utf8.decode(corpo);
        if (!utf8.hasError())
            return testo;
    }
    return fromCp1252(corpo);
}

} // namespace qz
