#pragma once
// What the scale editor's own files share: the colouring of its controls,
// the reading of a 16-bit number box and the list grid of "Lista".
#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <cstdint>

class QListWidget;

namespace qz::fbil {

inline void coloraTesto(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

inline const QColor Giallo(255, 255, 0);
inline const QColor Bianco(255, 255, 255);

// The number in a box as a 16-bit field; false when it does not fit.
bool numeroCorto(const QString& testo, int16_t& valore);

// The empty list grid of "Lista" over the window's pages.
QListWidget* nuovaLista(QWidget* finestra);

} // namespace qz::fbil
