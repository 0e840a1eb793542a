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

} // namespace qz
