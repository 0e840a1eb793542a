#pragma once
#include <QString>

namespace qz {

// Opens a file with the desktop's associated program.
void APRI_REPORT(const QString& path);
// Installs APRI_REPORT as the report printer's opener (called at start-up).
void installaApriReport();

} // namespace qz
