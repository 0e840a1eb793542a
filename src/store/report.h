#pragma once
// The report printer: the lines of STAMPE and the footer PiedeStampa.Rigo(0..3)
// written as QZREP.pdf in the program folder (A4, Courier bold, 40 lines a
// page), then handed to the installed opener.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace qz {

// Opens a finished report. The program installs the desktop opener
// (installaApriReport() in src/store/ui/apri_report.h); with none installed
// a report is written and not opened.
using ApriReport = std::function<void(const QString& path)>;
void setApriReport(ApriReport apri);

// Report geometry.
constexpr int REPORT_LARGHEZZA = 99;      // characters per line
constexpr int REPORT_RIGHE_PAGINA = 40;   // report lines per page

// Prints STAMPE (ascending Id) of Archivio.DB. orientamento 1 turns the
// pages by 90 degrees. Throws qz::db::Error on any failure (database not
// open, STAMPE missing, file not writable); the caller tells it. Returns
// true when something was printed (and the opener was called); an empty
// STAMPE says "NESSUNA RIGA DA STAMPARE!".
bool STAMPA_REPORT(const QString& titolo, const QString& intestazione,
                   int32_t orientamento = 0);

// Writes the given lines (then the dashes and the footer) to percorso;
// opens nothing. True when something was printed.
bool scriviReportPdf(const QString& titolo, const QString& intestazione,
                     int32_t orientamento, const QStringList& righe,
                     const QString& percorso);

QString reportPath(); // inProgramFolder("QZREP.pdf")

} // namespace qz
