/*
 * Holds the one folder that the program's file paths are built from.
 */
#include "paths.h"

#include <QCoreApplication>

namespace qz {

namespace {
QString folder;
}

QString programFolder()
{
    // Before the application object exists the result is empty and is not kept, so a later call
    // can still fill it.
    if (folder.isEmpty() && QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    return folder;
}

void setProgramFolder(const QString& f) { folder = f; }

QString inProgramFolder(const QString& name) { return programFolder() + QLatin1Char('/') + name; }

} // namespace qz
