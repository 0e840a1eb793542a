#pragma once
// Where the child windows of QZ's main window open and how big they are, in
// one table; the windows shown over it take theirs from geometria_dialoghi.h.
#include "geometria_dialoghi.h"
#include "menuprincipale.h"

class QMdiSubWindow;

namespace qz {

// Gives a child window, just added to the main window's MDI area, its place,
// size and caption buttons.
void collocaFiglia(QMdiSubWindow* s, Finestra f);

} // namespace qz
