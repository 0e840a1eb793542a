#pragma once
#include <QString>

namespace qz {

// ORBCFG.INI in the program folder, one key at a time, no cache.
QString LEGGI_INI(const QString& chiave);
// Returns false when the write failed (the failure is also logged under "ERRORE").
bool SCRIVI_INI(const QString& chiave, const QString& valore);

// Keys whose values keep their case; secrets are also never logged.
bool isCaseKeptKey(const QString& chiave);
bool isNeverLoggedKey(const QString& chiave);

QString settingsFilePath(); // inProgramFolder("ORBCFG.INI")

} // namespace qz
