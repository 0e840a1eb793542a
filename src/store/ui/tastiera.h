#pragma once
// What the keyboard does the same way in every window of the program:
// Enter presses the focused command button, and the control that holds the
// focus shows it with a frame (command buttons, lists; text boxes keep the
// editors' own yellow mark).

class QKeyEvent;
class QWidget;

namespace qz {

// Installs both rules on the application, once; each top-level window calls
// it when it is built.
void installaTastiera();

// Chains the Tab order of the window's own controls as a user reads them:
// row by row from the top, left to right within a row (controls whose top
// edges lie within the same 15 pixels share a row). A frame's controls go
// together where the frame stands.
void ordinaTab(QWidget* finestra);

// Enter or Space with no modifier but the keypad's: the key that chooses
// a picture as a click does.
bool tastoScelta(const QKeyEvent* k);

// True when w gets the focus frame (also any control with the property
// "qzCorniceFuoco" set).
bool conCorniceFuoco(const QWidget* w);

} // namespace qz
