#pragma once
// What the rest of the program calls of the sales totals windows.

namespace qz {

// Makes the stored totals window (menu "TOTALI": "VISUALIZZA TOTALI BANCO",
// "VISUALIZZA TOTALI OPERATORI") and the partial totals window ("TOTALI
// PARZIALI", toolbar "MONITORVEN") known to the main window.
void REGISTRA_TOTALI();

} // namespace qz
