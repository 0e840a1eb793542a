#pragma once
// Makes the category editor, the quick price change and the two PLU
// imports known to the main window's "PLU" menu.
namespace qz {
void REGISTRA_PLU2();
}
