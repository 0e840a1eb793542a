// The login window from the keyboard alone: Tab reaches both buttons, each
// shows the focus on its dark face, and Enter on "CONFERMA" logs in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "f_login.h"
#include "giro_tastiera.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "registra_finestre.h"
#include "state.h"

namespace {

// One login session runs through the whole test, so its order matters. The text typed first stays
// in the window while the focus is walked forwards and then backwards, and Enter on the button
// submits it. The walks must therefore leave the typed text intact.
TEST(TastieraLogin, TabReachesBothButtonsWithAVisibleFocusAndEnterOnConfermaLogsIn)
{
    xwin::Ambiente ambiente(false);
    qz::REGISTRA_FINESTRE();
    qz::F_LOGIN* login = qz::F_LOGIN::apri();
    ASSERT_NE(login, nullptr);
    xwin::attendiDisegno(login);
    xwin::attiva(login);
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    for (const char c : QByteArray("admin1"))
        QTest::keyClick(login->windowHandle(), c);

    const giro::Giro avanti = giro::giraConTab(login);
    giro::controllaGiro(login, avanti, "F_LOGIN");
    EXPECT_EQ(giro::controCorrente(login, avanti.visti).join("; ").toStdString(), "");
    giro::controllaGiro(login, giro::giraConTab(login, Qt::Key_Backtab), "F_LOGIN");

    QAbstractButton* conferma = xwin::pulsante(login, QStringLiteral("CONFERMA"));
    ASSERT_NE(conferma, nullptr);
    // Ten Tabs are the limit, so a button the focus never reaches ends in the assertion below and
    // not in an endless loop.
    for (int i = 0; i < 10 && QApplication::focusWidget() != conferma; ++i)
        xwin::tasto(login, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), conferma);
    xwin::tasto(login, Qt::Key_Return);
    ASSERT_TRUE(qztest::attendiFinche([] { return qz::MENUPRINCIPALE::istanza() != nullptr; }));
    EXPECT_EQ(qz::Operatore.FlgMaster, 1);
    qz::MENUPRINCIPALE* m = qz::MENUPRINCIPALE::istanza();
    m->close();
    // The main window is deleted by hand here, before ambiente leaves scope and is destroyed.
    delete m;
}

} // namespace
