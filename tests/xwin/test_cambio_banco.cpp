// The change of counter as a user gives it on an X display, with saving
// required: an editor that holds an article is asked first and its refusal
// leaves the counter, the settings and the editor as they were.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidget>

#include "database.h"
#include "db.h"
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
};


TEST_F(CambioBanco, AnEditorHoldingAnArticleIsAskedFirstAndItsRefusalChangesNothing)
{
    qz::Archivio.DB->execute("INSERT INTO BANCHI (IdBanco, Descrizione, IDBIL01) VALUES (2, 'FORNO', 9)");
    qz::CREA_TABELLE_BANCO(2);
    qz::Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (9, 2, 1, 1001, '10.0.0.9')");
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

} // namespace
