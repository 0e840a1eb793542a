// The counters editor's window: keys of the boxes, pages, the list, the
// closing, and the editor inside the main window with the scale editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "banchi.h"
#include "database.h"
#include "fbil.h"
#include "ini.h"
#include "menuprincipale.h"
#include "registra_banchi.h"
#include "startup.h"
#include "state.h"
#include "testsupport.h"

using qz::BANCHI;

namespace {

// Each test runs on a database newly built in its own program folder. The scripted dialogs answer
// in place of the user and log what was asked in dom.asked, so a test can prove that no question
// appeared. Rows are changed with esegui before the window is built, so that it loads them.
class FinestraBanchi : public ::testing::Test {
public:
    // The order matters: the settings file and the scripted file name must be in place before
    // CREADB, and APRE_DB follows once ATTUALEDB is filled. The log is emptied last, so questions
    // asked while creating the database don't count in the tests.
    void SetUp() override
    {
        qz::IMPOSTA_COLORI();
        pf.write("ORBCFG.INI", "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\n");
        qz::Setting = qz::SettingT{};
        qz::StatoProgramma.BANCO = 1;
        qz::StatoProgramma.ATTUALEBIL = 1;
        dom.answerFile(pf.file("PROVA.MDB"));
        qz::CREADB();
        ASSERT_FALSE(qz::StatoProgramma.ATTUALEDB.isEmpty());
        qz::APRE_DB();
        ASSERT_TRUE(qz::Archivio.DB);
        dom.asked.clear();
    }
    void TearDown() override
    {
        // The window goes before the database is closed. In tests that build their own window w is
        // null, and reset does nothing.
        w.reset();
        qz::CHIUDE_DB();
    }
    BANCHI* apri()
    {
        w = std::make_unique<BANCHI>();
        w->show();
        // QApplication::focusWidget gives null unless a window of the program is active, so the
        // focus checks depend on this.
        QApplication::setActiveWindow(w.get());
        return w.get();
    }
    void esegui(const QString& sql, const QVariantList& p = {}) { qz::Archivio.DB->execute(sql, p); }
    QWidget* fuoco() const { return QApplication::focusWidget(); }

    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    std::unique_ptr<BANCHI> w;
};

// The cases run in order on the same boxes, so each starts from the text left by the one before.
// Box 9 goes from 120 to 0 with a single Backspace, which clears the whole number, and then 4, a,
// -, 5 leaves 45. In box 10 the first digit replaces the stored 500 instead of making 5007.
TEST_F(FinestraBanchi, TareBoxesTakeDigitsLikeACashRegister)
{
    esegui("UPDATE BANCHI SET Tara02 = 500 WHERE IdBanco = 1");
    apri();
    w->BT(2)->click();
    EXPECT_EQ(w->TXT(10)->text(), "500");
    struct Caso {
        int box;
        QList<int> tasti;   // key codes; letters and digits as characters
        QString atteso;
    };
    const QList<Caso> casi = {
        {9, {'1', '2', '0'}, "120"},
        {9, {Qt::Key_Backspace}, "0"},
        {9, {'4', 'a', '-', '5'}, "45"},
        {10, {'7'}, "7"},
        {11, {'0', '0', '3'}, "3"},
        {11, {Qt::Key_Delete, '9'}, "9"},
    };
    for (const Caso& c : casi) {
        for (int k : c.tasti) {
            // Qt's codes for special keys such as Backspace lie far above 127, so this test
            // separates them from plain characters, which need the char overload.
            if (k < 128)
                QTest::keyClick(w->TXT(c.box), static_cast<char>(k));
            else
                QTest::keyClick(w->TXT(c.box), static_cast<Qt::Key>(k));
        }
        EXPECT_EQ(w->TXT(c.box)->text(), c.atteso) << c.box;
    }
    // The holders keep their digits when another page is drawn.
    w->BT(0)->click();
    w->BT(2)->click();
    EXPECT_EQ(w->TXT(9)->text(), "45");
    // Coming back to the page doesn't start a new number: the digit is appended, giving 451 and
    // not 1.
    QTest::keyClick(w->TXT(9), '1');
    EXPECT_EQ(w->TXT(9)->text(), "451");
}

TEST_F(FinestraBanchi, NameBoxesTakeThirtyCharacters)
{
    apri();
    for (int box : {0, 3}) {
        // Box 3 is on the second page, which has to be shown before keys are sent to it.
        if (box == 3)
            w->BT(1)->click();
        w->TXT(box)->clear();
        QTest::keyClicks(w->TXT(box), QString(31, 'X'));
        EXPECT_EQ(w->TXT(box)->text().size(), 30) << box;
        // Here Backspace removes one character, unlike in the tare boxes.
        QTest::keyClick(w->TXT(box), Qt::Key_Backspace);
        EXPECT_EQ(w->TXT(box)->text().size(), 29) << box;
    }
}

// The limit of 30 holds for typing only. A stored text of 45 characters refuses a further X but
// isn't cut, and saving with button 21 writes back all 45 without a question.
TEST_F(FinestraBanchi, AStoredDescriptionLongerThanTheTypingLimitIsShownAndSavedWhole)
{
    const QString lunga = "SALUMERIA E GASTRONOMIA DEL CENTRO STORICO 12";   // 45 characters
    ASSERT_GT(lunga.size(), 30);
    esegui("UPDATE BANCHI SET Descrizione = ? WHERE IdBanco = 1", {lunga});
    apri();
    EXPECT_EQ(w->TXT(0)->text(), lunga);
    QTest::keyClick(w->TXT(0), 'X');
    EXPECT_EQ(w->TXT(0)->text(), lunga);
    w->BT(21)->click();
    EXPECT_TRUE(dom.asked.isEmpty()) << dom.asked.join("|").toStdString();
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT Descrizione FROM BANCHI WHERE IdBanco = 1").toString(), lunga);
    EXPECT_EQ(w->TXT(0)->text(), lunga);
}

TEST_F(FinestraBanchi, ArrowsAndEnterMoveBetweenTheBoxesOfAPage)
{
    apri();
    w->BT(1)->click();
    struct Caso {
        int da;
        Qt::Key tasto;
        int a;
    };
    // Boxes 1 to 8 form this page. Movement stops at its ends: Up on 1 and Down or Enter on 8 stay
    // put, and 8 doesn't pass on to box 9 of the next page.
    const QList<Caso> nomi = {{1, Qt::Key_Up, 1},    {1, Qt::Key_Down, 2}, {2, Qt::Key_Return, 3},
                              {8, Qt::Key_Down, 8},  {5, Qt::Key_Up, 4},   {8, Qt::Key_Enter, 8}};
    const QList<Caso> tare = {{9, Qt::Key_Up, 9}, {9, Qt::Key_Return, 10}, {20, Qt::Key_Down, 20}, {15, Qt::Key_Up, 14}};
    for (const auto& [pagina, casi] : {std::pair{1, nomi}, std::pair{2, tare}}) {
        w->BT(pagina)->click();
        for (const Caso& c : casi) {
            w->TXT(c.da)->setFocus();
            QTest::keyClick(w->TXT(c.da), c.tasto);
            EXPECT_EQ(fuoco(), w->TXT(c.a)) << c.da << " " << c.tasto;
        }
    }
    // The last case left the focus on box 14, which is yellow. Box 20 had the focus two cases
    // earlier and must be white again.
    EXPECT_EQ(w->TXT(14)->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(w->TXT(20)->palette().color(QPalette::Base), QColor(255, 255, 255));
}

TEST_F(FinestraBanchi, PageButtonsSwitchPagesWithoutLosingTypedText)
{
    apri();
    w->TXT(0)->setText("SCRITTO");
    w->BT(1)->click();
    // PaginaCorrente counts from 1 while the page buttons count from 0, so button 1 gives page 2.
    EXPECT_EQ(w->PaginaCorrente(), 2);
    EXPECT_FALSE(w->TXT(0)->isVisible());
    EXPECT_TRUE(w->TXT(8)->isVisible());
    EXPECT_EQ(w->TXT(1)->text(), "OP.1");
    EXPECT_FALSE(w->BT(4)->isVisible());
    w->TXT(2)->setText("PAOLA");
    w->BT(2)->click();
    EXPECT_TRUE(w->TXT(20)->isVisible());
    EXPECT_EQ(w->TXT(9)->text(), "0");
    w->BT(0)->click();
    EXPECT_EQ(w->TXT(0)->text(), "SCRITTO");
    EXPECT_TRUE(w->BT(4)->isVisible());
    w->BT(1)->click();
    EXPECT_EQ(w->TXT(2)->text(), "PAOLA");
    // "Annulla" brings the stored values back.
    w->BT(22)->click();
    EXPECT_EQ(w->TXT(0)->text(), "BANCO N.1");
    EXPECT_EQ(w->TXT(2)->text(), "OP.2");
    // The click was made on the second page, so cancelling also returns to the first.
    EXPECT_TRUE(w->TXT(0)->isVisible());
}

TEST_F(FinestraBanchi, AListClickShowsACounterWithoutMakingItCurrent)
{
    esegui("INSERT INTO BANCHI (IdBanco, Descrizione, FLGTUTTE) VALUES (4, 'FORNO', 1)");
    apri();
    // Starting from the second page shows that the list click itself brings back the first.
    w->BT(1)->click();
    QTreeWidgetItem* riga = w->LISTA()->topLevelItem(1);
    ASSERT_TRUE(riga);
    w->LISTA()->clearSelection();
    riga->setSelected(true);
    // No mouse is involved: the row is selected by hand and the signal emitted directly.
    emit w->LISTA()->itemClicked(riga, 0);
    EXPECT_EQ(w->dati().IdBanco, 4);
    EXPECT_EQ(w->PaginaCorrente(), 1);
    EXPECT_EQ(w->TXT(0)->text(), "FORNO");
    EXPECT_TRUE(w->CHK()->isChecked());
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
    // Cancelling reloads the current counter, still number 1, and not the one picked in the list.
    w->BT(22)->click();
    EXPECT_EQ(w->TXT(0)->text(), "BANCO N.1");
    EXPECT_FALSE(w->CHK()->isChecked());
}

// The first close() is refused and the window stays visible; it goes away only when the event loop
// runs again. The window deletes itself on closing, so it is held by a QPointer, which turns null,
// and not by w, which would delete it twice.
TEST_F(FinestraBanchi, TheFirstCloseRequestClosesTheWindowAMomentLater)
{
    auto* finestra = new BANCHI;
    QPointer<BANCHI> p(finestra);
    finestra->setAttribute(Qt::WA_DeleteOnClose);
    finestra->show();
    EXPECT_FALSE(finestra->close());
    EXPECT_TRUE(p);
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_TRUE(qztest::attendiFinche([&] { return p.isNull(); }));
    EXPECT_TRUE(dom.asked.isEmpty());
}

TEST_F(FinestraBanchi, InsideTheMainWindow)
{
    qz::setFineProgramma([] {});
    qz::Operatore = qz::OperatoreT{1, "AMMINISTRATORE", QString(), 1};
    esegui("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (3, 1, 1, 1001, '10.0.0.3')");
    esegui("UPDATE BANCHI SET IDBIL02 = 3 WHERE IdBanco = 1");
    // The window must be registered before the main window is asked to show it.
    qz::REGISTRA_BANCHI();
    auto* m = new qz::MENUPRINCIPALE;
    QPointer<qz::MENUPRINCIPALE> principale(m);
    m->show();

    m->mostraBanchi();
    auto* b = qobject_cast<BANCHI*>(m->finestra(qz::Finestra::BANCHI));
    ASSERT_TRUE(b);
    QPointer<BANCHI> pb(b);
    EXPECT_EQ(b->windowTitle(), "GESTIONE BANCHI DA LAVORO");
    // The toolbar's and the info bar's entries show the same window.
    m->mostraBanchi();
    EXPECT_EQ(m->finestra(qz::Finestra::BANCHI), b);

    // The wide row button opens the row's scale in the scale editor.
    b->BT(5)->click();
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 3);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "3");
    auto* fbil = qobject_cast<qz::FBIL*>(m->finestra(qz::Finestra::FBIL));
    ASSERT_TRUE(fbil);
    EXPECT_EQ(fbil->scheda().B.ID, 3);

    // An empty slot opens a new scale with the first free number.
    dom.asked.clear();
    // The editor opened by the previous click is reused, so fbil remains valid here.
    b->BT(6)->click();
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);   // the fall-back of the info bar
    EXPECT_TRUE(fbil->FlgNuova());
    EXPECT_TRUE(dom.asked.contains("NUOVA BILANCIA!"));

    // Closing the main window closes the editor at once.
    qz::Setting.FLG_OBBLIGA_SAVE = false;
    EXPECT_TRUE(m->close());
    EXPECT_TRUE(qztest::attendiFinche([&] { return pb.isNull(); }));
    // If the main window is already gone the QPointer gives null, and deleting null does nothing.
    delete principale.data();
    // Registrations and the end hook are global and outlive the test, so they are reset for the
    // tests that follow.
    qz::registraFinestra(qz::Finestra::BANCHI, nullptr);
    qz::registraFinestra(qz::Finestra::F_OPERATORI, nullptr);
    qz::registraFinestra(qz::Finestra::FBIL, nullptr);
    qz::setFineProgramma({});
    // TearDown closes the database, so it is opened again first.
    qz::APRE_DB();
}

} // namespace
