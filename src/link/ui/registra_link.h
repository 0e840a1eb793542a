#pragma once

namespace qz {

// Makes the transmit and reception windows known to the main window.
void REGISTRA_LINK();

} // namespace qz
