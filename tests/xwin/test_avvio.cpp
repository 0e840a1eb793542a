// The start of the program on an X display: the login window, the password
// typed and confirmed with Enter, and the main window it opens (menus,
// toolbar and info bar).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "colori_qt.h"
#include "f_login.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "registra_finestre.h"
#include "set_info.h"
#include "state.h"

namespace {

TEST(Avvio, LoginWindowLogsTheAdministratorInWithEnterAndShowsTheMainWindow)
{
    xwin::Ambiente ambiente(false);
    qz::REGISTRA_FINESTRE();
    qz::F_LOGIN* login = qz::F_LOGIN::apri();
    ASSERT_NE(login, nullptr);
    xwin::Attese a;
    a.nome = QStringLiteral("F_LOGIN");
    a.cornice = {0, 0, 9690, 6360};
    a.centrata = true;
    a.sfondo = qz::coloreVb(qz::Colori.Colore11);
    xwin::controlla(login, login, a);

    // The password goes where the focus already is, then Enter.
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    QWindow* finestra = login->windowHandle();
    for (const char c : QByteArray("admin1"))
        QTest::keyClick(finestra, c);
    QTest::keyClick(finestra, Qt::Key_Return);
    ASSERT_TRUE(qztest::attendiFinche([] { return qz::MENUPRINCIPALE::istanza() != nullptr; }));
    qz::MENUPRINCIPALE* m = qz::MENUPRINCIPALE::istanza();
    EXPECT_EQ(qz::Operatore.FlgMaster, 1);

    // No window manager here to maximise it: it takes the screen itself.
    m->setGeometry(m->screen()->availableGeometry());
    xwin::Attese p;
    p.nome = QStringLiteral("MENUPRINCIPALE");
    p.senzaLuogo = true;
    p.colori = {{"INFO", QColor(238, 221, 153)}, {"MDI", Qt::white}};
    xwin::controlla(m, m, p);
    // The administrator's entries are on.
    EXPECT_TRUE(m->findChild<QAction*>("MnDB0")->isEnabled());
    EXPECT_TRUE(m->info()->BINFO(0)->isEnabled());
    m->close();
    delete m;
}

} // namespace
