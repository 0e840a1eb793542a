#include "apri_report.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "errore.h"
#include "report.h"

namespace qz {

bool APRI_FILE(const QString& path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return true;
    // The file is written: without an opener the user must find it himself.
    MOSTRA_ERRORE(QStringLiteral("Nessun programma per aprire il file."),
                  QStringLiteral("Il file e' in: ") + QDir::toNativeSeparators(path));
    return false;
}

void APRI_REPORT(const QString& path) { APRI_FILE(path); }

void installaApriReport()
{
    setApriReport(&APRI_REPORT);
}

} // namespace qz
