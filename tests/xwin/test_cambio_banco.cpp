// The change of counter as a user gives it on an X display, with saving
// required: an editor that holds an article is asked first and its refusal
// leaves the counter, the settings and the editor as they were.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "banchi.h"
#include "database.h"
#include "db.h"
#include "f_merceologici.h"
#include "f_veloce.h"
#include "helper_xwin.h"
#include "ini.h"
#include "menuprincipale.h"
#include "state.h"

using qz::Finestra;

namespace {

class CambioBanco : public xwin::ConPrincipale<> {
protected:
    void TearDown() override
    {
        qz::Setting.FLG_OBBLIGA_SAVE = false;
        xwin::ConPrincipale<>::TearDown();
    }
    // Counter 2 with its scale 9 beside counter 1, which is current.
    static void dueBanchi()
    {
        if (qz::Archivio.DB->scalar("SELECT COUNT(*) FROM BANCHI WHERE IdBanco = 2").toInt() == 0) {
            qz::Archivio.DB->execute("INSERT INTO BANCHI (IdBanco, Descrizione, IDBIL01) VALUES (2, 'FORNO', 9)");
            qz::CREA_TABELLE_BANCO(2);
            qz::Archivio.DB->execute(
                "INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (9, 2, 1, 1001, '10.0.0.9')");
        }
        if (qz::StatoProgramma.BANCO != 1) {
            ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(1));
        }
    }
};

TEST_F(CambioBanco, AnEditorHoldingAnArticleIsAskedFirstAndItsRefusalChangesNothing)
{
    dueBanchi();
    qz::Setting.FLG_OBBLIGA_SAVE = true;
    const QString bancoPrima = qz::LEGGI_INI("BANCO");

    // An article loaded in the PLU editor.
    QWidget* plu = xwin::apriDaToolbar(principale, "ARTICOLI", Finestra::Plu);
    ASSERT_NE(plu, nullptr);
    auto* codice = plu->findChild<QLineEdit*>(QStringLiteral("TXT0"));
    ASSERT_NE(codice, nullptr);
    EXPECT_EQ(xwin::passo([&] {
                  xwin::scrivi(codice, "12");
                  xwin::tasto(codice, Qt::Key_Return);
              }),
              QStringList{"ARTICOLO NUOVO!"});

    // Counter 2 chosen in the counters editor and made current.
    QWidget* banchi = xwin::apriDaToolbar(principale, "GESTBANCHI", Finestra::BANCHI);
    ASSERT_NE(banchi, nullptr);
    auto* lista = banchi->findChild<QTreeWidget*>(QStringLiteral("LISTA"));
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->topLevelItemCount(), 2);
    QTreeWidgetItem* forno = lista->topLevelItem(1);
    xwin::clic(lista->viewport(), lista->visualItemRect(forno).center());
    auto* seleziona = banchi->findChild<QAbstractButton*>(QStringLiteral("BT31"));
    ASSERT_NE(seleziona, nullptr);

    QStringList messaggi = xwin::passo([&] { xwin::clic(seleziona); });
    ASSERT_EQ(messaggi.size(), 2) << messaggi.join("|").toStdString();
    EXPECT_TRUE(messaggi[0].startsWith("PASSO DAL BANCO")) << messaggi[0].toStdString();
    EXPECT_EQ(messaggi[1], "SALVA o ANNULLA prima di uscire!");
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
    EXPECT_EQ(qz::LEGGI_INI("BANCO"), bancoPrima);
    ASSERT_TRUE(qz::Archivio.PLU);
    EXPECT_EQ(qz::Archivio.PLU->table(), "PLU_001");
    // The editor is still open, its article still shown.
    EXPECT_EQ(principale->finestra(Finestra::Plu), plu);
    EXPECT_TRUE(plu->isVisible());
    EXPECT_EQ(codice->text(), "12");

    // Once the article is let go (the editor brought to the front from the
    // toolbar) the change goes through.
    xwin::clicToolbar(principale, "ARTICOLI");
    xwin::attendiDisegno(plu);
    xwin::passo([&] { xwin::clic(xwin::pulsante(plu, "Annulla")); });
    EXPECT_TRUE(codice->text().isEmpty());
    xwin::clicToolbar(principale, "GESTBANCHI");
    xwin::attendiDisegno(banchi);
    messaggi = xwin::passo([&] { xwin::clic(seleziona); });
    ASSERT_EQ(messaggi.size(), 1) << messaggi.join("|").toStdString();
    EXPECT_EQ(qz::StatoProgramma.BANCO, 2);
    EXPECT_EQ(qz::LEGGI_INI("BANCO"), "2");
    EXPECT_EQ(qz::Archivio.PLU->table(), "PLU_002");
}

// The category editor follows the current counter: "Lista" and the count
// in its status line read the counter made current while it stayed open.
TEST_F(CambioBanco, TheCategoryEditorCountsTheCurrentCounter)
{
    dueBanchi();
    for (int id : {4, 9})
        qz::Archivio.DB->execute(QStringLiteral("INSERT INTO CATEGORIE_%1 (Id, Descrizione) VALUES (?, 'PANE')")
                                     .arg(qz::suffissoBanco(1)),
                                 {id});
    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(2));

    auto* w = qobject_cast<qz::F_MERCEOLIGICI*>(xwin::apriDaMenu(principale, "MnPLU4", Finestra::F_MERCEOLIGICI));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->testoStato(), "  Merceologici presenti : 0");

    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(1));
    const QStringList detto = xwin::passo([&] { xwin::clic(w->BT(4)); });
    EXPECT_TRUE(detto.isEmpty()) << detto.join("|").toStdString();
    ASSERT_TRUE(qztest::attendiFinche([&] { return w->LISTA() && w->LISTA()->rowCount() == 2; }));
    EXPECT_EQ(w->testoStato(), "  Merceologici presenti : 2");
    xwin::passo([&] { xwin::clic(w->BT(4)); });
    EXPECT_EQ(w->LISTA(), nullptr);

    // Another window in front while the counter changes: the count is the
    // new counter's as soon as the editor comes back to the front.
    xwin::clicMenu(principale, "MnPLU1");
    ASSERT_TRUE(qztest::attendiFinche([] { return principale->finestra(Finestra::F_RICETTE) != nullptr; }));
    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(2));
    xwin::clicMenu(principale, "MnPLU4");
    ASSERT_TRUE(qztest::attendiFinche([&] { return principale->area()->activeSubWindow() == w->parentWidget(); }));
    EXPECT_EQ(w->testoStato(), "  Merceologici presenti : 0");
    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(1));
}

// "Annulla Mod." in the quick price change reloads the current counter's
// articles, and the count beside them is that counter's too.
TEST_F(CambioBanco, TheQuickPriceChangeReloadsAndCountsTheCurrentCounter)
{
    dueBanchi();
    for (int banco : {1, 2})
        qz::Archivio.DB->execute(QStringLiteral("DELETE FROM PLU_%1").arg(qz::suffissoBanco(int16_t(banco))));
    for (int cod : {3, 5, 8})
        qz::Archivio.DB->execute(
            QStringLiteral("INSERT INTO PLU_%1 (Cod, Descrizione1, Prezzo, FlgPrezzo, CodMer, Reparto, FlgVariato, "
                           "CampiModificati) VALUES (?, 'PANE', 1.5, 1, 2, 1, 0, ?)")
                .arg(qz::suffissoBanco(2)),
            {cod, QString(30, u'0')});

    auto* w = qobject_cast<qz::F_VELOCE*>(xwin::apriDaMenu(principale, "MnPLU5", Finestra::F_VELOCE));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->testoStato(), "  Articoli inseriti : 0");

    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(2));
    const QStringList detto = xwin::passo([&] { xwin::clic(w->BT(1)); });
    EXPECT_EQ(detto, QStringList{"Annulla le modifiche?"});
    EXPECT_EQ(w->LISTA()->rowCount(), 4);   // the heading and the three articles
    EXPECT_EQ(w->testoStato(), "  Articoli inseriti : 3");
    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(1));
}

} // namespace
