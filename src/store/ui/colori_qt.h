#pragma once
// The colours and fonts the windows are drawn with, made one way.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <cstdint>

class QPushButton;
class QWidget;

namespace qz {

// A colour of Colori (red + 256*green + 65536*blue) as a QColor.
QColor coloreVb(int32_t rgb);

// A font of the designs: family, size in points (fractions as designed,
// 9.75 or 11.25) and weight, the weight always set so that it never follows
// the parent's.
QFont carattere(const QString& nome, double punti, bool grassetto = false);

// One role of the widget's palette in a colour (text, base, highlight...);
// the background is drawn only where the style draws it anyway.
void coloraRuolo(QWidget* w, QPalette::ColorRole ruolo, const QColor& c);

// The widget's writing in a colour: captions, box text and button text
// (the roles WindowText, Text and ButtonText).
void coloreScritte(QWidget* w, const QColor& c);

// A box or list whose text stands on its base colour (the roles Base and
// Text), as every list and edit box of the windows is coloured.
void coloriTesto(QWidget* w, const QColor& base, const QColor& testo);

// The widget's background in a colour: the role (the window's unless told)
// set and filled.
void sfondo(QWidget* w, const QColor& c, QPalette::ColorRole ruolo = QPalette::Window);

// A panel and the buttons on it in one colour: window and button roles set
// and the background filled.
void sfondoPieno(QWidget* w, const QColor& c);

// A push button in a colour with black text. A style sheet: with the
// platform's style the button's palette colour would not show.
void pulsanteColorato(QPushButton* b, const QColor& c);

} // namespace qz
