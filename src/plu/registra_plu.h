#pragma once

namespace qz {

// Makes the article editor known to the main window (menu "PLU", "ARTICOLI").
void REGISTRA_PLU();

} // namespace qz
