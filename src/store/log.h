#pragma once
#include <QByteArray>
#include <QString>

namespace qz {

// The trace log's file name, in the program folder.
QString NOME_LOG_TX();
// Trace log LOG_TX.TXT: "tag |escaped text|" CR LF. An empty text writes nothing.
void SCRIVI_LOG_TX(const QString& tag, const QString& testo);
// The same for a protocol message kept as bytes (each byte its own code).
void SCRIVI_LOG_TX_BYTES(const QString& tag, const QByteArray& testo);
// Operations log LOG_OPERAZIONI.TXT: the escaped text alone.
void SCRIVI_LOG_OPERAZIONI(const QString& testo);

// Every byte outside 32..126 becomes "[code]".
QByteArray escapeLogBytes(const QByteArray& bytes);
// Text to Windows-1252 (unmappable -> '?'), then escaped.
QByteArray escapeLogText(const QString& text);

// Appends one line (bytes + CR LF) to a file, opened and closed in the call;
// a short append is cut back. False, with the reason, when the line is not
// there. Shared by both logs and by the virtual scale's log.
bool appendLogLine(const QString& path, const QByteArray& line, QString* motivo = nullptr);

} // namespace qz
