#pragma once
// Checks of a window as its user sees it, in the fonts this machine has:
// where a control lies in its window, whether its caption fits the room
// the style leaves it, and which colour is really painted.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <cstdlib>

namespace qztest {

// Gives a child window in the main window's area the outer size it was
// designed with, frame and title included, as the main window does; the
// window's own limits give way. Returns its sub-window (null outside one).
inline QMdiSubWindow* cornice(QWidget* w, const QSize& esterna)
{
    auto* s = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (!s)
        return nullptr;
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    s->showNormal();
    s->resize(esterna);
    return s;
}

// A control's rectangle in the coordinates of one of its ancestors.
inline QRect rettangoloIn(const QWidget* w, const QWidget* antenato)
{
    return QRect(w->mapTo(antenato, QPoint(0, 0)), w->size());
}

// The room the style leaves a control's caption, in its own coordinates.
inline QRect spazioDidascalia(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        QStyle::SubElement parte = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(b))
            parte = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(b))
            parte = QStyle::SE_RadioButtonContents;
        return b->style()->subElementRect(parte, &opt, b);
    }
    return w->contentsRect();
}

// Whether a control's own caption (its "\n" start new lines; a label that
// wraps may wrap) fits the room it has, in the control's font.
inline bool didascaliaEntra(const QWidget* w)
{
    QString testo;
    int a_capo = 0;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        testo = b->text();
    } else if (auto* l = qobject_cast<const QLabel*>(w)) {
        testo = l->text();
        a_capo = l->wordWrap() ? int(Qt::TextWordWrap) : 0;
    }
    if (testo.isEmpty())
        return true;
    const QRect spazio = spazioDidascalia(w);
    const QRect r = QFontMetrics(w->font()).boundingRect(spazio, Qt::AlignCenter | a_capo, testo);
    return spazio.contains(r);
}

// The colour painted at `p` (the control's coordinates), from its grab.
inline QColor colorePitturato(QWidget* w, const QPoint& p)
{
    const QImage img = w->grab().toImage();
    return img.pixelColor(p * img.devicePixelRatio());
}

// Two colours alike within `tolleranza` on every channel (a style's
// gradient shades a button's face a little).
inline bool coloriSimili(const QColor& a, const QColor& b, int tolleranza = 16)
{
    return std::abs(a.red() - b.red()) <= tolleranza && std::abs(a.green() - b.green()) <= tolleranza &&
           std::abs(a.blue() - b.blue()) <= tolleranza;
}

} // namespace qztest
