#pragma once
// What the scale editor's own files share: the colours of its controls,
// the reading of a 16-bit number box and the list grid of "Lista".
#include <QColor>
#include <QString>
#include <cstdint>

class QListWidget;
class QWidget;

namespace qz::fbil {

inline const QColor Giallo(255, 255, 0);
inline const QColor Bianco(255, 255, 255);

// The number in a box as a 16-bit field; false when it does not fit.
bool numeroCorto(const QString& testo, int16_t& valore);

// The empty list grid of "Lista" over the window's pages.
QListWidget* nuovaLista(QWidget* finestra);

} // namespace qz::fbil
