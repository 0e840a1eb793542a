#pragma once
// Where the windows shown over QZ's main window (and SIMBAL's own window)
// open and how big they are, in one table. The sizes are those of the whole
// window, frame and title included; what is left inside the real frame is
// the window's own area.
#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

namespace qz {

enum class Dialogo { FTX, FRX, FrmTXLogo, FrmCHECKDB, F_LOGIN, F_SETTING, F_PANELLO, FSOSTITUISCI, FMAIN };

// The sets of caption buttons the window tables give.
inline constexpr Qt::WindowFlags kMin = Qt::WindowMinimizeButtonHint;
inline constexpr Qt::WindowFlags kMax = Qt::WindowMaximizeButtonHint;
inline constexpr Qt::WindowFlags kChiudi = Qt::WindowCloseButtonHint;
inline constexpr Qt::WindowFlags kTutti = kMin | kMax | kChiudi;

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

// The whole window's place and size in pixels; an empty size where the
// table leaves it to the controls.
QRect rettangoloPixel(const Geometria& g);

// The area a window's controls take up: from its top-left corner to a small
// margin past the farthest edge of the controls it shows, and no less than
// the size it was built at.
QSize dimensioneControlli(const QWidget* w);

// Shows just the given caption buttons (and the title) on a window.
void impostaPulsanti(QWidget* w, Qt::WindowFlags pulsanti);

// Gives a window shown over the main window its size, place and caption
// buttons; called before it is shown. Once shown, its size is corrected by
// the frame the window system really gave it.
void collocaDialogo(QWidget* w, Dialogo d);

} // namespace qz
