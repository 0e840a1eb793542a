#pragma once
// Makes the scale editor known to the main window ("GESTIONE BILANCE").
namespace qz {
void REGISTRA_FBIL();
} // namespace qz
