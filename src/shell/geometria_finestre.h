#pragma once
// Where every window of QZ opens and how big it is, in one table: the child
// windows of the main window and the windows shown over it. The sizes are
// those of the whole window, frame and title included; what is left inside
// the real frame is the window's own area.
#include <QRect>
#include <QSize>
#include <Qt>

#include "menuprincipale.h"

class QMdiSubWindow;
class QWidget;

namespace qz {

// The windows shown over the main window (and SIMBAL's own window).
enum class Dialogo { FTX, FRX, FrmTXLogo, FrmCHECKDB, F_LOGIN, F_SETTING, F_PANELLO, FSOSTITUISCI, FMAIN };

struct Geometria {
    // Place and size in twips. A width or height of 0: as much as the
    // window's controls need.
    int sinistra = 0, alto = 0, larghezza = 0, altezza = 0;
    bool centrata = false;   // centred on the screen (the place is ignored)
    bool fissa = false;      // fixed border: the user cannot resize it
    // The caption buttons: any of Qt::WindowMinimizeButtonHint,
    // Qt::WindowMaximizeButtonHint and Qt::WindowCloseButtonHint.
    Qt::WindowFlags pulsanti;
};

const Geometria& geometria(Finestra f);
const Geometria& geometria(Dialogo d);

// The whole window's place and size in pixels; an empty size where the
// table leaves it to the controls.
QRect rettangoloPixel(const Geometria& g);

// The area a window's controls take up: from its top-left corner to a small
// margin past the farthest edge of the controls it shows, and no less than
// the size it was built at.
QSize dimensioneControlli(const QWidget* w);

// Gives a child window, just added to the main window's MDI area, its place,
// size and caption buttons.
void collocaFiglia(QMdiSubWindow* s, Finestra f);

// Gives a window shown over the main window its size, place and caption
// buttons; called before it is shown. Once shown, its size is corrected by
// the frame the window system really gave it.
void collocaDialogo(QWidget* w, Dialogo d);

} // namespace qz
