#pragma once
#include <QString>

namespace qz {

// ORBCFG.INI in the program folder, one key at a time, no cache.
QString LEGGI_INI(const QString& chiave);
// Returns false when the write failed: the failure is logged under "ERRORE"
// and the user is told; a value the file cannot hold (a line break, a
// character outside Windows-1252) is refused. The same failure to write the
// file again (a read-only folder) is only logged until a write succeeds.
bool SCRIVI_INI(const QString& chiave, const QString& valore);

// True when the settings file is missing or reads whole. False, with the
// reason (the file and, for a malformed line, its number and the settings
// key it starts with; never its text, which may hold a secret) in
// *errore, when it is not a readable file or a non-blank line has no "=".
bool INI_LEGGIBILE(QString* errore = nullptr);

// Keys whose values keep their case; secrets are also never logged.
bool isCaseKeptKey(const QString& chiave);
bool isNeverLoggedKey(const QString& chiave);

QString settingsFilePath(); // inProgramFolder("ORBCFG.INI")

} // namespace qz
