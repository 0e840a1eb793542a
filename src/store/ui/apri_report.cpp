#include "apri_report.h"

#include <QDesktopServices>
#include <QUrl>

#include "report.h"

namespace qz {

void APRI_REPORT(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void installaApriReport()
{
    setApriReport(&APRI_REPORT);
}

} // namespace qz
