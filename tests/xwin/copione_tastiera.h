#pragma once
// A recorded key script played on the X display as a user types it: each
// step waits until the program is ready for it (a window shown, a run
// ended), may save a screenshot, then gives its keys to whatever window
// holds the keyboard now: an open menu, a message box, a modal window or
// the main window. The keys go out from the event loop, so a step that
// opens a modal window does not hold the script: the next step types into it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "helper_xwin.h"

namespace copione {

struct Passo {
    const char* cosa = "";                // what the user does, for the failure message
    std::function<bool()> pronto = {};    // waited for before the keys (none: at once)
    QString tasti = {};                   // "alt+p a", "'PANE' enter", "tab*3"; see premi()
    QString schermata = {};               // saved before the keys, when named
    std::function<void()> dopo = {};      // checks once the keys went out
};

// The window that takes the keys now. No window manager runs here: once a
// modal window has gone, the main window is given the keyboard again, as a
// window manager would.
inline QWidget* bersaglio()
{
    if (QWidget* p = QApplication::activePopupWidget())
        return p;
    if (QWidget* m = QApplication::activeModalWidget())
        return m;
    if (QWidget* a = QApplication::activeWindow())
        return a;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(t) && t->isVisible()) {
            xwin::attiva(t);
            return t;
        }
    return nullptr;
}

// One key or one quoted text: "enter", "esc", "tab", "backtab", "f10",
// "ctrl+f4", "alt+p", "a", "7", "'MELE'"; "tab*3" repeats.
inline void premi(const QString& gettone)
{
    if (gettone.startsWith(QLatin1Char('\'')) && gettone.endsWith(QLatin1Char('\'')) && gettone.size() >= 2) {
        for (const QChar c : gettone.mid(1, gettone.size() - 2))
            if (QWidget* w = bersaglio())
                QTest::keyClick(w->windowHandle(), c.toLatin1());
        return;
    }
    QString nome = gettone;
    int volte = 1;
    if (const int stella = nome.indexOf(QLatin1Char('*')); stella > 0) {
        volte = nome.mid(stella + 1).toInt();
        nome = nome.left(stella);
    }
    Qt::KeyboardModifiers mod;
    QStringList parti = nome.split(QLatin1Char('+'));
    const QString tasto = parti.takeLast().toLower();
    for (const QString& m : parti) {
        if (m == QLatin1String("ctrl"))
            mod |= Qt::ControlModifier;
        else if (m == QLatin1String("alt"))
            mod |= Qt::AltModifier;
        else if (m == QLatin1String("shift"))
            mod |= Qt::ShiftModifier;
    }
    static const QHash<QString, Qt::Key> nomi = {
        {"enter", Qt::Key_Return}, {"esc", Qt::Key_Escape}, {"tab", Qt::Key_Tab}, {"backtab", Qt::Key_Backtab},
        {"left", Qt::Key_Left},    {"right", Qt::Key_Right}, {"up", Qt::Key_Up}, {"down", Qt::Key_Down},
        {"backspace", Qt::Key_Backspace}, {"alt", Qt::Key_Alt}, {"f4", Qt::Key_F4}, {"f10", Qt::Key_F10},
    };
    Qt::Key k = nomi.value(tasto, Qt::Key_unknown);
    if (k == Qt::Key_unknown) {
        const QKeySequence s(tasto.toUpper());
        if (s.isEmpty()) {
            ADD_FAILURE() << "unknown key " << gettone.toStdString();
            return;
        }
        k = s[0].key();
    }
    for (int i = 0; i < volte; ++i) {
        QWidget* w = bersaglio();
        if (!w) {
            ADD_FAILURE() << "no window takes the key " << gettone.toStdString();
            return;
        }
        // Alt alone: pressed and released as a user does, for the menu bar.
        if (k == Qt::Key_Alt) {
            QTest::keyPress(w->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(w->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
        } else {
            QTest::keyClick(w->windowHandle(), k, mod);
        }
    }
}

// The keys of a step: blank-separated, a quoted text kept whole.
inline QStringList gettoniDi(const QString& tasti)
{
    QStringList l;
    QString g;
    bool virgolette = false;
    for (const QChar c : tasti) {
        if (c == QLatin1Char('\''))
            virgolette = !virgolette;
        if (c == QLatin1Char(' ') && !virgolette) {
            if (!g.isEmpty())
                l << g;
            g.clear();
        } else {
            g += c;
        }
    }
    if (!g.isEmpty())
        l << g;
    return l;
}

// Waits up to ms milliseconds, the event loop running, for fatto().
inline bool entro(int ms, const std::function<bool()>& fatto)
{
    QElapsedTimer t;
    t.start();
    while (!fatto()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

inline QString cartella()
{
    QString d = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (d.isEmpty())
        d = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(d);
    return d;
}

// Plays the steps in order; false (the step named) when one waited in vain.
// A key that opens a modal window ends its step: the rest of the step would
// wait until that window closed.
inline bool recita(const QList<Passo>& passi, int attesaMs = 20000)
{
    int i = 0;
    bool fermo = false;
    bool inviato = false;
    QElapsedTimer tempo;
    tempo.start();
    QTimer t;
    t.setInterval(60);
    QObject::connect(&t, &QTimer::timeout, [&] {
        if (fermo || i >= passi.size())
            return;
        const Passo& p = passi[i];
        if (inviato) {
            // The keys went out; their checks run once the program took them.
            inviato = false;
            if (p.dopo)
                p.dopo();
            ++i;
            tempo.restart();
            return;
        }
        // A moment between steps, as between a user's keys.
        if (tempo.elapsed() < 150)
            return;
        if (p.pronto && !p.pronto()) {
            if (tempo.elapsed() > attesaMs) {
                ADD_FAILURE() << "step " << i + 1 << " (" << p.cosa << "): the program never got ready for it";
                fermo = true;
            }
            return;
        }
        QWidget* w = bersaglio();
        if (!p.schermata.isEmpty() && w) {
            QTest::qWait(150);
            xwin::cattura(w).save(cartella() + QLatin1Char('/') + p.schermata + QStringLiteral(".png"));
        }
        // From the event loop: a modal window the keys open does not hold the script.
        const QStringList gettoni = gettoniDi(p.tasti);
        inviato = true;
        QTimer::singleShot(0, qApp, [gettoni] {
            for (const QString& g : gettoni) {
                premi(g);
                QCoreApplication::processEvents();
            }
        });
    });
    t.start();
    while (!fermo && i < passi.size())
        QTest::qWait(30);
    t.stop();
    return !fermo;
}

} // namespace copione
