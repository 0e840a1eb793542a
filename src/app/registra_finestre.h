#pragma once

namespace qz {

// Makes every window of the subsystems known to the main window.
void REGISTRA_FINESTRE();

} // namespace qz
