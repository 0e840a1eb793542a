// The scale editor window on a real database, offscreen: loading, the entry
// rules of its boxes, the scale number, the pages and the transfers between
// window and record, the receipt preview, and the commands.
#include "test_fbil_comune.h"

#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAction>
#include <QTimer>

#include "banchi.h"
#include "ftx.h"
#include "helper_fakescale.h"
#include "link.h"
#include "menuprincipale.h"
#include "registra_fbil.h"

using namespace fbiltest;
using qz::FBIL;

namespace {

// The packed colour holds red in the low byte, then green, then blue, the reverse of the usual
// RRGGBB order. For example 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor colore(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// This and coloreTesto read a palette role, so they see a colour set through the widget's palette:
// Button for backgrounds, WindowText for labels and check box captions.
QColor coloreSfondo(QWidget* w) { return w->palette().color(QPalette::Button); }
QColor coloreTesto(QWidget* w) { return w->palette().color(QPalette::WindowText); }

// A real main window for one test, with the scale editor registered; both
// go when the test ends, whatever it asserted.
struct ConPrincipale {
    // The editor is registered before the main window exists, so the window can already open it by
    // its identifier when a test asks for it.
    ConPrincipale()
    {
        qz::REGISTRA_FBIL();
        m = new qz::MENUPRINCIPALE;
        m->show();
    }
    // The main window goes first, with any editor still inside it, and then the registration is
    // cleared so that it does not reach the next test. As a destructor it also runs when a failed
    // ASSERT returns early from the test body.
    ~ConPrincipale()
    {
        delete m;
        qz::registraFinestra(qz::Finestra::FBIL, nullptr);
    }
    // The editor shown in it, once it is ready; nullptr when it did not open.
    FBIL* editor()
    {
        // The cast gives nullptr both for a window that did not open and for one of another type,
        // and the wait is then skipped. Callers must check the result before using it.
        auto* w = qobject_cast<FBIL*>(m->mostraFinestra(qz::Finestra::FBIL));
        if (w)
            qztest::attendiFinche([w] { return w->pronta(); });
        return w;
    }
    // Owned by this struct and deleted in its destructor; tests borrow the pointer and must not
    // delete it.
    qz::MENUPRINCIPALE* m = nullptr;
};

// Adds to the shared fixture a map from page number to controls, used to check visibility page by
// page, and a reader for the status bar text.
class Finestra : public FbilProva {
protected:
    // The pages' own controls, by page, that must show only on their page.
    static QList<QWidget*> controlliPagina(FBIL& w, int pagina)
    {
        // Stays empty for a number outside 1 to 5, so a loop over the result would then check
        // nothing.
        QList<QWidget*> c;
        switch (pagina) {
        case 1:
            for (int n = 1; n <= 10; ++n)
                c << w.TXT(10 + n) << w.BOX(10 + n) << w.CHK(10 + n) << w.BOX(20 + n);
            c << w.LBL(4) << w.LBL(7) << w.TXT(25) << w.TXT(26);
            break;
        case 2:
            // The five preview lines use labels 21 to 25, check boxes 51 to 55 for bold and lists
            // 31 to 35 for the size.
            for (int n = 1; n <= 5; ++n)
                c << w.LBL(20 + n) << w.CHK(50 + n) << w.BOX(30 + n);
            c << w.LBL(12);
            break;
        case 3:
            for (int n = 1; n <= 16; ++n)
                c << w.CHK(30 + n);
            c << w.LBL(9) << w.TXT(27);
            break;
        case 4:
            // Two columns of ten texts: boxes 31 to 40 and boxes 41 to 50.
            for (int n = 1; n <= 10; ++n)
                c << w.TXT(30 + n) << w.TXT(40 + n);
            c << w.LBL(10) << w.LBL(11);
            break;
        case 5:
            c << w.LImmagine() << w.IMMAGINE() << w.ButtonDelImg();
            break;
        }
        return c;
    }
    // Takes the first label found under the status bar and dereferences it unchecked, so the bar
    // must contain one.
    QString statusBar(FBIL& w) const { return w.StatusBar1()->findChild<QLabel*>()->text(); }
};

} // namespace

TEST_F(Finestra, OpensEmptyWithTheFixedSetAlone)
{
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "GESTIONE BILANCE");
    EXPECT_EQ(w->palette().color(QPalette::Window), colore(qz::Colori.Colore08));
    // -1 stands for no page shown; the pages themselves count from 1 to 5.
    EXPECT_EQ(w->PaginaCorrente(), -1);
    EXPECT_EQ(w->TipoInvio(), 0);
    EXPECT_FALSE(w->FlgCaricata());
    // The casts give the braced list one element type. Text boxes and a list are different
    // classes, and the loop could not deduce a common type from them.
    for (QWidget* c : {static_cast<QWidget*>(w->TXT(0)), static_cast<QWidget*>(w->TXT(1)),
                       static_cast<QWidget*>(w->TXT(2)), static_cast<QWidget*>(w->BOX(0))})
        EXPECT_TRUE(c->isVisible());
    for (int b : {4, 5, 6, 7, 8, 9, 11})
        EXPECT_TRUE(w->BT(b)->isVisible()) << b;
    // These are the five page buttons. They stay hidden until a scale is confirmed, which is why
    // other tests confirm one before changing page.
    for (int b : {0, 1, 2, 3, 10})
        EXPECT_FALSE(w->BT(b)->isVisible()) << b;
    EXPECT_FALSE(w->TXT(51)->isVisible());
    EXPECT_FALSE(w->LBL(111)->isVisible());
    for (int p = 1; p <= 5; ++p)
        for (QWidget* c : controlliPagina(*w, p))
            EXPECT_FALSE(c->isVisible()) << p;
    EXPECT_TRUE(w->TXT(0)->text().isEmpty());
    EXPECT_TRUE(w->TXT(1)->text().isEmpty());
    EXPECT_TRUE(w->TXT(2)->text().isEmpty());
    EXPECT_EQ(w->BOX(0)->currentText(), "NESSUNO");
    EXPECT_EQ(w->BT(9)->text(), "Trasmetti");
    // The one scale counted is scale 1 of the test database.
    EXPECT_EQ(statusBar(*w), "  Bilance Presenti : 1");
    const std::pair<int, int32_t> colori[] = {{4, qz::Colori.Colore13}, {5, qz::Colori.Colore14},
                                              {6, qz::Colori.Colore02}, {7, qz::Colori.Colore15},
                                              {8, qz::Colori.Colore07}, {9, qz::Colori.Colore07},
                                              {11, qz::Colori.Colore05}};
    for (const auto& [b, c] : colori)
        EXPECT_EQ(coloreSfondo(w->BT(b)), colore(c)) << b;
    // Opening clears the shared records too.
    EXPECT_EQ(qz::BilanciaCorrente.ID, 0);
    EXPECT_EQ(qz::BilanciaCorrente.Modello, -1);
    EXPECT_EQ(qz::BilanciaCorrente.NumeroMaxOP, 4);
    EXPECT_TRUE(qz::Connessione.IP.isEmpty());
    EXPECT_EQ(qz::Connessione.Porta, "0");
}

TEST_F(Finestra, EntryRulesOfTheBoxes)
{
    auto w = apri();
    // A confirmed scale makes the page buttons and the boxes of the pages reachable; on the empty
    // window the visibility check in the loop would fail.
    conferma(*w, 1);
    ASSERT_TRUE(w->FlgCaricata());
    struct Caso {
        int box;
        int pagina;
        QString digitato;
        QString atteso;
    };
    const QString lungo(30, u'A');
    const Caso casi[] = {
        {1, 1, "a8b0%", "80"},          // digits only, each entering at the right
        {25, 1, "x3", "3"},
        {26, 1, "-7", "7"},
        {2, 1, "192.168.100.100.9", "192.168.100.100"},   // 15 characters
        {11, 1, lungo, lungo.left(26)},
        {20, 1, lungo, lungo.left(26)},
        {27, 3, lungo, lungo.left(12)},
        {31, 4, lungo, lungo.left(21)},
        {50, 4, lungo, lungo.left(21)},
        {51, 1, "1a2.", "12"},           // the counter box: digit keys only
    };
    for (const Caso& c : casi) {
        // Turns the page number into its button: page 1 is button 0, page 3 is button 2 and page 4
        // is button 3. The table uses no other page.
        w->BT(c.pagina == 1 ? 0 : (c.pagina == 3 ? 2 : 3))->click();
        QLineEdit* t = w->TXT(c.box);
        ASSERT_TRUE(t->isVisible()) << c.box;
        t->clear();
        // Clearing the text is not enough for these boxes, because digits entered earlier can
        // outlive it: in ConfirmingTheScaleNumber an emptied box that held 5000 shows 50001 after
        // a 1. Delete drops those digits too, so the typed text starts from nothing.
        if (c.box == 1 || c.box == 25 || c.box == 26)
            tasto(t, Qt::Key_Delete);   // empties the digit entry
        digita(t, c.digitato);
        EXPECT_EQ(t->text(), c.atteso) << c.box;
    }
    // Backspace is refused in the counter box, and clears a digit entry.
    w->TXT(51)->setText("45");
    // With the cursor after the last digit there is a character for Backspace to remove, so an
    // unchanged 45 proves that the key was refused.
    w->TXT(51)->setCursorPosition(2);
    tasto(w->TXT(51), Qt::Key_Backspace);
    EXPECT_EQ(w->TXT(51)->text(), "45");
    tasto(w->TXT(1), Qt::Key_Backspace);
    // Backspace drops the whole number and leaves 0, not the number less its last digit. The next
    // digit replaces that 0, so typing 9 gives 9 and not 09.
    EXPECT_EQ(w->TXT(1)->text(), "0");
    digita(w->TXT(1), "9");
    EXPECT_EQ(w->TXT(1)->text(), "9");
}

// The length limits hold for keys, not for values loaded from the database. Were they applied on
// loading, opening and saving a scale would silently cut its stored texts.
TEST_F(Finestra, StoredTextsLongerThanTheKeyLimitsSurviveLoadAndSave)
{
    // The columns take more than the boxes let a key type.
    const QString intestazione(30, u'H'), tracciabilita(30, u'T'), nutrizione(30, u'N');
    const QString indirizzo = QStringLiteral("10.0.0.123456789012");   // 19 characters
    aggiungiBilancia(9, 1, indirizzo, 1001, 1,
                     {{"TestiFissi21", intestazione}, {"TestiFissi01", tracciabilita}, {"TestiFissi11", nutrizione},
                      {"Barcode", "2CCCCC0TTTTT"}});
    auto w = apri();
    conferma(*w, 9);
    struct Caso {
        int box;
        int pagina;   // page button
        QString atteso;
    };
    // The second value is the index of the page button, not the page number: 0 opens page 1, 2
    // opens page 3 and 3 opens page 4.
    const Caso casi[] = {
        {2, 0, indirizzo}, {11, 0, intestazione}, {31, 3, tracciabilita}, {41, 3, nutrizione}, {27, 2, "2CCCCC0TTTTT"},
    };
    for (const Caso& c : casi) {
        w->BT(c.pagina)->click();
        QLineEdit* t = w->TXT(c.box);
        ASSERT_TRUE(t->isVisible()) << c.box;
        EXPECT_EQ(t->text(), c.atteso) << c.box;
        // A full box takes no further character.
        t->setFocus();
        // Puts the cursor at the end and selects nothing. With the text selected, the typed x
        // would replace it instead of being tested against the limit.
        t->end(false);
        digita(t, "x");
        EXPECT_EQ(t->text(), c.atteso) << c.box;
    }
    w->BT(4)->click();
    EXPECT_EQ(colonna(9, "IP").toString(), indirizzo);
    // These three texts are shared, so saving scale 9 writes them to scale 1 as well. The address
    // checked above belongs to scale 9 alone.
    for (int id : {1, 9}) {
        EXPECT_EQ(colonna(id, "TestiFissi21").toString(), intestazione) << id;
        EXPECT_EQ(colonna(id, "TestiFissi01").toString(), tracciabilita) << id;
        EXPECT_EQ(colonna(id, "TestiFissi11").toString(), nutrizione) << id;
    }
}

TEST_F(Finestra, ConfirmingTheScaleNumber)
{
    auto w = apri();
    // 2000 is the largest number: a new scale with the warning.
    conferma(*w, 2000);
    EXPECT_TRUE(w->FlgCaricata());
    EXPECT_TRUE(w->FlgNuova());
    EXPECT_EQ(w->PaginaCorrente(), 1);
    EXPECT_EQ(db.domande.asked, QStringList{"NUOVA BILANCIA!"});
    EXPECT_EQ(w->TXT(2)->text(), "192.168.1.100");
    EXPECT_EQ(w->TXT(1)->text(), "1001");
    EXPECT_EQ(w->TXT(51)->text(), "1");
    EXPECT_EQ(qz::Connessione.IP, "192.168.1.100");

    // Too large: the box is emptied, its digit entry kept.
    db.domande.asked.clear();
    w->AZZERA_BILANCIA();
    w->SHOW_BILANCIA();
    conferma(*w, 5000);
    // The Backspace with which conferma starts matters here. The refused 5000 is still held as the
    // digit entry, and without that key the second try would become 50005000.
    conferma(*w, 5000);  // again after Backspace: still too large
    EXPECT_EQ(db.domande.asked, QStringList({"CODICE TROPPO GRANDE!", "CODICE TROPPO GRANDE!"}));
    EXPECT_TRUE(w->TXT(0)->text().isEmpty());
    EXPECT_FALSE(w->FlgCaricata());
    digita(w->TXT(0), "1");
    // The kept digits 5000 followed by 1, although the box looked empty.
    EXPECT_EQ(w->TXT(0)->text(), "50001");
    // One past the largest number accepted, so the limit is tested on both sides.
    conferma(*w, 2001);
    EXPECT_EQ(db.domande.asked.last(), "CODICE TROPPO GRANDE!");

    // Enter on an empty box: not a number.
    w->TXT(0)->clear();
    // The refused 2001 was also typed here, yet the answer is a wrong code and not a too large
    // one: confirming reads the text shown in the box, which is empty.
    tasto(w->TXT(0), Qt::Key_Return);
    EXPECT_EQ(db.domande.asked.last(), "CODICE ERRATO!");

    // Backspace leaves "0": scale 0 opens as a new scale.
    tasto(w->TXT(0), Qt::Key_Backspace);
    EXPECT_EQ(w->TXT(0)->text(), "0");
    // The Down key confirms the number just as Enter does.
    tasto(w->TXT(0), Qt::Key_Down);
    EXPECT_TRUE(w->FlgNuova());
    EXPECT_EQ(db.domande.asked.last(), "NUOVA BILANCIA!");

    // A stored scale: no warning.
    db.domande.asked.clear();
    conferma(*w, 1);
    EXPECT_FALSE(w->FlgNuova());
    EXPECT_TRUE(db.domande.asked.isEmpty());
}

TEST_F(Finestra, PagesShowTheirControlsAndKeepEdits)
{
    // Model 3 is chosen because the model list has no item for it. The two texts go to a line of
    // page 1 and a line of page 4, so each numbering can be checked.
    aggiungiBilancia(3, 1, "10.0.0.3", 1001, 3, {{"TestiFissi23", "TERZA RIGA"}, {"TestiFissi02", "Auric."}});
    auto w = apri();
    conferma(*w, 3);
    struct Pagina {
        int pulsante;
        int numero;
        int tipo;
        const char* didascalia;
    };
    // Button, page, transmission type and caption of button 9. The type is 40 plus the page
    // number, while the buttons are not in sequence: page 5 is opened by button 10.
    const Pagina pagine[] = {{0, 1, 41, "Trasmetti Intestazione"}, {1, 2, 42, "Trasmetti Corpo Scont."},
                             {2, 3, 43, "Trasmetti Opzioni"},      {3, 4, 44, "Trasmetti Testi Fissi"},
                             {10, 5, 45, "Invia immagine"}};
    for (const Pagina& p : pagine) {
        w->BT(p.pulsante)->click();
        EXPECT_EQ(w->PaginaCorrente(), p.numero);
        EXPECT_EQ(w->TipoInvio(), p.tipo);
        EXPECT_EQ(w->BT(9)->text(), p.didascalia);
        // The controls of all five pages are checked after each change, so a control left over
        // from the previous page is caught as well as one missing from the new page.
        for (int q = 1; q <= 5; ++q)
            for (QWidget* c : controlliPagina(*w, q))
                EXPECT_EQ(c->isVisible(), q == p.numero) << p.numero << " " << q;
        for (const Pagina& altra : pagine)
            EXPECT_EQ(coloreSfondo(w->BT(altra.pulsante)),
                      colore(altra.numero == p.numero ? qz::Colori.Colore05 : qz::Colori.Colore02));
        EXPECT_TRUE(w->TXT(51)->isVisible());
        EXPECT_TRUE(w->LBL(111)->isVisible());
    }
    EXPECT_EQ(w->LBL(111)->text(), "Associata al banco: ");
    EXPECT_EQ(w->CHK(39)->text(), "NON USATO");
    EXPECT_EQ(w->CHK(43)->text(), "STAMPA INTESTAZIONE");

    // Header line n is column 20+n; the labels 1..20 show on page 4 only.
    w->BT(0)->click();
    EXPECT_EQ(w->TXT(13)->text(), "TERZA RIGA");
    w->TXT(13)->setText("MODIFICATA");
    w->BOX(13)->setCurrentIndex(2);
    w->CHK(13)->setChecked(true);
    w->BOX(23)->setCurrentIndex(3);
    w->BT(3)->click();
    EXPECT_EQ(w->TXT(32)->text(), "Auric.");
    w->TXT(41)->setText("Energia");
    w->BT(2)->click();
    // Option n is check box 30+n, so these two are options 5 and 16 of the record.
    w->CHK(35)->setChecked(false);
    w->CHK(46)->setChecked(true);   // a "NON USATO" box still stores its state
    w->TXT(27)->setText("2CCCCC0PPPPP");
    // Going back to page 1 also takes the edits of page 3 into the record, which is read only
    // after this.
    w->BT(0)->click();
    EXPECT_EQ(w->TXT(13)->text(), "MODIFICATA");
    EXPECT_EQ(w->BOX(13)->currentIndex(), 2);
    EXPECT_TRUE(w->CHK(13)->isChecked());

    const qz::BilanciaCorrenteT& b = w->scheda().B;
    // The offsets differ by page. Box 13 is text 23 (line number plus 20), while box 41 is text 11
    // (box number less 30).
    EXPECT_EQ(b.TestiFissi[23], "MODIFICATA");
    EXPECT_EQ(b.Allinea[23], 2);
    EXPECT_EQ(b.FlgBold[23], 1);
    EXPECT_EQ(b.Dimensioni[23], 3);
    EXPECT_EQ(b.TestiFissi[11], "Energia");
    EXPECT_EQ(b.FlagBil[5], 0);
    EXPECT_EQ(b.FlagBil[16], 1);
    EXPECT_EQ(b.Barcode, "2CCCCC0PPPPP");

    // Model 3 has no item: it stays until one of the two is chosen.
    EXPECT_EQ(w->BOX(0)->currentIndex(), -1);
    EXPECT_EQ(b.Modello, 3);
    // The list starts without a selection, so choosing 1 and then 0 changes the index both times.
    // The record is read after a page button has been pressed.
    for (int scelta : {1, 0}) {
        w->BOX(0)->setCurrentIndex(scelta);
        w->BT(1)->click();
        EXPECT_EQ(w->scheda().B.Modello, scelta);
    }
}

TEST_F(Finestra, ReceiptBodyPreview)
{
    auto w = apri();
    conferma(*w, 1);
    w->BT(1)->click();
    struct Caso {
        int taglia;
        bool grassetto;
        const char* faccia;
        int punti;
        int32_t colore;
    };
    // Sizes 0 to 4 with the style expected of each: the point size rises from 15 to 19 at size 3,
    // the face becomes Finto2 at sizes 2 and 4, and size 0 has a colour of its own. Bold
    // alternates, to show that it comes from the check box.
    const Caso casi[] = {
        {0, true, "Finto", 15, qz::Colori.Colore07},  {1, false, "Finto", 15, qz::Colori.Colore12},
        {2, true, "Finto2", 15, qz::Colori.Colore12}, {3, false, "Finto", 19, qz::Colori.Colore12},
        {4, true, "Finto2", 19, qz::Colori.Colore12},
    };
    for (const Caso& c : casi) {
        for (int n = 1; n <= 5; ++n) {
            w->BOX(30 + n)->setCurrentIndex(c.taglia);
            w->CHK(50 + n)->setChecked(c.grassetto);
        }
        // A key going down in a body size list restyles the lines.
        tasto(w->BOX(33), Qt::Key_Shift);
        for (int n = 1; n <= 5; ++n) {
            QLabel* l = w->LBL(20 + n);
            EXPECT_EQ(l->font().family(), c.faccia) << c.taglia;
            EXPECT_EQ(l->font().pointSize(), c.punti) << c.taglia;
            EXPECT_EQ(l->font().bold(), c.grassetto) << c.taglia;
            EXPECT_EQ(coloreTesto(l), colore(c.colore)) << c.taglia;
            EXPECT_EQ(l->size(), QSize(355, 50));
            EXPECT_TRUE(l->alignment() & Qt::AlignRight);
        }
    }
    EXPECT_EQ(w->LBL(21)->text(), "Kg       EURO/Kg      EURO");
    EXPECT_EQ(w->LBL(25)->text(), "ART(1)   TOTALE     100.00");

    // Choosing an item alone does not restyle; a click on a check box does.
    w->BOX(31)->setCurrentIndex(0);
    // Still 19 points from the last row of the table, size 4, although the list now says 0.
    EXPECT_EQ(w->LBL(21)->font().pointSize(), 19);
    // This check box belongs to page 1 and is hidden while page 2 shows, but click() needs a
    // button to be enabled, not visible. The restyling then picks up size 0: 15 points and face
    // Finto.
    w->CHK(11)->click();
    EXPECT_EQ(w->LBL(21)->font().pointSize(), 15);
    EXPECT_EQ(w->LBL(21)->font().family(), "Finto");
}

TEST_F(Finestra, SaveWritesTheScaleListsItAndEmptiesTheWindow)
{
    auto w = apri();
    conferma(*w, 5);
    ASSERT_TRUE(w->FlgNuova());
    w->TXT(2)->setText("10.1.1.5");
    w->TXT(11)->setText("NUOVA INTESTAZIONE");
    w->BT(4)->click();
    EXPECT_EQ(colonna(5, "IP").toString(), "10.1.1.5");
    EXPECT_EQ(colonna(5, "Porta").toInt(), 1001);
    EXPECT_EQ(colonna(5, "Modello").toInt(), 4);
    EXPECT_EQ(colonna(5, "NBanco").toInt(), 1);
    // The header lines reach every scale.
    EXPECT_EQ(colonna(1, "TestiFissi21").toString(), "NUOVA INTESTAZIONE");
    // Saving also lists the new scale in a slot of its counter; the lookup goes through those
    // slots, not through the column checked above.
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(5), 1);
    EXPECT_FALSE(w->FlgCaricata());
    EXPECT_EQ(w->PaginaCorrente(), -1);
    EXPECT_TRUE(w->TXT(0)->text().isEmpty());
    // The starting scale plus the new one: the status bar is recounted by the save.
    EXPECT_EQ(statusBar(*w), "  Bilance Presenti : 2");

    // Another scale of the same counter with the same address is refused.
    db.domande.asked.clear();
    conferma(*w, 6);
    w->TXT(2)->setText("10.1.1.5");
    w->BT(4)->click();
    EXPECT_EQ(db.domande.asked.last(), "IP gia' presente!");
    EXPECT_FALSE(esiste(6));
    EXPECT_TRUE(w->FlgCaricata());
    // The refusal left scale 6 loaded with its values, so the same window can save as soon as the
    // address check is switched off.
    qz::Setting.FLG_DISABLE_CHECKIP = true;
    w->BT(4)->click();
    EXPECT_TRUE(esiste(6));

    // No number: nothing saved.
    db.domande.asked.clear();
    w->BT(4)->click();
    EXPECT_EQ(db.domande.asked, QStringList{"Numero bilancia non inserito!"});
}

TEST_F(Finestra, SaveWithANumberTypedButNotConfirmedWritesNothing)
{
    aggiungiBilancia(9, 1, "10.0.0.9", 1009, 1, {{"TestiFissi21", "NOVE"}});
    // Taken before the window opens, to compare with the row of scale 1 after the refused save.
    const QVariant ip = colonna(1, "IP"), porta = colonna(1, "Porta"), modello = colonna(1, "Modello");
    auto w = apri();
    conferma(*w, 9);
    // This text stays in a hidden box after the cancel. A save that trusted the boxes would write
    // it under the number typed next, and header lines are shared by all scales, so both rows are
    // checked below.
    w->TXT(11)->setText("ALTRA");
    w->BT(6)->click();   // "Annulla": the pages keep their boxes, hidden
    // No Enter follows, so the number is on screen but no scale is loaded.
    digita(w->TXT(0), "1");
    db.domande.asked.clear();
    w->BT(4)->click();
    EXPECT_EQ(db.domande.asked, QStringList{"Numero bilancia non inserito!"});
    for (int id : {1, 9})
        EXPECT_NE(colonna(id, "TestiFissi21").toString(), "ALTRA") << id;
    EXPECT_EQ(colonna(1, "IP"), ip);
    EXPECT_EQ(colonna(1, "Porta"), porta);
    EXPECT_EQ(colonna(1, "Modello"), modello);
}

TEST_F(Finestra, AFailedSaveListsTheScaleNowhere)
{
    aggiungiBilancia(9, 1, "10.0.0.9");
    auto w = apri();
    conferma(*w, 9);
    // The row goes away and another takes its number while the editor shows
    // it as new: the save fails and no counter lists the number again.
    conferma(*w, 10);
    ASSERT_TRUE(w->FlgNuova());
    // The address differs from that of the row inserted next, so the check for a duplicate address
    // does not stop the save before it reaches the database.
    w->TXT(2)->setText("10.0.0.99");
    // Inserted behind the editor's back. The window still holds number 10 as new, so its save
    // tries to add a row whose key is already taken.
    aggiungiBilancia(10, 1, "10.0.0.10");
    db.domande.asked.clear();
    w->BT(4)->click();
    ASSERT_EQ(db.domande.asked.size(), 1);
    EXPECT_TRUE(db.domande.asked.first().startsWith("ERRORE!\n"));
    // 0 means that no counter lists the scale. The row inserted above touches no slot, so a slot
    // found here could only come from the failed save.
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(10), 0);
    // The window keeps what it shows.
    EXPECT_TRUE(w->FlgCaricata());
    EXPECT_EQ(w->TXT(2)->text(), "10.0.0.99");
}

TEST_F(Finestra, DeleteRefusalsAndDeletion)
{
    aggiungiBilancia(3, 1, "10.0.0.3");
    // The slot must be filled by hand, since adding the row does not list it in the counter.
    // Otherwise the slot check after the deletion would prove nothing.
    qz::Archivio.DB->execute("UPDATE BANCHI SET IDBIL03 = 3 WHERE IdBanco = 1");
    db.inserisci("IMGBIL", {{"Cod", 3}, {"Img", QByteArray("BM")}});
    auto w = apri();
    struct Caso {
        int numero;   // -1: nothing confirmed
        const char* messaggio;
    };
    const Caso casi[] = {{-1, "Bilancia inesistente!"},
                         {7, "La bilancia è nuova!"},
                         {1, "La prima bilancia non è cancellabile!"}};
    for (const Caso& c : casi) {
        // Empties the window between cases. For -1 nothing is confirmed afterwards, which is the
        // state in which there is no scale to delete.
        w->BT(6)->click();
        if (c.numero >= 0)
            conferma(*w, c.numero);
        // Cleared after the confirmation because scale 7 is new and has just given its own
        // warning, which would otherwise be counted with the refusal.
        db.domande.asked.clear();
        w->BT(7)->click();
        EXPECT_EQ(db.domande.asked, QStringList{c.messaggio}) << c.numero;
    }
    EXPECT_TRUE(esiste(1));

    conferma(*w, 3);
    // Loading a scale copies its picture from the database to a file named with the number on five
    // digits. The deletion has to remove both the row and this copy.
    EXPECT_TRUE(QFile::exists(db.cartella.file("00003LOGO.BMP")));
    db.domande.asked.clear();
    w->BT(7)->click();
    EXPECT_TRUE(db.domande.asked.isEmpty());   // no question
    EXPECT_FALSE(esiste(3));
    EXPECT_EQ(slotBanco(1, 3).toInt(), 0);
    EXPECT_FALSE(haImmagine(3));
    EXPECT_FALSE(QFile::exists(db.cartella.file("00003LOGO.BMP")));
    EXPECT_EQ(statusBar(*w), "  Bilance Presenti : 1");
    EXPECT_FALSE(w->FlgCaricata());
}

TEST_F(Finestra, CancelEmptiesWindowAndRecords)
{
    aggiungiBilancia(7, 1, "10.0.0.7", 1007, 2);
    db.inserisci("IMGBIL", {{"Cod", 7}, {"Img", QByteArray("BM")}});
    auto w = apri();
    conferma(*w, 7);
    // Page 3 sets the transmission type to 43 and changes the caption of button 9; the cancel must
    // bring both back to their starting values.
    w->BT(2)->click();
    EXPECT_EQ(qz::BilanciaCorrente.ID, 7);
    EXPECT_EQ(qz::Connessione.IP, "10.0.0.7");
    ASSERT_TRUE(QFile::exists(db.cartella.file("00007LOGO.BMP")));
    db.domande.asked.clear();
    w->BT(6)->click();
    EXPECT_TRUE(db.domande.asked.isEmpty());
    EXPECT_EQ(w->TipoInvio(), 0);
    EXPECT_EQ(w->BT(9)->text(), "Trasmetti");
    EXPECT_EQ(w->PaginaCorrente(), -1);
    EXPECT_FALSE(QFile::exists(db.cartella.file("00007LOGO.BMP")));
    EXPECT_EQ(qz::BilanciaCorrente.ID, 0);
    EXPECT_EQ(qz::BilanciaCorrente.Modello, -1);
    EXPECT_EQ(qz::BilanciaCorrente.NumeroMaxOP, 4);
    EXPECT_TRUE(qz::Connessione.IP.isEmpty());
    EXPECT_EQ(qz::Connessione.Porta, "0");
    // Cancelling drops the working copy of the picture on disk but leaves the stored one, unlike a
    // deletion.
    EXPECT_TRUE(haImmagine(7));
}

TEST_F(Finestra, ConnectionTest)
{
    qztest::FakeScale scala;
    ASSERT_TRUE(scala.avvia());
    const quint16 chiusa = qztest::FakeScale::portaLibera();
    auto w = apri();
    struct Caso {
        int numero;    // -1: nothing confirmed
        QString ip;
        QString porta;
        QString messaggio;
    };
    // The first row stops for want of a number, the second because the address has three parts.
    // Two rows report success, yet the fake scale receives a single blank in all, so one of them
    // succeeds without reaching it.
    const Caso casi[] = {
        {-1, "", "", "Numero bilancia non inserito!"},
        {1, "10.0.0", "1001", "IP NON CORRETTO!"},
        {1, "127.0.0.1", "1001", "Bilancia correttamente connessa!"},
        {1, scala.host(), QString::number(scala.porta()), "Bilancia correttamente connessa!"},
        {1, "127.0.0.2", QString::number(chiusa), "Impossibile connettersi alla bilancia!"},
    };
    for (const Caso& c : casi) {
        w->BT(6)->click();
        if (c.numero >= 0) {
            conferma(*w, c.numero);
            w->TXT(2)->setText(c.ip);
            w->TXT(1)->setText(c.porta);
        }
        db.domande.asked.clear();
        w->BT(5)->click();
        EXPECT_EQ(db.domande.asked, QStringList{c.messaggio}) << c.ip.toStdString();
    }
    // The scale got the one blank; the address used is the one typed, not saved.
    EXPECT_EQ(scala.messaggi(), QList<QByteArray>{" "});
    EXPECT_EQ(colonna(1, "Porta").toInt(), 1001);
    // The test must give the link back when it ends, whatever its result, or the next operation
    // would find it occupied.
    EXPECT_FALSE(qz::ScaleLink::corrente().occupato());
}

TEST_F(Finestra, ListShowsTheScalesAndOpensTheOneClicked)
{
    aggiungiBilancia(4, 1, "10.0.0.4", 1004, 3);
    auto w = apri();
    conferma(*w, 1);
    w->BT(8)->click();
    QListWidget* l = w->LISTA();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->isVisible());
    EXPECT_FALSE(w->FlgCaricata());   // the list drops what was shown
    EXPECT_EQ(l->geometry(), QRect(5, 40, 710, 550));
    ASSERT_EQ(l->count(), 2);
    // The number of the scale travels with the item as user data, so a click does not have to
    // parse it out of the line of text.
    EXPECT_EQ(l->item(0)->data(Qt::UserRole).toInt(), 1);
    EXPECT_EQ(l->item(1)->data(Qt::UserRole).toInt(), 4);
    EXPECT_TRUE(l->item(1)->text().contains("TALMO K2"));
    EXPECT_TRUE(l->item(1)->text().contains("10.0.0.4:1004"));

    // "Lista" again removes it.
    w->BT(8)->click();
    EXPECT_EQ(w->LISTA(), nullptr);
    w->BT(8)->click();
    // Pressing the button twice removed the list and made another, so the pointer has to be
    // fetched again; the earlier one is no longer valid.
    l = w->LISTA();
    ASSERT_NE(l, nullptr);
    const QRect r = l->visualItemRect(l->item(1));
    // Item views take mouse events on their viewport, and visualItemRect is given in the same
    // coordinates.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(w->LISTA(), nullptr);
    EXPECT_TRUE(w->FlgCaricata());
    EXPECT_EQ(w->scheda().B.ID, 4);
    EXPECT_EQ(w->TXT(2)->text(), "10.0.0.4");

    // An empty table: nothing to list.
    w->BT(6)->click();
    qz::Archivio.DB->execute("DELETE FROM BILANCE");
    // The rows were deleted by SQL, without the window knowing; the recount brings its number of
    // scales down to zero before the list is asked for.
    w->CONTA_BILANCE();
    db.domande.asked.clear();
    w->BT(8)->click();
    EXPECT_EQ(db.domande.asked, QStringList{"Nessun articolo inserito!"});
    EXPECT_EQ(w->LISTA(), nullptr);
}

TEST_F(Finestra, TransmitHandsThePageToTheTransmitWindow)
{
    qztest::FakeScale scala;
    ASSERT_TRUE(scala.avvia());
    aggiungiBilancia(3, 1, scala.host(), scala.porta(), 1);
    auto w = apri();
    conferma(*w, 3);
    w->BT(2)->click();
    w->TXT(27)->setText("2CCCCC0AAAAA");

    // The transmit window closes itself once its run is over.
    int corse = 0;
    qz::RichiestaT data;
    // The click on button 9 opens a modal window and does not return until it closes, so nothing
    // written after the click can close it. The timer keeps firing inside the modal loop and does
    // it from there.
    QTimer chiusura;
    chiusura.setInterval(5);
    QObject::connect(&chiusura, &QTimer::timeout, [&] {
        auto* f = qobject_cast<qz::FTX*>(QApplication::activeModalWidget());
        // Waits for at least one finished run and none in progress, so the window is not closed
        // halfway through a transmission.
        if (f && f->corseFinite() >= 1 && !f->inCorso()) {
            corse += f->corseFinite();
            // Copied before the window is closed, because the checks run after it has gone.
            data = f->richiesta();
            f->reject();
        }
    });
    chiusura.start();
    // Answers are used in the order in which they are queued, so these match the two questions of
    // the button: save first, then send.
    db.domande.answer(qz::vbYes);   // save first
    db.domande.answer(qz::vbYes);   // send
    w->BT(9)->click();
    chiusura.stop();
    EXPECT_EQ(corse, 1);
    EXPECT_EQ(data.Tipo, qz::TIPO_OPZIONI);
    EXPECT_EQ(data.IdBilDest, 3);
    // What went out is the saved row.
    EXPECT_EQ(colonna(3, "Barcode").toString(), "2CCCCC0AAAAA");
    bool barcode = false;
    // Looks for the new barcode inside the messages received, since it travels as part of a longer
    // one. The old value would mean that the transmission used the row as it was before the save.
    for (const QByteArray& m : scala.messaggi())
        barcode = barcode || m.contains("2CCCCC0AAAAA");
    EXPECT_TRUE(barcode);
    // Back on the same page with the scale loaded again.
    EXPECT_TRUE(w->FlgCaricata());
    EXPECT_EQ(w->PaginaCorrente(), 3);
    EXPECT_EQ(w->TipoInvio(), qz::TIPO_OPZIONI);
    EXPECT_EQ(w->TXT(27)->text(), "2CCCCC0AAAAA");
    EXPECT_EQ(w->TXT(0)->text(), "3");
}

TEST_F(Finestra, TransmitWithoutSendingOrWithoutARow)
{
    aggiungiBilancia(3, 1, "127.0.0.1", 1001, 1);
    auto w = apri();
    // Saved, then not sent: the window is left empty.
    conferma(*w, 3);
    w->BT(0)->click();
    w->TXT(12)->setText("SALVATA");
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbNo);
    w->BT(9)->click();
    EXPECT_EQ(colonna(3, "TestiFissi22").toString(), "SALVATA");
    EXPECT_FALSE(w->FlgCaricata());

    // A new scale not saved: nothing is sent and it comes back as new.
    db.domande.asked.clear();
    conferma(*w, 8);
    w->TXT(2)->setText("10.0.0.8");
    db.domande.answer(qz::vbNo);
    db.domande.answer(qz::vbYes);
    w->BT(9)->click();
    // The first warning comes from confirming number 8. The last comes from loading the scale
    // again after the attempt: it has no row, so it is new once more.
    EXPECT_EQ(db.domande.asked, QStringList({"NUOVA BILANCIA!", "Salvo prima di inviare?",
                                             "Trasmetto configurazione alla bilancia?", "NUOVA BILANCIA!"}));
    EXPECT_FALSE(esiste(8));
    EXPECT_TRUE(w->FlgNuova());
    EXPECT_EQ(w->PaginaCorrente(), 1);

    // No number: nothing at all.
    w->BT(6)->click();
    db.domande.asked.clear();
    w->BT(9)->click();
    // With the number box empty this button stays silent, while "Salva" in the same state asks for
    // the number.
    EXPECT_TRUE(db.domande.asked.isEmpty());
}

TEST_F(Finestra, ClosingWhileAScaleIsLoaded)
{
    qz::Setting.FLG_OBBLIGA_SAVE = true;
    auto w = apri();
    conferma(*w, 1);
    db.domande.asked.clear();
    // close() returns false when the window refuses the request, which it does here because a
    // scale is loaded and saving is made compulsory.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(db.domande.asked, QStringList{"SALVA o ANNULLA prima di uscire!"});
    EXPECT_TRUE(w->isVisible());
    w->BT(6)->click();
    EXPECT_TRUE(w->close());

    // Without that setting a loaded scale does not hold the window, so leaving needs neither a
    // save nor a cancel.
    qz::Setting.FLG_OBBLIGA_SAVE = false;
    auto v = apri();
    conferma(*v, 1);
    v->BT(11)->click();   // "Esci"
    EXPECT_FALSE(v->isVisible());
}

TEST_F(Finestra, FocusMovesAndColours)
{
    auto w = apri();
    // A widget reports the focus only in the active window, so the checks below depend on this
    // call.
    w->activateWindow();
    conferma(*w, 1);
    struct Caso {
        int da;
        Qt::Key tasto;
        int a;
    };
    const Caso casi[] = {{1, Qt::Key_Up, 0},     {1, Qt::Key_Down, 2},   {2, Qt::Key_Up, 1},
                         {2, Qt::Key_Return, 51}, {51, Qt::Key_Up, 2},   {51, Qt::Key_Down, 11},
                         {11, Qt::Key_Up, 2},    {15, Qt::Key_Down, 16}, {20, Qt::Key_Return, 25},
                         {25, Qt::Key_Up, 20},   {25, Qt::Key_Down, 26}, {26, Qt::Key_Down, 2}};
    for (const Caso& c : casi) {
        // Set anew for each row, so a wrong move in one case does not spoil the next.
        w->TXT(c.da)->setFocus();
        tasto(w->TXT(c.da), c.tasto);
        EXPECT_TRUE(w->TXT(c.a)->hasFocus()) << c.da << " -> " << c.a;
    }
    // The last row moved from box 26 to box 2, so the box just left must be white again and the
    // one entered yellow.
    EXPECT_EQ(w->TXT(26)->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(w->TXT(2)->palette().color(QPalette::Base), QColor(255, 255, 0));
    w->BT(3)->click();
    // The two columns of page 4 form one chain: 40 goes down to 41 and back. Both ends, 31 upwards
    // and 50 downwards, lead to the address box.
    const Caso pagina4[] = {{40, Qt::Key_Down, 41}, {41, Qt::Key_Up, 40}, {50, Qt::Key_Down, 2}, {31, Qt::Key_Up, 2}};
    for (const Caso& c : pagina4) {
        w->TXT(c.da)->setFocus();
        tasto(w->TXT(c.da), c.tasto);
        EXPECT_TRUE(w->TXT(c.a)->hasFocus()) << c.da << " -> " << c.a;
    }
    w->BT(0)->click();
    // Page 1 is shown again first because a hidden check box cannot take the focus. Check boxes
    // mark it with the text colour, where text boxes use the background.
    w->CHK(12)->setFocus();
    EXPECT_EQ(coloreTesto(w->CHK(12)), QColor(255, 255, 0));
    w->TXT(11)->setFocus();
    EXPECT_EQ(coloreTesto(w->CHK(12)), colore(qz::Colori.Colore11));
    // Enter in the model list goes to the port.
    w->BOX(0)->setFocus();
    tasto(w->BOX(0), Qt::Key_Return);
    EXPECT_TRUE(w->TXT(1)->hasFocus());
}

TEST_F(Finestra, OpenedFromTheMainWindowAndByTheCountersEditor)
{
    ConPrincipale principale;
    auto* m = principale.m;
    ASSERT_TRUE(qz::finestraRegistrata(qz::Finestra::FBIL));
    QAction* voce = m->findChild<QAction*>("MnBANCO1");
    ASSERT_NE(voce, nullptr);
    // Triggering a disabled action does nothing, so the state is checked first to make a failure
    // clear.
    ASSERT_TRUE(voce->isEnabled());
    voce->trigger();
    auto* w = qobject_cast<FBIL*>(m->finestra(qz::Finestra::FBIL));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(m->area()->subWindowList().size(), 1);
    qztest::attendiFinche([w] { return w->pronta(); });
    EXPECT_FALSE(w->FlgCaricata());

    // Number 0: the first free number, as a new scale of the current counter.
    aggiungiBilancia(2, 1, "10.0.0.2");
    qz::StatoProgramma.BANCO = 1;
    db.domande.asked.clear();
    // Scales 1 and 2 exist, so the first free number is 3. The window already open must be reused,
    // hence the same pointer and still one subwindow.
    FBIL* s = qz::SELEZIONA_BILANCIA(0, 0);
    EXPECT_EQ(s, w);
    EXPECT_EQ(m->area()->subWindowList().size(), 1);
    EXPECT_EQ(db.domande.asked, QStringList{"NUOVA BILANCIA!"});
    EXPECT_TRUE(w->FlgNuova());
    EXPECT_EQ(w->TXT(0)->text(), "3");
    EXPECT_EQ(w->PaginaCorrente(), 1);
    QStringList log;
    for (const QByteArray& r : db.righeLogTx())
        log << QString::fromLatin1(r);
    EXPECT_TRUE(log.contains("SELEZIONA_BILANCIA |Bilancia richiesta = 0 Banco = 1|"));
    EXPECT_TRUE(log.contains("TROVA_CODICE |Codice Trovato = 3|"));

    // A stored scale of another counter.
    s = qz::SELEZIONA_BILANCIA(2, 4);
    EXPECT_FALSE(w->FlgNuova());
    EXPECT_EQ(w->TXT(2)->text(), "10.0.0.2");
    w->BT(6)->click();
}

TEST_F(Finestra, ANumberTooLargeForItsFieldStopsTheCommand)
{
    const QVariant prima = colonna(1, "NumLineeInt");
    auto w = apri();
    conferma(*w, 1);
    struct Caso {
        int box;
        const char* testo;
    };
    // The values are set by program because the point is the range check, not the keys. 32768 is
    // the first value above the limit of 32767.
    const Caso casi[] = {{25, "99999"}, {26, "32768"}, {51, "70000"}};
    for (const Caso& c : casi) {
        w->BT(0)->click();
        w->TXT(c.box)->setText(c.testo);
        db.domande.asked.clear();
        w->BT(4)->click();   // "Salva"
        EXPECT_EQ(db.domande.asked, QStringList{"Valore troppo grande!\nDeve essere compreso tra 0 e 32767."})
            << c.box;
        EXPECT_TRUE(w->FlgCaricata()) << c.box;   // nothing saved, nothing cleared
        // A valid value goes back in before the next row, so each message is caused by the box
        // under test and not by the previous one.
        w->TXT(c.box)->setText("1");
    }
    EXPECT_EQ(colonna(1, "NumLineeInt"), prima);
    // "Annulla" still empties the window with such a value in it.
    w->TXT(25)->setText("99999");
    db.domande.asked.clear();
    w->BT(6)->click();
    EXPECT_TRUE(db.domande.asked.isEmpty());
    EXPECT_FALSE(w->FlgCaricata());
    // An unconfirmed number past the 16-bit range in the number box.
    w->BT(6)->click();
    // Digits alone fit the box, but 50001 does not fit 16 bits. The range message must come even
    // before the complaint that no number was confirmed; a wrapped value would pass for another
    // scale.
    digita(w->TXT(0), "50001");
    db.domande.asked.clear();
    w->BT(5)->click();
    EXPECT_EQ(db.domande.asked.size(), 1);
    EXPECT_TRUE(db.domande.asked.first().startsWith("Valore troppo grande!"));
}

TEST_F(Finestra, AnotherJobOnTheLinkKeepsItsAddress)
{
    auto w = apri();
    qz::Connessione.IP = "10.9.9.9";
    qz::Connessione.Porta = "1234";
    {
        // Holds the link for as long as the block lasts and gives it back at the closing brace.
        // Until then the shared address belongs to this job.
        qz::LinkJob altro;
        ASSERT_TRUE(altro.ok());
        conferma(*w, 1);
        w->TXT(2)->setText("127.0.0.1");
        db.domande.asked.clear();
        w->BT(5)->click();
        EXPECT_EQ(db.domande.asked, QStringList{"Collegamento occupato da un'altra operazione!"});
        w->BT(6)->click();
        // Neither loading the scale, nor the refused test, nor the cancel may touch the address in
        // use; without the job each load and cancel would rewrite it.
        EXPECT_EQ(qz::Connessione.IP, "10.9.9.9");
        EXPECT_EQ(qz::Connessione.Porta, "1234");
    }
    // The same cancel as before, but with the link free: now the shared address is cleared.
    w->BT(6)->click();
    EXPECT_TRUE(qz::Connessione.IP.isEmpty());
    EXPECT_EQ(qz::Connessione.Porta, "0");
}

// A change of counter while the editor waits on a scale: refused, and the
// user is told which window holds it up.
TEST_F(Finestra, AChangeOfCounterDuringAConnectionTestSaysWhyItIsRefused)
{
    qztest::FakeScale scala;
    // The fake scale gives no answer, so the connection test is still waiting when the change of
    // counter is tried.
    scala.setScript([](int, const QByteArray&) { return qztest::AzioneScala::nessuna(); });
    ASSERT_TRUE(scala.avvia());
    ConPrincipale principale;
    FBIL* w = principale.editor();
    ASSERT_NE(w, nullptr);
    conferma(*w, 1);
    w->TXT(2)->setText(scala.host());
    w->TXT(1)->setText(QString::number(scala.porta()));
    // Starts as true so that the test fails if the timer below does not run at all.
    bool cambiato = true;
    QStringList detti;
    // The click on button 5 blocks until the test is over. A timer of zero milliseconds queued
    // beforehand fires in the event loop of that wait, which is when the change must be refused.
    QTimer::singleShot(0, w, [&] {
        const qsizetype prima = db.domande.asked.size();
        cambiato = qz::BANCHI::CAMBIA_BANCO(1);
        // Keeps just the messages given during the attempt, apart from those of the connection
        // test.
        detti = db.domande.asked.mid(prima);
    });
    db.domande.asked.clear();
    w->BT(5)->click();
    EXPECT_FALSE(cambiato);
    ASSERT_EQ(detti.size(), 1);
    EXPECT_TRUE(detti[0].startsWith("BANCO NON CAMBIATO: la finestra \"")) << detti[0].toStdString();
    EXPECT_TRUE(detti[0].endsWith("\" ha un lavoro in corso.\nAttenderne la fine o interromperlo, poi riprovare."))
        << detti[0].toStdString();
    EXPECT_EQ(db.domande.asked.size(), 2);   // then the test's own result
    w->BT(6)->click();
}

TEST_F(Finestra, InTheMainWindowALoadedScaleKeepsItOpen)
{
    ConPrincipale principale;
    auto* m = principale.m;
    FBIL* w = principale.editor();
    ASSERT_NE(w, nullptr);
    // Inside the main window the editor is wrapped in a subwindow, which is its direct parent and
    // holds the position.
    auto* sotto = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sotto, nullptr);
    // 10 twips from the corner of the MDI area.
    EXPECT_EQ(sotto->pos(), QPoint(1, 1));
    qz::Setting.FLG_OBBLIGA_SAVE = true;
    conferma(*w, 1);
    db.domande.asked.clear();
    w->BT(11)->click();
    EXPECT_EQ(db.domande.asked, QStringList{"SALVA o ANNULLA prima di uscire!"});
    EXPECT_EQ(m->area()->subWindowList().size(), 1);
    // The main window cannot close over it either.
    EXPECT_FALSE(m->close());
    // The database must still be open: a main window that began closing before asking the editor
    // would leave it working without one.
    EXPECT_TRUE(qz::Archivio.DB != nullptr);
    w->BT(6)->click();
    w->BT(11)->click();
    // Deferred deletions wait for an event loop, which this test does not run at this point.
    // Sending them by hand removes the closed subwindow before the list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m->area()->subWindowList().isEmpty());
}
