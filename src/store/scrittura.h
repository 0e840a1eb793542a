#pragma once
// The one way files reach the disk. A file is written to a temporary beside
// it and put in place only when every byte, the flush and the sync went
// through; on any failure the old file stays as it was, byte for byte, and
// the reason comes back in Italian.
#include <QByteArray>
#include <QString>

namespace qz {

// Writes dati as the whole content of percorso. A file already there keeps
// its permissions; a new one gets the usual ones (0666 less the umask).
// Returns false, with the reason in *motivo, when the file is not replaced.
bool scriviFileIntero(const QString& percorso, const QByteArray& dati, QString* motivo = nullptr);

// The same for a file only its owner may read (mode 0600 whatever it had).
bool scriviFilePrivato(const QString& percorso, const QByteArray& dati, QString* motivo = nullptr);

// Appends whole lines (the caller's bytes, line ends included) to percorso,
// creating it. A write that does not go through whole is cut back, so no
// torn line is left for the next one to be glued to.
bool aggiungiAlFile(const QString& percorso, const QByteArray& righe, QString* motivo = nullptr);

// Moves a file already written whole to a new name in one step (the old
// file of that name, if any, is replaced); false with the reason otherwise.
bool rinominaFile(const QString& da, const QString& a, QString* motivo = nullptr);

} // namespace qz
