// The result list of the article editor: double click, the popup menu and
// the PDF print; and the editor opened from the main window's menu.
#include "test_plu_comune.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "database.h"
#include "menuprincipale.h"
#include "plu.h"
#include "registra_plu.h"
#include "report.h"
#include "sheets_api.h"
#include "startup.h"

using namespace plutest;
using qz::Plu;

namespace {

// Starts from three stored articles and an open editor in the search state. The tests open the
// list with its button, choose a row and fire the actions directly. Report paths are collected in
// aperti, so a print can be checked without opening a viewer.
class ListaPlu : public PluProva {
protected:
    void SetUp() override
    {
        PluProva::SetUp();
        // Article 7 has known values for the columns of the printed line, and article 12 a
        // description of 35 characters, too long for its column.
        inserisciPlu(7, {{"Descrizione1", "MELE"}, {"Prezzo", 1.5}, {"IDEtichetta", 3}, {"FormatoBCR", "2000000"},
                         {"NumTasto", 12}});
        inserisciPlu(12, {{"Descrizione1", QString(35, u'N')}, {"FormatoBCR", "123456789012"}});
        inserisciPlu(20, {{"Descrizione1", "PERE"}});
        w = std::make_unique<Plu>();
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        qz::setApriReport([this](const QString& percorso) { aperti << percorso; });
    }
    void TearDown() override
    {
        w.reset();
        // The handler captures this fixture, so it must not stay installed after the test.
        qz::setApriReport({});
    }
    // The button is a switch: with the list already open this closes it and returns null. The
    // pointer is good until the list closes.
    QTreeWidget* apriLista()
    {
        w->BT(7)->click();
        return w->LISTA();
    }
    // Chosen as a click chooses it: the one row selected (the list opens
    // with its first row chosen).
    void selezionaRiga(int k) { w->LISTA()->setCurrentItem(w->LISTA()->topLevelItem(k)); }
    QStringList& chiesti() { return db.domande.asked; }
    // Reads the lines by Id, the order in which they were written, and checks on the way that none
    // carries an amount.
    QStringList stampe() const
    {
        QStringList r;
        for (const QVariantList& v : qz::Archivio.DB->select("SELECT Rigo, Valore FROM STAMPE ORDER BY Id")) {
            EXPECT_EQ(v.at(1).toDouble(), 0.0);
            r << v.at(0).toString();
        }
        return r;
    }

    std::unique_ptr<Plu> w;
    QStringList aperti;
};

TEST_F(ListaPlu, DoubleClickOrOpenLoadsTheSelectedArticle)
{
    struct Caso {
        const char* nome;
        std::function<void(Plu&)> apri;
    };
    const Caso casi[] = {{"double click", [](Plu& p) { p.doppioClicLista(); }},
                         {"Apri e modifica", [](Plu& p) { p.VOCE(0)->trigger(); }}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_NE(apriLista(), nullptr);
        // The rows are sorted by code, 7, 12, 20, so index 1 is article 12.
        selezionaRiga(1);
        c.apri(*w);
        EXPECT_EQ(w->LISTA(), nullptr);
        EXPECT_FALSE(w->FlgLista());
        EXPECT_FALSE(w->CmdSTAMPA()->isVisible());
        EXPECT_EQ(w->TXT(0)->text(), "12");
        EXPECT_EQ(w->PaginaCorrente(), 1);
        EXPECT_EQ(w->TXT(1)->text(), QString(35, u'N'));
        EXPECT_EQ(w->focusWidget(), w->TXT(1));
        EXPECT_TRUE(chiesti().isEmpty());
        // Unloads the article, so that the second way of opening starts from the same search state
        // as the first.
        w->BT(5)->click();
    }
}

TEST_F(ListaPlu, RightClickOpensThePopupAndCloseLeavesTheEditorAsItWas)
{
    QTreeWidget* l = apriLista();
    ASSERT_NE(l, nullptr);
    const QRect r = l->visualItemRect(l->topLevelItem(0));
    // Item views receive the mouse on their viewport, and visualItemRect() gives its rectangle in
    // those coordinates.
    QTest::mousePress(l->viewport(), Qt::RightButton, {}, r.center());
    EXPECT_TRUE(qztest::attendiFinche([&] { return w->MN()->isVisible(); }));
    EXPECT_EQ(w->MN()->actions().size(), 3);
    EXPECT_EQ(w->VOCE(0)->text(), "Apri e modifica");
    EXPECT_EQ(w->VOCE(1)->text(), "Elimina");
    EXPECT_EQ(w->VOCE(2)->text(), "Chiude Lista");
    w->MN()->hide();
    w->VOCE(2)->trigger();
    EXPECT_EQ(w->LISTA(), nullptr);
    EXPECT_FALSE(w->CmdSTAMPA()->isVisible());
    EXPECT_EQ(w->PaginaCorrente(), -1);
    EXPECT_EQ(righe(), 3);
}

TEST_F(ListaPlu, DeleteAsksOnceAndDeletesOnlyTheSelectedRow)
{
    // No: nothing changes, the list stays.
    apriLista();
    selezionaRiga(1);
    db.domande.answer(qz::vbNo);
    // The confirmation is answered inside trigger(), so each answer has to be queued before it.
    w->VOCE(1)->trigger();
    EXPECT_EQ(chiesti(), QStringList{"CONFERMI?"});
    EXPECT_NE(w->LISTA(), nullptr);
    EXPECT_EQ(righe(), 3);
    // Yes without a selected row: nothing changes, the list stays.
    w->LISTA()->clearSelection();
    db.domande.answer(qz::vbYes);
    // In Qt, clearing the selection leaves the current item in place. The deletion must therefore
    // go by the selected row, or the current one would be lost.
    w->VOCE(1)->trigger();
    EXPECT_NE(w->LISTA(), nullptr);
    EXPECT_EQ(righe(), 3);
    // Yes on a row.
    selezionaRiga(1);
    db.domande.answer(qz::vbYes);
    w->VOCE(1)->trigger();
    EXPECT_FALSE(esiste(12));
    EXPECT_EQ(righe(), 2);
    EXPECT_EQ(w->LISTA(), nullptr);
    EXPECT_FALSE(w->FlgLista());
    EXPECT_EQ(w->PaginaCorrente(), -1);
    EXPECT_EQ(w->focusWidget(), w->TXT(0));
    EXPECT_EQ(w->testoStato(), "  Articoli inseriti : 2");
}

TEST_F(ListaPlu, ThePrintWritesOneLinePerRowUnderTheHeaderWithoutFooters)
{
    qz::PiedeStampa.Rigo[0] = "TOTALE 12,00";
    qz::PiedeStampa.Rigo[3] = "PIEDE";
    // A line left by an earlier report. Finding three lines after the print shows that the table
    // is emptied first.
    qz::Archivio.DB->execute("INSERT INTO STAMPE (Rigo, Valore) VALUES ('VECCHIA', 3)");
    apriLista();
    w->CmdSTAMPA()->click();
    const QStringList righe = stampe();
    ASSERT_EQ(righe.size(), 3);
    // The columns are fixed: code in 10 characters, description in 30, price right-aligned in 10,
    // 8 blanks, label number in 2, 2 blanks, barcode in 15 and key number right-aligned in 5. The
    // barcode therefore starts at 10 + 30 + 10 + 8 + 2 + 2 = 62.
    EXPECT_EQ(righe[0], QStringLiteral("7") + QString(9, u' ') + "MELE" + QString(26, u' ') + QString(6, u' ') +
                            "1,50" + QString(8, u' ') + "03" + "  " + "2000000" + QString(8, u' ') + "   12");
    // The 35 letters are cut to the 30 of the column; otherwise the columns after it would shift.
    EXPECT_EQ(righe[1].mid(10, 30), QString(30, u'N'));
    EXPECT_EQ(righe[1].mid(62, 15), "123456789012   ");
    for (const QString& r : qz::PiedeStampa.Rigo)
        EXPECT_TRUE(r.isEmpty());
    ASSERT_EQ(aperti.size(), 1);
    EXPECT_EQ(aperti[0], qz::reportPath());
    QFile pdf(qz::reportPath());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with this signature, so the report was really written.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    // The list stays open and unchanged.
    ASSERT_NE(w->LISTA(), nullptr);
    EXPECT_EQ(w->LISTA()->topLevelItemCount(), 3);
    EXPECT_TRUE(w->CmdSTAMPA()->isVisible());
}

TEST_F(ListaPlu, AnEmptyListEmptiesTheReportLinesAndStillPrints)
{
    qz::Archivio.DB->execute("INSERT INTO STAMPE (Rigo, Valore) VALUES ('VECCHIA', 3)");
    w->TXT(1)->setFocus();
    QTest::keyClicks(w->TXT(1), "NESSUNO");
    QTest::keyClick(w->TXT(1), Qt::Key_Return);
    ASSERT_NE(w->LISTA(), nullptr);
    EXPECT_EQ(w->LISTA()->topLevelItemCount(), 0);
    // The print has no visible result here, so an unchanged log is the sign that it ended without
    // an error.
    const QByteArray log = db.cartella.read("LOG_TX.TXT");
    w->CmdSTAMPA()->click();
    EXPECT_TRUE(stampe().isEmpty());
    // The report printer ran (an empty report opens nothing) and nothing failed.
    EXPECT_EQ(db.cartella.read("LOG_TX.TXT"), log);
    EXPECT_NE(w->LISTA(), nullptr);
}

TEST_F(ListaPlu, CommandsAndClosingWaitWhileTheListFills)
{
    // Sixty more rows make the fill long enough to yield to the event loop; with the three of the
    // fixture the list must end with 63.
    for (int c = 100; c < 160; ++c)
        inserisciPlu(c);
    w->CONTA_PLU();
    // Starts as true, so the test fails if the timer never runs, and not just if the window
    // closes.
    bool chiusa = true;
    int tentativi = 0;
    // Queued before the click, these run while the fill yields to the window.
    QTimer::singleShot(0, w.get(), [&] {
        // Runs in the middle of the fill. The list button would close the list being filled and
        // close() would take the window away, so both have to be refused until the fill ends.
        ++tentativi;
        w->BT(7)->click();
        w->BT(5)->click();
        chiusa = w->close();
    });
    w->BT(7)->click();
    // Nothing else processes events between the timer and this line, so a count of 1 proves that
    // the attempts ran inside the click.
    EXPECT_EQ(tentativi, 1);
    EXPECT_FALSE(chiusa);
    EXPECT_TRUE(w->isVisible());
    ASSERT_NE(w->LISTA(), nullptr);
    EXPECT_EQ(w->LISTA()->topLevelItemCount(), 63);
    EXPECT_TRUE(w->FlgLista());
}

using MenuPlu = ProgrammaPlu;

TEST_F(MenuPlu, ArticlesOpensTheEditorAsAChildWindowAndExitClosesIt)
{
    // Registers the editor with the main window; this comes before the main window is made and its
    // menu is used.
    qz::REGISTRA_PLU();
    principale();
    QAction* voce = nullptr;
    for (QAction* a : m->findChildren<QAction*>())
        if (a->objectName() == "MnPLU0")
            voce = a;
    ASSERT_NE(voce, nullptr);
    EXPECT_TRUE(voce->isEnabled());
    voce->trigger();
    auto* p = qobject_cast<Plu*>(m->finestra(qz::Finestra::Plu));
    ASSERT_NE(p, nullptr);
    auto* s = qobject_cast<QMdiSubWindow*>(p->parentWidget());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "GESTIONE ARTICOLI");
    // 10 twips from the corner of the MDI area.
    EXPECT_EQ(s->pos(), QPoint(1, 1));
    // The same instance comes to the front.
    voce->trigger();
    EXPECT_EQ(m->finestra(qz::Finestra::Plu), p);
    EXPECT_EQ(m->area()->subWindowList().size(), 1);

    // "Invia Immagini" shows the picture window beside the editor.
    qz::registraFinestra(qz::Finestra::F_IMMAGINI, [] { return new QWidget; });
    p->BT(9)->click();
    EXPECT_NE(m->finestra(qz::Finestra::F_IMMAGINI), nullptr);
    EXPECT_EQ(m->area()->subWindowList().size(), 2);

    // A loaded article with the save required holds the main window open.
    qz::Setting.FLG_OBBLIGA_SAVE = true;
    p->TXT(0)->setText("5");
    QTest::keyClick(p->TXT(0), Qt::Key_Return);
    // Closing the main window also asks its child windows, and the refusal of the editor stops it.
    EXPECT_FALSE(m->close());
    // With the requirement lifted the editor may close while its article is still loaded.
    qz::Setting.FLG_OBBLIGA_SAVE = false;
    p->BT(10)->click();
    // The window may leave the register later than the click, so its absence is waited for.
    EXPECT_TRUE(qztest::attendiFinche([&] { return m->finestra(qz::Finestra::Plu) == nullptr; }));
}

TEST_F(MenuPlu, TheSheetButtonsOpenTheirEditorsBesideTheArticle)
{
    qz::REGISTRA_PLU();
    qz::REGISTRA_SCHEDE();
    // Sets the upper limit that the range message for the recipe must name.
    qz::Setting.NUM_RICETTE = 500;
    principale();
    auto* p = qobject_cast<Plu*>(m->mostraFinestra(qz::Finestra::Plu));
    ASSERT_NE(p, nullptr);
    p->TXT(0)->setText("5");
    QTest::keyClick(p->TXT(0), Qt::Key_Return);
    p->BT(1)->click();
    struct Caso {
        int bottone;
        int campo;
        qz::Finestra finestra;
    };
    // Pairs the button beside a number with the field it reads and the window it opens: 0 with 14,
    // 1 with 15, 2 with 16.
    for (const Caso& c : {Caso{0, 14, qz::Finestra::F_RICETTE}, Caso{1, 15, qz::Finestra::F_TRACCIABILITA},
                          Caso{2, 16, qz::Finestra::F_NUTRIZIONALI}}) {
        SCOPED_TRACE(c.bottone);
        // Sheet number 0: the range message, no window.
        p->TXT(c.campo)->setText("0");
        // Opening the new article 5 and the earlier turns left messages, and the check reads the
        // first one.
        dom.asked.clear();
        p->SELEZIONA(c.bottone)->click();
        EXPECT_EQ(dom.asked.value(0), "Valore troppo piccolo!\r\nDeve essere compreso tra 1 e " +
                                          QString::number(c.bottone == 0 ? 500 : 500) + ".");
        EXPECT_EQ(m->finestra(c.finestra), nullptr);
        p->TXT(c.campo)->setText("9");
        p->SELEZIONA(c.bottone)->click();
        EXPECT_NE(m->finestra(c.finestra), nullptr);
    }
    // The article stays loaded and unsaved beside them.
    EXPECT_TRUE(p->FlgCaricato());
    EXPECT_EQ(m->finestra(qz::Finestra::Plu), p);
    // Opening the sheets must not save the article as a side effect: 5 is new, so the table is
    // still empty.
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM PLU_001").toInt(), 0);
}

} // namespace
