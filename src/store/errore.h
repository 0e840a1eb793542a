#pragma once
// Failures of an action the user started. The trace log alone is not enough:
// a failure nobody sees reads as success, so each one is also shown.
#include <QString>
#include <exception>

class QFileDevice;

namespace qz {

// Shows the failure in a box titled "ERRORE" (testo, then the reason on its
// own line) and writes the same "ERRORE" line to the trace log. An empty
// reason shows the text alone.
void MOSTRA_ERRORE(const QString& testo, const QString& motivo = QString());

// Only the "ERRORE" line, for failures the caller tells in its own words
// (a run's end message, a status line).
void REGISTRA_ERRORE(const QString& testo, const QString& motivo = QString());

// The reason of a failed file operation in Italian (disk full, permission,
// not found...), the system's own words after it where they add something.
QString motivoFile(const QFileDevice& file);
// The same for a C library errno value.
QString motivoErrno(int numero);
// Why a path chosen as a file to read is none ("" when it is a regular file
// that can be opened for reading): a folder, a FIFO or a device (whose
// reading would never end or never begin), a link leading nowhere or round
// in a loop, a missing file, no permission.
QString motivoNonLeggibile(const QString& percorso);
// The reason carried by an exception: a database error's own (Italian) text,
// otherwise an Italian lead-in before the library's words.
QString motivoEccezione(const std::exception& e);
// A raw SQLite message (English) in Italian for the common cases
// (constraints, disk full, read-only, locked, damaged file); any other keeps
// SQLite's words after an Italian lead-in.
QString motivoSqlite(const QString& messaggio);

} // namespace qz
