#pragma once
// Small steps of the keyboard-only tests: a window opened with its focus
// inside, Tab until a control, text typed into the focused control and a
// file dialog answered with keys.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "helper_xwin.h"
#include "menuprincipale.h"

namespace tasti {

// Opens a child window from its menu item and waits for its first focus.
inline QWidget* apri(qz::Finestra f, const char* voce)
{
    auto* m = xwin::Principale::principale;
    xwin::clicMenu(m, voce);
    if (!qztest::attendiFinche([&] { return m->finestra(f) != nullptr; }))
        return nullptr;
    QWidget* w = m->finestra(f);
    xwin::attendiDisegno(w);
    xwin::attiva(m);
    qztest::attendiFinche([&] { return QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()); });
    return w;
}

// Tab until the focus reaches `dove`; false when it never does.
inline bool tabFino(QWidget* finestra, QWidget* dove, int massimo = 150)
{
    for (int i = 0; i < massimo && QApplication::focusWidget() != dove; ++i)
        xwin::tasto(finestra, Qt::Key_Tab);
    return QApplication::focusWidget() == dove;
}

// Types testo into the control that holds the focus, as keys of its window.
inline void digita(QWidget* w, const QString& testo)
{
    for (const QChar c : testo)
        QTest::keyClick(w->window()->windowHandle(), c.toLatin1());
    QCoreApplication::processEvents();
}

// While azione runs, the first file dialog that shows gets percorso typed
// over its name box (which has the focus as it opens) and Enter. False when
// none showed.
inline bool conFile(const std::function<void()>& azione, const QString& percorso)
{
    bool visto = false;
    QTimer guarda;
    guarda.setInterval(20);
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (visto || !d || !d->isVisible())
            return;
        visto = true;
        guarda.stop();
        xwin::attendiDisegno(d);
        xwin::attiva(d);
        auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_EQ(QApplication::focusWidget(), nome) << "the file name box has no focus";
        QTest::keyClick(d->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        digita(d, percorso);
        xwin::tasto(d, Qt::Key_Return);
    });
    guarda.start();
    azione();
    guarda.stop();
    return visto;
}

} // namespace tasti
