/*
 * Converts stored colour numbers and font data to Qt types and applies colours to widgets. The
 * palette helpers copy the widget's palette, change the roles they need and set it back, so the
 * other roles keep their colours. Push buttons go through a style sheet instead.
 */
#include "colori_qt.h"

#include <QPushButton>
#include <QWidget>

namespace qz {

// Unpacks from the lowest byte up: 9221330 gives red 210, green 180, blue 140.
QColor coloreVb(int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

QFont carattere(const QString& nome, double punti, bool grassetto)
{
    QFont f(nome);
    f.setPointSizeF(punti);
    f.setBold(grassetto);
    return f;
}

void coloraRuolo(QWidget* w, QPalette::ColorRole ruolo, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(ruolo, c);
    w->setPalette(p);
}

void coloreScritte(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void coloriTesto(QWidget* w, const QColor& base, const QColor& testo)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, testo);
    w->setPalette(p);
}

void sfondo(QWidget* w, const QColor& c, QPalette::ColorRole ruolo)
{
    w->setAutoFillBackground(true);
    coloraRuolo(w, ruolo, c);
}

void sfondoPieno(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void pulsanteColorato(QPushButton* b, const QColor& c)
{
    // Replaces any style sheet the button already had; name() gives "#rrggbb", without
    // transparency.
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; }").arg(c.name()));
}

} // namespace qz
