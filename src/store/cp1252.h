#pragma once
#include <QByteArray>
#include <QString>

namespace qz {

// Windows-1252 on its own table. Encoding maps characters the code page
// lacks to '?'; decoding maps the five undefined bytes (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) to U+0081.. so that every byte string survives a round trip.
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);
// A text file's bytes as text: a UTF-8 byte-order mark is dropped; a file
// that is valid UTF-8 and holds bytes above 127 is read as UTF-8 (what
// spreadsheets write today), any other as Windows-1252.
QString fromTextFile(const QByteArray& bytes);
// The one-byte code of a character in Windows-1252, or '?' when it has none.
unsigned char cp1252Code(QChar c);
// The first character of the text that Windows-1252 cannot hold (one or two
// UTF-16 units), or "" when it holds them all. Compose the text first
// (QString::NormalizationForm_C): "e" and a combining accent fit as "é".
QString primoFuoriCp1252(const QString& text);
// How a character is named to the user: itself and its code, "Ł" (U+0141).
QString nomeCarattere(const QString& carattere);

} // namespace qz
