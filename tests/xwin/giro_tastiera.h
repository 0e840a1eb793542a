#pragma once
// A walk through a window with Tab or Shift+Tab as a user makes it, on the X
// display: the controls reached, those that look the same with and without
// the focus, and a key that leaves the focus where it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QRect>
#include <QStringList>
#include <QComboBox>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdlib>
#include <QImage>
#include <QPushButton>
#include <QToolButton>

#include "helper_xwin.h"

namespace giro {

inline QString nome(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(nessuno)");
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return QStringLiteral("\"%1\"").arg(b->text());
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

inline bool comando(const QWidget* w)
{
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}

// The command buttons a user sees in the window now.
inline QList<QWidget*> comandiVisibili(QWidget* finestra)
{
    QList<QWidget*> l;
    for (QAbstractButton* b : finestra->findChildren<QAbstractButton*>())
        if (comando(b) && b->isVisibleTo(finestra) && b->isEnabled() && b->objectName() != "qt_scrollarea_hcontainer")
            l.append(b);
    return l;
}

// A button or a list must show a clear mark: at least three lines' worth of
// its outline in a plainly different colour. A text box only has to look
// different (its window colours it).
inline bool segnato(const QWidget* w, const QImage& acceso, const QImage& spento)
{
    if (acceso.size() != spento.size())
        return true;
    const bool cornice = comando(w) || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QComboBox*>(w)
                         || qobject_cast<const QPlainTextEdit*>(w);
    int diversi = 0;
    for (int y = 0; y < acceso.height(); ++y)
        for (int x = 0; x < acceso.width(); ++x) {
            const QRgb a = acceso.pixel(x, y), b = spento.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (d >= (cornice ? 80 : 1))
                ++diversi;
        }
    return diversi >= (cornice ? 3 * (w->width() + w->height()) : 1);
}

// What one walk with Tab (or Shift+Tab) from the focus of now saw.
struct Giro {
    QList<QWidget*> visti;      // the window's controls, in the order reached
    QStringList senzaSegno;     // reached but painted the same as unfocused
    QString bloccato;           // the control that kept the focus on a Tab
};

inline Giro giraConTab(QWidget* finestra, Qt::Key verso = Qt::Key_Tab, int massimo = 120)
{
    Giro g;
    QWidget* primo = QApplication::focusWidget();
    QWidget* prima = primo;
    QImage primaAcceso;
    if (prima && finestra->isAncestorOf(prima)) {
        g.visti.append(prima);
        xwin::attendiDisegno(prima);
        primaAcceso = xwin::cattura(prima);
    }
    for (int i = 0; i < massimo; ++i) {
        xwin::tasto(finestra, verso);
        QWidget* ora = QApplication::focusWidget();
        if (ora == prima) {
            g.bloccato = nome(ora);
            break;
        }
        const bool dentro = ora && finestra->isAncestorOf(ora);
        if (!primaAcceso.isNull() || dentro)
            xwin::attendiDisegno(finestra);
        // The control just left must now look different from when it held the focus.
        if (!primaAcceso.isNull() && !segnato(prima, primaAcceso, xwin::cattura(prima)))
            g.senzaSegno.append(nome(prima));
        primaAcceso = QImage();
        if (ora == primo)
            break;
        if (dentro) {
            if (!g.visti.contains(ora))
                g.visti.append(ora);
            primaAcceso = xwin::cattura(ora);
        }
        prima = ora;
    }
    return g;
}

// Every command button shown reached, every control reached marked, no key stuck.
inline void controllaGiro(QWidget* finestra, const Giro& g, const char* chi)
{
    EXPECT_TRUE(g.bloccato.isEmpty()) << chi << ": Tab stays in " << g.bloccato.toStdString();
    EXPECT_TRUE(g.senzaSegno.isEmpty()) << chi << ": no visible focus on " << g.senzaSegno.join(", ").toStdString();
    for (QWidget* b : comandiVisibili(finestra))
        EXPECT_TRUE(g.visti.contains(b)) << chi << ": " << nome(b).toStdString() << " never takes the focus";
}

// The steps of a walk that go back against the reading order: to a control
// wholly above the one left, or to one wholly left of it on the same line.
// The walk is read from its top-left control, so the one wrap from the last
// control to the first is no step back.
inline QStringList controCorrente(QWidget* finestra, QList<QWidget*> visti)
{
    QStringList indietro;
    if (visti.size() < 2)
        return indietro;
    const auto posto = [&](const QWidget* w) { return QRect(w->mapTo(finestra, QPoint(0, 0)), w->size()); };
    const auto primoSu = std::min_element(visti.begin(), visti.end(), [&](const QWidget* a, const QWidget* b) {
        const QRect ra = posto(a), rb = posto(b);
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    std::rotate(visti.begin(), primoSu, visti.end());
    for (qsizetype i = 1; i < visti.size(); ++i) {
        const QRect a = posto(visti[i - 1]), b = posto(visti[i]);
        const bool sopra = b.bottom() < a.top();
        // A tall control beside two rows shares neither.
        const bool stessaRiga = b.center().y() >= a.top() && b.center().y() <= a.bottom()
                                && a.center().y() >= b.top() && a.center().y() <= b.bottom();
        if (sopra || (stessaRiga && b.right() < a.left()))
            indietro << nome(visti[i - 1]) + QStringLiteral(" -> ") + nome(visti[i]);
    }
    return indietro;
}

} // namespace giro
