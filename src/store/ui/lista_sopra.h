#pragma once
// A list laid over a window's controls to pick a row (the editors' "Lista"):
// the keyboard works it as the mouse does.
#include <functional>

class QAbstractItemView;
class QMenu;

namespace qz {

// Once the list shows it takes the focus with its first row current; Enter
// opens the current row as a double click does (apri gets the row); the
// Menu key and Shift+F10 open menu (when given) beside that row. While the
// list shows, the controls it covers leave the Tab walk, so Tab and the
// arrows never reach a control the user cannot see; they come back when it
// goes.
void listaSopra(QAbstractItemView* lista, std::function<void(int riga)> apri, QMenu* menu = nullptr);

} // namespace qz
