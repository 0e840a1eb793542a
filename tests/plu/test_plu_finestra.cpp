// The article editor window on a real database: opening, pages, keys and
// ranges of the fields, the commands and the hand-over to the transmit window.
#include "test_plu_comune.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "database.h"
#include "ftx.h"
#include "paths.h"
#include "uclistaimmaggini.h"
#include "plu.h"
#include "plu_record.h"

using namespace plutest;
using qz::Plu;

namespace {

// Each test starts without a window: it stores its rows first, then calls apri(), and drives the
// editor through focus and simulated keys, so the field handlers run as they do for a user.
// Expectations read both the widgets and the table, because an article can be open in the window
// without having a row.
class FinestraPlu : public PluProva {
protected:
    void TearDown() override
    {
        w.reset();
        // The handler is static and outlives the window. The transmit tests install lambdas that
        // capture locals by reference, so an empty one must replace them before the next test.
        Plu::setApriTrasmissione({});
    }
    // The returned reference is good until w is reset or apri() runs again. Rows stored after this
    // call are not in the count shown by the window unless CONTA_PLU() is called.
    Plu& apri()
    {
        w = std::make_unique<Plu>();
        w->show();
        QApplication::setActiveWindow(w.get());
        // EXPECT is used because ASSERT needs a function returning void. Without an active window
        // the focus checks in the tests would be unreliable.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return *w;
    }
    QWidget* fuoco() const { return w->focusWidget(); }
    void invio(QWidget* t) { QTest::keyClick(t, Qt::Key_Return); }
    // Adds to what the field holds, without clearing it. What results depends on the field: a
    // price of 1,50 that gets a 5 becomes 15,05.
    void scrivi(QLineEdit* t, const QString& testo)
    {
        t->setFocus();
        QTest::keyClicks(t, testo);
    }
    // Types a code and Enter, as the user opens an article.
    void carica(int cod)
    {
        w->TXT(0)->setFocus();
        // Without this the digits would be added to a code left in the field, so 12 typed after 4
        // would open 412.
        w->TXT(0)->clear();
        QTest::keyClicks(w->TXT(0), QString::number(cod));
        invio(w->TXT(0));
    }
    // Returns the recorder's own list, so a test can clear it just before the step it checks.
    // Messages pile up until then, and comparing the whole list also proves that no other message
    // appeared.
    QStringList& chiesti() { return db.domande.asked; }
    static QColor sfondo(QPushButton* b) { return b->palette().color(QPalette::Button); }

    std::unique_ptr<Plu> w;
};

TEST_F(FinestraPlu, OpensInTheSearchStateWithTheCountAndTheFocusInTheCode)
{
    // The codes have gaps on purpose: three rows must give 3, not the highest code 9.
    for (int c : {3, 4, 9})
        inserisciPlu(c);
    Plu& p = apri();
    EXPECT_EQ(p.windowTitle(), "GESTIONE ARTICOLI");
    EXPECT_EQ(p.palette().color(QPalette::Window), QColor(170, 155, 160));
    EXPECT_EQ(p.testoStato(), "  Articoli inseriti : 3");
    // Page -1 is the search state with no article. The page buttons 0 to 2 lead to pages 1 to 3.
    EXPECT_EQ(p.PaginaCorrente(), -1);
    EXPECT_FALSE(p.FlgCaricato());
    EXPECT_TRUE(qztest::attendiFinche([&] { return fuoco() == p.TXT(0); }));

    EXPECT_TRUE(p.INFO()->isVisible());
    EXPECT_TRUE(p.InfoKeyRet()->isVisible());
    EXPECT_EQ(p.INFO()->text(), "Inserisci il codice PLU oppure una descrizione anche parziale\r\n"
                                "Poi premi invio            sulla tastiera.");
    // Buttons 0 to 2 choose a page and stay hidden until an article is loaded; the commands from 3
    // on show from the start.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(p.BT(i)->isVisible(), i >= 3) << i;
    // The search needs just the code and the description, fields 0 and 1 with their labels.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(p.TXT(i)->isVisible(), i < 2) << i;
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(p.LBL(i)->isVisible(), i < 2) << i;
    EXPECT_FALSE(p.CHK()->isVisible());
    // Qt takes a single ampersand as a shortcut mark, so the text holds two in order to show one.
    const char* titoli[11] = {"Generali", "Etichetta", "Immagine", "Salva", "Salva && Duplica", "Annulla",
                              "Elimina articolo", "Lista", "Trasmetti", "Invia Immagini", "Esci"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(p.BT(i)->text(), titoli[i]);
    EXPECT_EQ(p.BT(4)->geometry(), QRect(175, 500, 150, 35));
    EXPECT_EQ(sfondo(p.BT(6)), QColor(219, 112, 147));
    // QRect::right() is left + width - 1, so the added 1 gives the true edge and the 5 is the gap.
    // A label at x 5 that is 100 wide has right() 104, and the field starts at 110.
    EXPECT_EQ(p.TXT(0)->geometry().topLeft(), QPoint(p.LBL(0)->geometry().right() + 1 + 5, 5));
}

TEST_F(FinestraPlu, PagesShowTheirFieldsAndKeepWhatWasTyped)
{
    inserisciPlu(12);
    Plu& p = apri();
    carica(12);
    ASSERT_EQ(p.PaginaCorrente(), 1);
    EXPECT_TRUE(chiesti().isEmpty()) << "a stored article opens without a message";
    EXPECT_EQ(fuoco(), p.TXT(1));
    // Lists the indexes expected on a page. The loops below expect an index missing from its list
    // to be hidden, so a control added to a page must be added here too.
    struct Pagina {
        int bottone;
        QList<int> testi;
        QList<int> etichette;
        QList<int> liste;
    };
    const Pagina pagine[3] = {{0, {2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8, 9, 10}, {0}},
                              {1, {10, 11, 12, 13, 14, 15, 16, 17}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
                               {1, 2, 3, 4}},
                              {2, {18}, {23}, {}}};
    for (const Pagina& pg : pagine) {
        SCOPED_TRACE(pg.bottone);
        p.BT(pg.bottone)->click();
        EXPECT_EQ(p.PaginaCorrente(), pg.bottone + 1);
        // Starts at 2 because the code and the description stay visible on all three pages, as
        // checked at the end of the turn.
        for (int i = 2; i < 19; ++i)
            EXPECT_EQ(p.TXT(i)->isVisible(), pg.testi.contains(i)) << i;
        for (int i = 2; i < 24; ++i)
            EXPECT_EQ(p.LBL(i)->isVisible(), pg.etichette.contains(i)) << i;
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(p.BOX(n)->isVisible(), pg.liste.contains(n)) << n;
        EXPECT_EQ(p.CHK()->isVisible(), pg.bottone == 0);
        EXPECT_EQ(p.SELEZIONA(0)->isVisible(), pg.bottone == 1);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(sfondo(p.BT(n)), n == pg.bottone ? QColor(173, 255, 47) : QColor(255, 239, 213)) << n;
        EXPECT_FALSE(p.INFO()->isVisible());
        EXPECT_TRUE(p.TXT(0)->isVisible() && p.TXT(1)->isVisible());
    }
    // The stored article in its fields.
    EXPECT_EQ(p.TXT(1)->text(), "MELE GOLDEN");
    // The stored 1.5 is shown with a decimal comma and two decimals.
    EXPECT_EQ(p.TXT(4)->text(), "1,50");
    EXPECT_TRUE(p.CHK()->isChecked());
    EXPECT_EQ(p.BOX(0)->currentRow(), 1);
    EXPECT_EQ(p.TXT(6)->text(), "12");
    EXPECT_EQ(p.TXT(11)->text(), "2000000");
    EXPECT_EQ(p.BOX(2)->currentItem()->text(), "Solo data di Confezione");
    EXPECT_EQ(p.BOX(3)->currentItem()->text(), "Lotto come testo");
    EXPECT_EQ(p.TXT(18)->text(), "7");
    // Layout details that share rows.
    EXPECT_EQ(p.LBL(15)->text(), "Modo stampa:");
    // The label sits 3 pixels below the top of its list, 183 against 180.
    EXPECT_EQ(p.LBL(15)->pos(), QPoint(280, 183));
    EXPECT_EQ(p.BOX(2)->y(), 180);
    // The index order is not the order on screen: label 17 is at 213, above label 16 at 243.
    EXPECT_EQ(p.LBL(17)->y(), 213);
    EXPECT_EQ(p.LBL(16)->y(), 243);
    EXPECT_EQ(p.CHK()->x(), 150);

    // Nothing is saved between these clicks, so the text survives only if changing page hides the
    // fields without filling them again from the record.
    p.BT(0)->click();
    p.TXT(2)->setText("RENETTE");
    p.BT(1)->click();
    p.BT(0)->click();
    EXPECT_EQ(p.TXT(2)->text(), "RENETTE");
}

TEST_F(FinestraPlu, TheCodeFieldTakesDigitsAndChecksItsRange)
{
    inserisciPlu(12);
    Plu& p = apri();
    // The letters are dropped one by one. Article 12 exists, but without Enter nothing is loaded.
    scrivi(p.TXT(0), "a1b2");
    EXPECT_EQ(p.TXT(0)->text(), "12");
    struct Caso {
        const char* codice;
        const char* messaggio;
    };
    // The two values lie just outside the range 1 to 2000, one at each end.
    const Caso casi[] = {
        {"0", "Valore troppo piccolo!\r\nDeve essere compreso tra 1 e 2000."},
        {"2001", "Valore troppo grande!\r\nDeve essere compreso tra 1 e 2000."},
    };
    for (const Caso& c : casi) {
        chiesti().clear();
        p.TXT(0)->setText(c.codice);
        invio(p.TXT(0));
        EXPECT_EQ(chiesti(), QStringList{c.messaggio});
        // A refused code is emptied, unlike a refused number on the pages, which becomes 0.
        EXPECT_EQ(p.TXT(0)->text(), "");
        EXPECT_EQ(fuoco(), p.TXT(0));
        EXPECT_EQ(p.PaginaCorrente(), -1);
    }
    chiesti().clear();
    // Code 33 has no row, so the editor opens a new article with default values. The last check
    // shows that it lives in the window alone until it is saved.
    carica(33);
    EXPECT_EQ(chiesti(), QStringList{"ARTICOLO NUOVO!"});
    EXPECT_TRUE(p.FlgNuovo());
    EXPECT_EQ(p.PaginaCorrente(), 1);
    EXPECT_EQ(fuoco(), p.TXT(1));
    EXPECT_TRUE(p.CHK()->isChecked());
    EXPECT_EQ(p.TXT(4)->text(), "0,00");
    EXPECT_FALSE(esiste(33));
}

TEST_F(FinestraPlu, TextFieldsDropCharactersPastTheirLength)
{
    Plu& p = apri();
    carica(1);
    struct Caso {
        int campo;
        int massimo;
        int pagina;
    };
    // The three description texts take 26 characters, field 11 takes 12 and field 13 takes 16. The
    // page is opened first because a hidden field cannot take the keyboard focus.
    for (const Caso& c : {Caso{1, 26, 0}, Caso{2, 26, 0}, Caso{3, 26, 0}, Caso{11, 12, 1}, Caso{13, 16, 1}}) {
        SCOPED_TRACE(c.campo);
        p.BT(c.pagina)->click();
        p.TXT(c.campo)->clear();
        // Three keys more than fit: for a limit of 26, 29 are typed and the last three are lost.
        scrivi(p.TXT(c.campo), QString(c.massimo + 3, u'A'));
        EXPECT_EQ(p.TXT(c.campo)->text().size(), c.massimo);
        // A full field must still accept editing keys. If the length check swallowed them, the
        // user could not correct the text.
        QTest::keyClick(p.TXT(c.campo), Qt::Key_Backspace);
        EXPECT_EQ(p.TXT(c.campo)->text().size(), c.massimo - 1);
    }
}

// Follows the digits from the keyboard to the columns: the price shifts its digits through two
// fixed decimals, while the whole numbers replace the stored value at the first key and then grow.
TEST_F(FinestraPlu, NumericFieldsTakeDigitsLikeACashRegister)
{
    inserisciPlu(12, {{"NumTasto", 12}});
    Plu& p = apri();
    carica(12);
    // The price continues the stored value; Backspace empties it.
    scrivi(p.TXT(4), "5");
    // The digits of 1,50 are taken as 150; adding 5 gives 1505, shown as 15,05.
    EXPECT_EQ(p.TXT(4)->text(), "15,05");
    QTest::keyClick(p.TXT(4), Qt::Key_Backspace);
    EXPECT_EQ(p.TXT(4)->text(), "0,00");
    // From 0,00 the keys give 0,05, then the x is ignored, then 0,50 and 5,00.
    QTest::keyClicks(p.TXT(4), "5x00");
    EXPECT_EQ(p.TXT(4)->text(), "5,00");
    // The other numbers start afresh after a clear.
    EXPECT_EQ(p.TXT(6)->text(), "12");
    scrivi(p.TXT(6), "3");
    EXPECT_EQ(p.TXT(6)->text(), "3");
    QTest::keyClicks(p.TXT(6), "4");
    EXPECT_EQ(p.TXT(6)->text(), "34");
    // The leading zero leaves no trace: 0 followed by 7 reads 7.
    QTest::keyClicks(p.TXT(5), "07");
    EXPECT_EQ(p.TXT(5)->text(), "7");
    QTest::keyClick(p.TXT(5), Qt::Key_Delete);
    EXPECT_EQ(p.TXT(5)->text(), "0");

    p.BT(3)->click();  // Salva
    EXPECT_DOUBLE_EQ(colonna(12, "Prezzo").toDouble(), 5.0);
    EXPECT_EQ(colonna(12, "NumTasto").toInt(), 34);
    EXPECT_EQ(colonna(12, "CodMer").toInt(), 0);
    // Three columns changed, so three positions are set. Mask positions are not field numbers:
    // NumTasto is typed in field 6, and 6 is not among them.
    EXPECT_EQ(colonna(12, "CampiModificati").toString(), maschera({4, 5, 10}));
}

// Runs through Enter in the fields of the three pages: a value out of range gives one message and
// keeps the focus, an accepted one moves it to the next control.
TEST_F(FinestraPlu, AcceptingChecksTheRangeAndWalksThePage)
{
    Plu& p = apri();
    carica(1);
    // The expected control is given as a function because it depends on the open window; refused
    // values have nullptr there. The recipe number belongs to the row because it sets the upper
    // limit of field 14.
    struct Caso {
        int pagina;
        int campo;
        const char* valore;
        int ricette;
        const char* messaggio; // empty: accepted
        QWidget* (*dopo)(Plu&);
    };
    // Enter in the description goes to the first field of the open page, 2 or 10, but on the
    // picture page the focus stays where it is. The last fields, 9 and 17, lead back to the
    // description. For field 14 the limit follows the setting: 501 is refused with 500 recipes,
    // while 2000 is accepted with 2000.
    const Caso casi[] = {
        {0, 6, "71", 500, "Valore troppo grande!\r\nDeve essere compreso tra 0 e 70.", nullptr},
        {0, 6, "70", 500, "", [](Plu& p) -> QWidget* { return p.TXT(7); }},
        {0, 7, "99999", 500, "", [](Plu& p) -> QWidget* { return p.TXT(8); }},
        {0, 9, "100", 500, "", [](Plu& p) -> QWidget* { return p.TXT(1); }},
        {0, 4, "123", 500, "", [](Plu& p) -> QWidget* { return p.CHK(); }},
        {1, 14, "501", 500, "Valore troppo grande!\r\nDeve essere compreso tra 0 e 500.", nullptr},
        {1, 14, "2000", 2000, "", [](Plu& p) -> QWidget* { return p.TXT(15); }},
        {1, 12, "999", 500, "", [](Plu& p) -> QWidget* { return p.BOX(2); }},
        {1, 11, "ABC", 500, "", [](Plu& p) -> QWidget* { return p.BOX(1); }},
        {1, 17, "99", 500, "", [](Plu& p) -> QWidget* { return p.TXT(1); }},
        {2, 18, "0", 500, "Valore troppo piccolo!\r\nDeve essere compreso tra 1 e 100.", nullptr},
        {2, 18, "100", 500, "", [](Plu& p) -> QWidget* { return p.TXT(18); }},
        {0, 1, "A", 500, "", [](Plu& p) -> QWidget* { return p.TXT(2); }},
        {1, 1, "B", 500, "", [](Plu& p) -> QWidget* { return p.TXT(10); }},
        {2, 1, "C", 500, "", [](Plu& p) -> QWidget* { return p.TXT(1); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::to_string(c.campo) + " " + c.valore);
        // Set before Enter, when the range is checked, so one window can serve rows with different
        // limits.
        qz::Setting.NUM_RICETTE = int16_t(c.ricette);
        p.BT(c.pagina)->click();
        QLineEdit* t = p.TXT(c.campo);
        t->setFocus();
        QTest::keyClick(t, Qt::Key_Delete);
        // Field 11 holds text, so it is emptied directly and not left to the Delete key, which
        // sets the numeric fields to 0.
        if (c.campo == 11)
            t->clear();
        QTest::keyClicks(t, c.valore);
        // Cleared after the typing, so what is compared comes from Enter alone.
        chiesti().clear();
        invio(t);
        if (*c.messaggio) {
            EXPECT_EQ(chiesti(), QStringList{c.messaggio});
            // The refused number is replaced by 0 and the focus stays, ready for another value.
            EXPECT_EQ(t->text(), "0");
            EXPECT_EQ(fuoco(), t);
        } else {
            EXPECT_TRUE(chiesti().isEmpty()) << chiesti().join("|").toStdString();
            EXPECT_EQ(fuoco(), c.dopo(p));
        }
    }
    // An empty field fails silently and shows 0; the next Enter checks 0.
    p.BT(2)->click();
    p.TXT(18)->setFocus();
    // clear() bypasses the key handling, which would leave a 0 and not an empty text.
    p.TXT(18)->clear();
    chiesti().clear();
    invio(p.TXT(18));
    EXPECT_TRUE(chiesti().isEmpty());
    EXPECT_EQ(p.TXT(18)->text(), "0");
    invio(p.TXT(18));
    EXPECT_EQ(chiesti(), QStringList{"Valore troppo piccolo!\r\nDeve essere compreso tra 1 e 100."});
}

TEST_F(FinestraPlu, UpAndTheListKeysMoveTheFocus)
{
    Plu& p = apri();
    carica(1);
    // Each pair is the field left and the field reached with Up. It is not plain counting: the
    // first fields of the pages, 2, 10 and 18, go back to the description, and 13 goes to 11.
    const std::pair<int, int> su[] = {{1, 0}, {2, 1}, {4, 3}, {9, 8}, {10, 1}, {13, 11}, {14, 13}, {18, 1}};
    for (const auto& s : su) {
        // Opens the page that holds the field: 10 to 17 are on the second, 18 on the third, the
        // others here on the first.
        p.BT(s.first >= 10 && s.first <= 17 ? 1 : (s.first == 18 ? 2 : 0))->click();
        p.TXT(s.first)->setFocus();
        QTest::keyClick(p.TXT(s.first), Qt::Key_Up);
        EXPECT_EQ(fuoco(), p.TXT(s.second)) << s.first;
    }
    p.BT(0)->click();
    p.CHK()->setFocus();
    // The check box shows its focus by its text colour: yellow while it has it, dark once Enter
    // has moved on to the list.
    EXPECT_EQ(p.CHK()->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    QTest::keyClick(p.CHK(), Qt::Key_Return);
    EXPECT_EQ(fuoco(), p.BOX(0));
    EXPECT_EQ(p.CHK()->palette().color(QPalette::WindowText), QColor(4, 4, 26));
    // This hint follows the focus of the list: it appears with it and goes when Enter leads to
    // field 5.
    EXPECT_TRUE(p.INFOTASTO(1)->isVisible());
    QTest::keyClick(p.BOX(0), Qt::Key_Return);
    EXPECT_EQ(fuoco(), p.TXT(5));
    EXPECT_FALSE(p.INFOTASTO(1)->isVisible());
    EXPECT_EQ(p.TXT(5)->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(p.TXT(4)->palette().color(QPalette::Base), QColor(255, 255, 255));

    // The barcode type checks the length of the digits.
    p.BT(1)->click();
    p.TXT(11)->setFocus();
    EXPECT_TRUE(p.HELP_EAN()->isVisible());
    struct Caso {
        int tipo;
        const char* cifre;
        const char* messaggio;
    };
    // Type 1 needs 7 digits and type 0 needs 12. The first case has eight characters but passes,
    // because the trailing blank is not counted.
    const Caso casi[] = {{1, "1234567 ", ""},
                         {1, "123456", "FORMATO BARCODE NON CORRETTO!\r\nINSERIRE 7 CARATTERI!"},
                         {0, "123456789012", ""},
                         {0, "1234567", "FORMATO BARCODE NON CORRETTO!\r\nINSERIRE 12 CARATTERI!"}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.cifre);
        p.TXT(11)->setText(c.cifre);
        // Choosing the type checks nothing yet; the length is compared when Enter is pressed in
        // the list.
        p.BOX(1)->setCurrentRow(c.tipo);
        p.BOX(1)->setFocus();
        EXPECT_FALSE(p.HELP_EAN()->isVisible());
        chiesti().clear();
        QTest::keyClick(p.BOX(1), Qt::Key_Return);
        if (*c.messaggio) {
            EXPECT_EQ(chiesti(), QStringList{c.messaggio});
            // The wrong length sends the user back to the digits, not to the type.
            EXPECT_EQ(fuoco(), p.TXT(11));
        } else {
            EXPECT_TRUE(chiesti().isEmpty());
            EXPECT_EQ(fuoco(), p.TXT(12));
        }
    }
}

TEST_F(FinestraPlu, SaveNeedsAnArticleAndReturnsToTheSearch)
{
    inserisciPlu(12);
    Plu& p = apri();
    // With no article loaded there is nothing to write: one message, and the focus goes to the
    // code.
    p.BT(3)->click();
    EXPECT_EQ(chiesti(), QStringList{"Articolo non inserito!"});
    EXPECT_EQ(fuoco(), p.TXT(0));

    carica(12);
    p.TXT(1)->setText("PERE");
    p.BT(1)->click();
    p.TXT(17)->setFocus();
    QTest::keyClicks(p.TXT(17), "8");
    p.BOX(4)->setCurrentRow(0);
    p.BT(3)->click();
    EXPECT_EQ(colonna(12, "Descrizione1").toString(), "PERE");
    EXPECT_EQ(colonna(12, "Glassatura").toInt(), 8);
    EXPECT_EQ(colonna(12, "GlassaturaTipo").toInt(), 0);
    // The positions stand for the three columns changed above. The other columns were written back
    // with equal values and stay unmarked.
    EXPECT_EQ(colonna(12, "CampiModificati").toString(), maschera({1, 22, 23}));
    // Tare and discount come back as they were stored.
    EXPECT_DOUBLE_EQ(colonna(12, "Tara").toDouble(), 25.0);
    // A successful save ends in the search state: fields emptied, no article loaded, focus ready
    // for the next code.
    EXPECT_EQ(p.PaginaCorrente(), -1);
    EXPECT_EQ(p.TXT(0)->text(), "");
    EXPECT_EQ(p.TXT(1)->text(), "");
    EXPECT_FALSE(p.FlgCaricato());
    EXPECT_EQ(fuoco(), p.TXT(0));

    // "Annulla" drops what was typed.
    carica(12);
    // Set in the field without saving, so the row must still read PERE after the command.
    p.TXT(1)->setText("FICHI");
    p.BT(5)->click();
    EXPECT_EQ(colonna(12, "Descrizione1").toString(), "PERE");
    EXPECT_EQ(p.PaginaCorrente(), -1);
}

TEST_F(FinestraPlu, AFractionOfTareOrDiscountSurvivesASave)
{
    // Both values are exact in binary, so even a single-precision column returns them unchanged
    // and the comparisons below can be strict.
    inserisciPlu(12, {{"Tara", 2.5}, {"Sconto", 0.75}});
    Plu& p = apri();
    carica(12);
    EXPECT_EQ(p.TXT(7)->text(), "2,5");
    p.BT(3)->click();
    EXPECT_DOUBLE_EQ(colonna(12, "Tara").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(colonna(12, "Sconto").toDouble(), 0.75);
    // The value passes through the text "2,5" and back. If that lost the fraction or differed at
    // all, the mask would show a change the user never made.
    EXPECT_EQ(colonna(12, "CampiModificati").toString(), QString(30, u'0'));
}

// An empty text is stored as one blank (by this editor and by the imports):
// its box shows empty, what is typed is stored as typed, and a save without
// a change changes nothing.
TEST_F(FinestraPlu, ATextStoredAsOneBlankShowsEmptyAndTakesWhatIsTyped)
{
    // Two texts hold the blank: the first save leaves both alone, the second changes one, which
    // shows that the other is not dragged along.
    inserisciPlu(12, {{"Descrizione2", " "}, {"TestoGenerico", " "}});
    Plu& p = apri();
    carica(12);
    EXPECT_EQ(p.TXT(2)->text(), "");
    EXPECT_EQ(p.TXT(3)->text(), "");
    p.BT(3)->click();
    EXPECT_EQ(colonna(12, "Descrizione2").toString(), " ");
    EXPECT_EQ(colonna(12, "TestoGenerico").toString(), " ");
    // The empty boxes have to be taken as equal to the stored blank. Comparing "" with " "
    // literally would mark both texts as changed.
    EXPECT_EQ(colonna(12, "CampiModificati").toString(), QString(30, u'0'));

    carica(12);
    scrivi(p.TXT(3), "BIO");
    p.BT(3)->click();
    EXPECT_EQ(colonna(12, "TestoGenerico").toString(), "BIO");
    EXPECT_EQ(colonna(12, "Descrizione2").toString(), " ");
    EXPECT_EQ(colonna(12, "CampiModificati").toString(), maschera({qz::MASK_TESTOGENERICO}));

    // Blanks only, as older imports stored them: an empty box that takes keys.
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(tabella()));
    // Field 3 takes 26 characters. Fifty blanks put into it as they are would leave it full, and
    // no key would be accepted.
    inserisciPlu(12, {{"TestoGenerico", QString(50, u' ')}});
    carica(12);
    EXPECT_EQ(p.TXT(3)->text(), "");
    scrivi(p.TXT(3), "BIO");
    EXPECT_EQ(p.TXT(3)->text(), "BIO");
    p.BT(3)->click();
    EXPECT_EQ(colonna(12, "TestoGenerico").toString(), "BIO");
}

TEST_F(FinestraPlu, ANumberBeyondASingleFieldIsRefusedWithItsRangeAndKeepsTheArticle)
{
    // Forty digits fit the entry but no single-precision column.
    const QString quaranta = QString(40, u'9');
    // Each case names a field and the range its message must state. The upper limits differ:
    // 99999,99 for the price, 9999999 for the tare and 100 for the discount.
    struct Caso {
        const char* nome;
        int campo;  // on page "Generali"
        const char* messaggio;
    } casi[] = {{"price", 4, "Valore troppo grande!\r\nDeve essere compreso tra 0 e 99999,99."},
                {"tare", 7, "Valore troppo grande!\r\nDeve essere compreso tra 0 e 9999999."},
                {"discount", 9, "Valore troppo grande!\r\nDeve essere compreso tra 0 e 100."}};
    for (const Caso& k : casi) {
        inserisciPlu(12);
        Plu& p = apri();
        carica(12);
        // Single precision ends near 3.4 x 10^38, and forty nines come close to 10^40. The keys
        // are accepted; the range is checked at the save.
        scrivi(p.TXT(k.campo), quaranta);
        chiesti().clear();
        // Kept for comparison after the save: an unchanged log shows that the value was stopped by
        // the range check and not by a failing write.
        const QByteArray log = db.cartella.read("LOG_TX.TXT");
        p.BT(3)->click();  // Salva
        EXPECT_EQ(chiesti(), QStringList{k.messaggio}) << k.nome;
        // The focus goes to the field at fault, and the article stays loaded on its page so that
        // the number can be corrected.
        EXPECT_EQ(fuoco(), p.TXT(k.campo)) << k.nome;
        EXPECT_DOUBLE_EQ(colonna(12, "Prezzo").toDouble(), 1.5) << k.nome;
        EXPECT_DOUBLE_EQ(colonna(12, "Tara").toDouble(), 25.0) << k.nome;
        EXPECT_DOUBLE_EQ(colonna(12, "Sconto").toDouble(), 10.0) << k.nome;
        EXPECT_EQ(colonna(12, "FlgVariato").toInt(), 0) << k.nome;
        EXPECT_TRUE(p.FlgCaricato()) << k.nome;
        EXPECT_EQ(p.PaginaCorrente(), 1) << k.nome;
        EXPECT_EQ(db.cartella.read("LOG_TX.TXT"), log) << k.nome << ": nothing failed";
        // The next turn stores article 12 again and opens a new window, so both the window and the
        // row have to go first.
        w.reset();
        qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(tabella()));
    }
}

TEST_F(FinestraPlu, SaveAndDuplicateProposesTheNextFreeCode)
{
    inserisciPlu(10);
    Plu& p = apri();
    carica(10);
    p.TXT(2)->setText("COPIA");
    // Queued before the click because the keypad is asked and answered inside it. The first value
    // is the code, the second confirms it; 0, 0 below is a cancel.
    db.domande.answerKeypad(11, 1);
    p.BT(4)->click();
    EXPECT_EQ(chiesti().last(), "NUOVO CONDICE PLU");
    // The command saves the source article first, so the new text is already in row 10 while the
    // copy exists in the window alone.
    EXPECT_EQ(colonna(10, "Descrizione2").toString(), "COPIA");
    EXPECT_FALSE(esiste(11)) << "nothing is stored before Salva";
    EXPECT_EQ(p.TXT(0)->text(), "11");
    EXPECT_EQ(p.PaginaCorrente(), 1);
    EXPECT_TRUE(p.FlgNuovo());
    EXPECT_TRUE(p.FlgCaricato());
    EXPECT_EQ(p.TXT(2)->text(), "COPIA");
    p.BT(3)->click();
    EXPECT_EQ(colonna(11, "Descrizione2").toString(), "COPIA");
    // A row stored for the first time has all 30 positions set, whereas saving an existing article
    // marks just what changed.
    EXPECT_EQ(colonna(11, "CampiModificati").toString(), QString(30, u'1'));
    EXPECT_EQ(p.testoStato(), "  Articoli inseriti : 2");

    // Cancelled: only the saved article stays.
    carica(10);
    db.domande.answerKeypad(0, 0);
    p.BT(4)->click();
    EXPECT_EQ(righe(), 2);
    EXPECT_EQ(p.PaginaCorrente(), -1);

    // A code that already has a row: "Salva" and "Salva && Duplica" on the
    // copy fail, say why, change nothing and keep the copy in the window.
    carica(10);
    p.TXT(1)->setText("ALTRO");
    // By now 11 has a row. The keypad takes the code all the same, and the clash shows up when the
    // copy is saved.
    db.domande.answerKeypad(11, 1);
    p.BT(4)->click();
    // Button 4 also begins with a save, so it must stop at the same error. The single message
    // proves that the keypad was not asked again.
    for (int bottone : {3, 4}) {
        SCOPED_TRACE(bottone);
        chiesti().clear();
        // Removed so that the entry found below comes from this button and not from the turn
        // before.
        QFile::remove(db.cartella.file("LOG_TX.TXT"));
        p.BT(bottone)->click();
        EXPECT_EQ(chiesti(), QStringList{"PLU n. 11 NON SALVATO\nIl codice 11 e' gia' usato da un altro PLU."});
        // In the log the message stays on one line, with a colon where the box breaks the line.
        EXPECT_TRUE(db.cartella.read("LOG_TX.TXT").contains(
            "ERRORE |PLU n. 11 NON SALVATO: Il codice 11 e' gia' usato da un altro PLU.|"));
        EXPECT_EQ(colonna(11, "Descrizione1").toString(), "MELE GOLDEN");
        EXPECT_EQ(righe(), 2);
        EXPECT_TRUE(p.FlgCaricato());
        EXPECT_TRUE(p.FlgNuovo());
        EXPECT_EQ(p.TXT(0)->text(), "11");
        EXPECT_EQ(p.TXT(1)->text(), "ALTRO");
    }

    // Article 2000: the first free code is above 2000.
    p.BT(5)->click();
    inserisciPlu(2000);
    carica(2000);
    chiesti().clear();
    p.BT(4)->click();
    // Article 2000 itself is saved and keeps its row; the duplication then stops before asking for
    // a code.
    EXPECT_EQ(chiesti(), QStringList{"Codice dopo il 2000 non consentito!"});
    EXPECT_EQ(p.PaginaCorrente(), -1);
    EXPECT_TRUE(esiste(2000));
}

TEST_F(FinestraPlu, DeleteArticleRefusesANewOneAndDeletesAStoredOne)
{
    inserisciPlu(12);
    inserisciPlu(13);
    Plu& p = apri();
    p.BT(6)->click();
    EXPECT_EQ(chiesti(), QStringList{"Articolo non inserito!"});
    carica(40);
    chiesti().clear();
    // Article 40 is loaded but has no row. The refusal leaves it open, so what was typed is not
    // lost.
    p.BT(6)->click();
    EXPECT_EQ(chiesti(), QStringList{"Articolo nuovo!"});
    EXPECT_TRUE(p.FlgCaricato());
    carica(12);
    chiesti().clear();
    p.BT(6)->click();
    // The editor deletes without asking, unlike the "Elimina" entry of the list, which wants a
    // confirmation.
    EXPECT_TRUE(chiesti().isEmpty());
    EXPECT_FALSE(esiste(12));
    EXPECT_EQ(p.testoStato(), "  Articoli inseriti : 1");
    EXPECT_EQ(p.PaginaCorrente(), -1);
}

TEST_F(FinestraPlu, ListShowsTheArticlesFilteredByTheStoredDescription)
{
    Plu& p = apri();
    p.BT(7)->click();
    EXPECT_EQ(chiesti(), QStringList{"Nessun articolo inserito!"});
    EXPECT_EQ(p.LISTA(), nullptr);

    inserisciPlu(3, {{"Descrizione1", "MELE ROSSE"}, {"IDEtichetta", 3}, {"NumTasto", 4}});
    inserisciPlu(1, {{"Descrizione1", "PANE"}, {"Prezzo", 2}});
    inserisciPlu(7, {{"Descrizione1", "mele verdi"}});
    // The rows were stored behind the back of the open window, so its count is refreshed before
    // the list is asked for.
    p.CONTA_PLU();
    p.BT(7)->click();
    ASSERT_NE(p.LISTA(), nullptr);
    EXPECT_TRUE(p.FlgLista());
    EXPECT_TRUE(p.CmdSTAMPA()->isVisible());
    EXPECT_EQ(p.CmdSTAMPA()->pos(), QPoint(760, 42));
    EXPECT_EQ(p.LISTA()->geometry(), QRect(5, 40, 740, 550));
    QTreeWidget* l = p.LISTA();
    ASSERT_EQ(l->topLevelItemCount(), 3);
    // The rows follow the code, not the order of insertion: stored as 3, 1, 7, they appear as 1,
    // 3, 7.
    EXPECT_EQ(l->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(l->topLevelItem(0)->text(2), "2,00");
    // The label number is padded to two digits, so 3 reads "03".
    const QStringList riga{"3", "MELE ROSSE", "1,50", "03", "2000000", "4"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(l->topLevelItem(1)->text(c), riga[c]) << c;
    EXPECT_EQ(l->headerItem()->text(3), "ETI");

    // Pressed again, the list closes and the filter empties.
    p.BT(7)->click();
    EXPECT_EQ(p.LISTA(), nullptr);
    EXPECT_FALSE(p.FlgLista());
    EXPECT_FALSE(p.CmdSTAMPA()->isVisible());

    // Enter in the description with no article: the search.
    scrivi(p.TXT(1), "MELE");
    invio(p.TXT(1));
    ASSERT_NE(p.LISTA(), nullptr);
    // The filter tells capitals from small letters: "MELE" finds MELE ROSSE and leaves out mele
    // verdi.
    ASSERT_EQ(p.LISTA()->topLevelItemCount(), 1);
    EXPECT_EQ(p.LISTA()->topLevelItem(0)->text(0), "3");
    EXPECT_EQ(p.LISTA()->topLevelItem(0)->text(5), "4");
    // The typed text moves into the filter and the field is emptied.
    EXPECT_EQ(p.FiltroDescrizione(), "MELE");
    EXPECT_EQ(p.TXT(1)->text(), "");
    // Clicking into a field closes the list.
    p.TXT(1)->setFocus();
    EXPECT_EQ(p.LISTA(), nullptr);
    EXPECT_FALSE(p.CmdSTAMPA()->isVisible());
}

TEST_F(FinestraPlu, TheCloseGuardHoldsALoadedArticleWhenSaveIsRequired)
{
    qz::Setting.FLG_OBBLIGA_SAVE = true;
    Plu& p = apri();
    carica(5);
    // Opening the new code 5 has already given its own message, which must not count below.
    chiesti().clear();
    p.BT(10)->click();
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(chiesti(), QStringList{"SALVA o ANNULLA prima di uscire!"});
    p.BT(5)->click();
    // "Annulla" unloaded the article, so the same button now closes the window, and nothing was
    // stored on the way.
    p.BT(10)->click();
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(esiste(5));
}

TEST_F(FinestraPlu, AnotherWindowLoadingTheSharedRecordDoesNotRedirectTheSave)
{
    inserisciPlu(12);
    inserisciPlu(13);
    Plu& p = apri();
    carica(12);
    p.TXT(1)->setText("PERE");
    bool nuovo = false;
    // Replaces the shared record while the window still shows 12. A save that took its code from
    // that record would write PERE into row 13.
    qz::CARICA_PLU(13, nuovo);  // e.g. the verify window
    p.BT(3)->click();
    EXPECT_EQ(colonna(12, "Descrizione1").toString(), "PERE");
    EXPECT_EQ(colonna(13, "Descrizione1").toString(), "MELE GOLDEN");
}

// Trasmetti: what is handed to the transmit window.
struct Consegna {
    int aperture = 0;
    int16_t tipo = 0;
    int32_t selezione = 0;
    int16_t dest = 0;
    QString ip;
    QString porta;
};

TEST_F(FinestraPlu, TransmitHandsTheRequestToTheTransmitWindow)
{
    inserisciPlu(12);
    // The two scales have different addresses, so the address recorded later tells which of them
    // was chosen.
    db.aggiorna("BILANCE", "ID", 1, {{"IP", "127.0.0.9"}, {"Porta", 1234}});
    db.inserisci("BILANCE", {{"ID", 2}, {"NBanco", 1}, {"Modello", 4}, {"IP", "127.0.0.8"}, {"Porta", 4321}});
    Consegna c;
    Plu::setApriTrasmissione([&c](QWidget*, const qz::RichiestaT& richiesta) {
        ++c.aperture;
        c.tipo = richiesta.Tipo;
        c.selezione = richiesta.Selezione;
        c.dest = richiesta.IdBilDest;
        // The address does not travel in the request but in the global Connessione, which must be
        // filled before the handler is called. It is copied here, at the moment of the call.
        c.ip = qz::Connessione.IP;
        c.porta = qz::Connessione.Porta;
    });
    Plu& p = apri();

    // A loaded article: save first (yes), then confirm.
    carica(12);
    p.TXT(1)->setText("PERE");
    // Answers are used in the order they are queued: the first for the question about saving, the
    // second for the transmission.
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbYes);
    chiesti().clear();
    p.BT(8)->click();
    EXPECT_EQ(chiesti(), QStringList({"Salvo prima di inviare?", "Trasmetto PLU n.12 alla bilancia?"}));
    EXPECT_EQ(colonna(12, "Descrizione1").toString(), "PERE");
    EXPECT_EQ(c.aperture, 1);
    EXPECT_EQ(c.tipo, qz::TIPO_PLU);
    EXPECT_EQ(c.selezione, 12);
    EXPECT_EQ(c.dest, 0);
    EXPECT_EQ(c.ip, "127.0.0.9");
    EXPECT_EQ(c.porta, "1234");
    EXPECT_EQ(p.PaginaCorrente(), -1);

    // Not saved and not confirmed: the article stays loaded.
    carica(12);
    p.TXT(1)->setText("KIWI");
    db.domande.answer(qz::vbNo);
    db.domande.answer(qz::vbNo);
    p.BT(8)->click();
    // Refusing to save still leads to the second question; refusing that one too leaves the
    // counter at 1 and the typed text in the window.
    EXPECT_EQ(c.aperture, 1);
    EXPECT_TRUE(p.FlgCaricato());
    EXPECT_EQ(p.TXT(1)->text(), "KIWI");
    p.BT(5)->click();

    // No article: all, changed only, cancel, closed box; the scale read back from the settings.
    qz::SCRIVI_INI("ATTUALEBIL", "2");
    // Pairs the button chosen in the box with the expected selection. Here -1 is the test's own
    // mark for "nothing opens".
    const std::pair<int, int> scelte[] = {{1, qz::SEL_TUTTI}, {2, qz::SEL_PLU_VARIATI}, {3, -1}, {0, -1}};
    for (const auto& s : scelte) {
        SCOPED_TRACE(s.first);
        const int prima = c.aperture;
        chiesti().clear();
        db.domande.answer(s.first);
        p.BT(8)->click();
        EXPECT_EQ(chiesti(), QStringList{"Trasmetto PLU..."});
        // Lets through any selection but -1, negative ones included, so the test does not depend
        // on the values of the constants.
        if (s.second < -1 || s.second >= 0) {
            EXPECT_EQ(c.aperture, prima + 1);
            EXPECT_EQ(c.selezione, s.second);
            EXPECT_EQ(c.ip, "127.0.0.8");
            // The scale number was written to the settings alone. Finding 2 here, with the address
            // of the second scale, shows that it is read again at the command.
            EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 2);
        } else {
            EXPECT_EQ(c.aperture, prima);
        }
    }

    // A scale missing from BILANCE: nothing opens, the window is cleared.
    qz::SCRIVI_INI("ATTUALEBIL", "9");
    carica(12);
    db.domande.answer(qz::vbNo);
    db.domande.answer(qz::vbYes);
    p.BT(8)->click();
    // One transmission confirmed for article 12 and two from the choices make 3. The confirmation
    // was given this time too, yet the count did not rise.
    EXPECT_EQ(c.aperture, 3);
    EXPECT_EQ(p.PaginaCorrente(), -1);
    EXPECT_FALSE(p.FlgCaricato());
}

TEST_F(FinestraPlu, ChangedOnlyTransmissionRunsOfflineAndClearsTheMasks)
{
    inserisciPlu(12, {{"FlgVariato", 1}, {"CampiModificati", maschera({5})}});
    db.aggiorna("BILANCE", "ID", 1, {{"IP", "127.0.0.1"}, {"Porta", 1001}});
    int fatte = 0;
    // The handler runs inside the click and waits for the transfer to end, so the table can be
    // read as soon as click() returns.
    Plu::setApriTrasmissione([&fatte](QWidget* proprietario, const qz::RichiestaT& richiesta) {
        qz::FTX f(richiesta, proprietario);
        f.impostaPause(1, 1);
        f.show();
        // Both conditions are needed: a transfer that has not started yet is also not running, and
        // the count of finished runs rules that out.
        ASSERT_TRUE(qztest::attendiFinche([&] { return !f.inCorso() && f.corseFinite() > 0; }));
        EXPECT_EQ(f.esito(), qz::FTX::Esito::Completo);
        // A failed ASSERT leaves just the lambda, so this counter tells the test whether the run
        // reached its end.
        ++fatte;
    });
    Plu& p = apri();
    db.domande.answer(2);  // "Solo Variati"
    p.BT(8)->click();
    EXPECT_EQ(fatte, 1);
    EXPECT_EQ(colonna(12, "CampiModificati").toString(), QString(30, u'0'));
    EXPECT_EQ(colonna(12, "FlgVariato").toInt(), 0);
}

TEST_F(FinestraPlu, ThePicturePageShowsTheGridAndAClickTakesThePictureNumber)
{
    QImage img(64, 40, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    img.fill(Qt::red);
    const QString file = db.cartella.file("rossa.bmp");
    ASSERT_TRUE(img.save(file, "BMP"));
    // Stored as number 7 before the window opens, so that the grid can find it.
    qz::SALVA_IMMAGINE_DB(7, file, false);
    Plu& p = apri();
    // The grid exists from the opening of the window and is merely hidden until its page is shown.
    ASSERT_NE(p.LISTIMG(), nullptr);
    EXPECT_FALSE(p.LISTIMG()->isVisible());
    carica(3);
    p.BT(2)->click();
    EXPECT_TRUE(p.LISTIMG()->isVisible());
    EXPECT_EQ(p.LISTIMG()->pos(), QPoint(300, 90));
    auto* griglia = qobject_cast<qz::UcListaImmaggini*>(p.LISTIMG());
    ASSERT_NE(griglia, nullptr);
    EXPECT_TRUE(griglia->haMiniatura(7));
    EXPECT_FALSE(griglia->haMiniatura(8));
    // The cell number is the picture number: cell 7 puts 7 into field 18.
    griglia->clicCella(7);
    EXPECT_EQ(p.TXT(18)->text(), "7");
    p.BT(0)->click();
    EXPECT_FALSE(p.LISTIMG()->isVisible());
}

} // namespace

namespace {

// Another program deletes the article between its loading and its save:
// the user reads that it was deleted, and the window keeps what was typed.
TEST_F(FinestraPlu, SavingAnArticleAnotherProgramDeletedSaysSo)
{
    inserisciPlu(12);
    Plu& p = apri();
    carica(12);
    scrivi(p.TXT(3), "NUOVO");
    // Read back from the field because the keys are added to the text already stored there.
    const QString scritto = p.TXT(3)->text();
    // Deletes through a database object opened here and not through Archivio.DB, so the editor
    // gets no notice and still takes the article for an existing one.
    qz::db::Database::open(qz::StatoProgramma.ATTUALEDB)
        ->execute(QStringLiteral("DELETE FROM %1 WHERE Cod = 12").arg(tabella()));
    chiesti().clear();
    p.BT(3)->click();
    // ASSERT, because the next line reads the first element and an empty list would be indexed out
    // of range.
    ASSERT_EQ(chiesti().size(), 1);
    EXPECT_EQ(chiesti()[0], "PLU n. 12 NON SALVATO\nL'articolo 12 non e' piu' nell'archivio: e' stato eliminato da "
                            "un'altra finestra o da un altro programma dopo che e' stato caricato. Per salvarlo di "
                            "nuovo, ricaricarne il codice e riscriverlo.");
    EXPECT_FALSE(esiste(12));
    EXPECT_EQ(p.TXT(3)->text(), scritto);
}

} // namespace
