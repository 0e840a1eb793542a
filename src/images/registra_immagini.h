#pragma once

namespace qz {

// Makes the picture windows known to the main window: the PLU picture
// library, the advertising window and the logo sender (modal).
void REGISTRA_IMMAGINI();

} // namespace qz
