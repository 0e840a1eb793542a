// The database commands that change the database, clicked while the
// counters editor is open: the editor closes itself half a second after it
// is asked to, and the command goes on once it has closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <tuple>

#include "database.h"
#include "f_attesa.h"
#include "f_login.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "registra_finestre.h"
#include "set_info.h"
#include "state.h"

namespace {

TEST(BanchiAperti, ADatabaseCommandWaitsForTheCountersEditorToCloseAndGoesOn)
{
    xwin::Ambiente ambiente;
    ambiente.indirizzaBilancia();
    qz::REGISTRA_FINESTRE();
    // Cancelling the backup question of a new database keeps the program
    // as it is; "APRI DATABASE" restarts even when no file was chosen.
    const std::tuple<const char*, std::function<void(qz::MENUPRINCIPALE*)>, bool> comandi[] = {
        {"NUOVO DATABASE", [](qz::MENUPRINCIPALE* m) { xwin::clicMenu(m, "MnDB0"); }, false},
        {"APRI DATABASE", [](qz::MENUPRINCIPALE* m) { xwin::clicMenu(m, "MnDB1"); }, true},
        {"BINFO(0)", [](qz::MENUPRINCIPALE* m) { xwin::clic(m->info()->BINFO(0)); }, false},
    };
    for (const auto& [nome, esegui, riavvia] : comandi) {
        SCOPED_TRACE(nome);
        if (!qz::Archivio.DB)
            qz::APRE_DB();
        QPointer<qz::MENUPRINCIPALE> m = new qz::MENUPRINCIPALE;
        m->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        m->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
        xwin::attiva(m);
        QPointer<QWidget> banchi = xwin::apriDaMenu(m, "MnBANCO0", qz::Finestra::BANCHI);
        ASSERT_TRUE(banchi);

        // The first question of the command shows on the first click; it is
        // cancelled (no copy, no file).
        QString domanda;
        bool editorChiuso = false;
        const bool chiesto = xwin::conModale([&] { esegui(m); }, [&](QWidget* d) {
            domanda = d->windowTitle() + QLatin1Char('|') + xwin::testoModale(d);
            editorChiuso = !banchi || !banchi->isVisible();
            if (auto* dialogo = qobject_cast<QDialog*>(d))
                dialogo->reject();
            else
                d->close();
        });
        EXPECT_TRUE(chiesto) << "the command was dropped";
        EXPECT_TRUE(editorChiuso) << domanda.toStdString();
        if (riavvia) {
            EXPECT_TRUE(qztest::attendiFinche([&] { return !m || !m->isVisible(); }));
            bool attesa = false;
            for (QWidget* t : QApplication::topLevelWidgets())
                attesa = attesa || (qobject_cast<qz::F_ATTESA*>(t) && t->isVisible());
            EXPECT_TRUE(attesa);
        } else {
            QTest::qWait(300);
            EXPECT_TRUE(m && m->isVisible());
            EXPECT_TRUE(qz::Archivio.DB);
            // The editor closed under the question: once the main window is
            // active again, no command button of the bars holds the focus.
            xwin::attiva(m);
            QTest::qWait(100);
            QWidget* fuoco = QApplication::focusWidget();
            EXPECT_TRUE(fuoco && !m->info()->isAncestorOf(fuoco) && !m->findChild<QToolBar*>()->isAncestorOf(fuoco))
                << (fuoco ? fuoco->metaObject()->className() : "no focus");
        }

        // No login window follows here: the next command starts afresh.
        QList<QPointer<QWidget>> resto;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<qz::F_ATTESA*>(t) || qobject_cast<qz::F_LOGIN*>(t) || t == m)
                resto << t;
        qDeleteAll(resto);
        QCoreApplication::processEvents();
    }
}

} // namespace
