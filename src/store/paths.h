#pragma once
#include <QString>

namespace qz {

// The folder that holds the executables; logs, settings, reports and the
// picture folders live there whatever the current folder is.
QString programFolder();
// Set once at start (from the executable's folder) and by tests.
void setProgramFolder(const QString& folder);
// programFolder() + "/" + name.
QString inProgramFolder(const QString& name);

} // namespace qz
