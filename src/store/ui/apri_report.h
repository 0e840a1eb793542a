#pragma once
#include <QString>

namespace qz {

// Opens a file with the desktop's associated program. With no program to
// open it the user is told where the file is; false then.
bool APRI_FILE(const QString& path);
// The report printer's opener: APRI_FILE on the finished report.
void APRI_REPORT(const QString& path);
// Installs APRI_REPORT as the report printer's opener (called at start-up).
void installaApriReport();

} // namespace qz
