#pragma once
// Asks for a picture file, starting in the program's IMMAGINI folder.
#include <QString>

class QWidget;

namespace qz {

// The longest path the picture dialog hands back; a longer one counts as
// no choice.
constexpr int LunghezzaMassimaPercorso = 255;

// filtro: pairs of a description and a pattern, every item followed by a
// NUL character ("Bitmap\0*.bmp\0"); "Tutti" (*.*) is always added last.
// salva: save dialog instead of open. The chosen full path, or "" when
// cancelled. The current folder is left as it was.
QString SELEZIONA_FILE(QWidget* finestra, bool salva, const QString& titolo, const QString& filtro);

// The filter of every "SELEZIONA IMMAGINE" question, in the NUL form above.
QString FILTRO_FIGURE();

// The filter in the "description|pattern|..." form of the question seam,
// with "Tutti|*.*" appended.
QString filtroImmagini(const QString& filtro);

} // namespace qz
