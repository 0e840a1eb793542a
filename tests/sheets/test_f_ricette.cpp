// The recipe editor window: the code box, the buttons, the list, the close
// guard, the hand-over to the transmit window and the opening from a PLU.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include "db.h"
#include "f_ricette.h"
#include "helper_finestre.h"
#include "menuprincipale.h"
#include "ricetta.h"
#include "sheets_api.h"
#include "state.h"

using namespace sheetstest;
using qz::F_RICETTE;

namespace {

// Built anew on every call from the current BANCO, so the helpers below read the table of the
// counter in use at that moment.
QString tabella() { return QStringLiteral("RICETTE_") + qz::suffissoBanco(qz::StatoProgramma.BANCO); }

// The column name goes into the SQL as text because an identifier cannot be bound; the code is
// bound. The tests take a null IdRicetta as proof that no such row exists.
QVariant campo(int id, const char* col)
{
    return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdRicetta = ?").arg(col, tabella()), {id});
}

// Types after whatever the code entry already holds and clears nothing, so "12" followed by "3"
// can give 123. With invio false the code is changed without Enter, which keeps the recipe on show
// instead of looking up another one.
void codice(F_RICETTE& w, const QString& cifre, bool invio = true)
{
    QTest::keyClicks(w.TXT(0), cifre);
    if (invio)
        QTest::keyClick(w.TXT(0), Qt::Key_Return);
}

// A stored recipe whose first field reads `testo`.
void ricetta(int id, const QString& testo, const QString& descr = QStringLiteral("R"))
{
    qz::ricette::RicettaT r;
    // The cells are cleared before the text goes in, so the cells after the last letter hold the
    // blank recipe's values.
    qz::ricette::puliscicelle(r);
    r.IdRicetta = static_cast<int16_t>(id);
    r.Descrizione = descr;
    // The text cells count from 1: "TRE" fills Celle[1] to Celle[3], and Celle[0] is left as
    // puliscicelle set it.
    for (int i = 0; i < testo.size(); ++i)
        r.Celle[i + 1].Carattere = testo[i];
    qz::ricette::salvaRicetta(r, true, 0);
}

// GoogleTest builds a new fixture for each test, so every test starts from its own Ambiente and an
// empty record of questions. The members are built in this order and destroyed in reverse, so the
// answerer goes before the database.
class FRicette : public ::testing::Test {
protected:
    Ambiente amb;
    Domande d;
};

} // namespace

// Follows the code box through empty, zero, highest, too high and non-numeric entries. takeLast
// removes each message as it is checked, so a later check cannot be met by an older box.
TEST_F(FRicette, CasellaDelCodice)
{
    ASSERT_TRUE(amb.archivio.ok());
    F_RICETTE w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("SCHEDE RICETTE"));
    EXPECT_EQ(w.StatusBar1()->currentMessage(), QStringLiteral("  Ricette inserite : 0"));
    EXPECT_FALSE(w.TXT(51)->isVisible());

    // Enter on an empty box is an error, but Backspace puts a 0 there and Enter then accepts it as
    // a new recipe. The refusal of code 0 comes later, when it is saved.
    QTest::keyClick(w.TXT(0), Qt::Key_Return);
    EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("CODICE ERRATO!|ERRORE|3"));
    QTest::keyClick(w.TXT(0), Qt::Key_Backspace);
    EXPECT_EQ(w.TXT(0)->text(), QStringLiteral("0"));
    QTest::keyClick(w.TXT(0), Qt::Key_Return);
    EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("NUOVA RICETTA!|AVVISO|1"));
    EXPECT_EQ(w.stato(), F_RICETTE::Mostrata);
    w.BT(0)->click();
    EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("Ricetta non inserita!|ERRORE|3"));

    // Limits; the entry keeps its digits after a refused code.
    w.BT(2)->click();
    struct Caso { const char* cifre; const char* messaggio; };
    // Ambiente sets the limit to 500, so 500 is still accepted and 501 is the first code refused.
    // The letter in "x1" does not make the entry an error.
    for (const Caso& c : {Caso{"500", "NUOVA RICETTA!|AVVISO|1"}, Caso{"501", "CODICE TROPPO GRANDE!|ERRORE|3"},
                          Caso{"x1", "NUOVA RICETTA!|AVVISO|1"}}) {
        // Cancelling empties the entry between cases; without it the digits of the next case would
        // be added to those of the one before.
        w.BT(2)->click();
        codice(w, QString::fromLatin1(c.cifre));
        EXPECT_EQ(d.dettagli.takeLast(), QString::fromLatin1(c.messaggio)) << c.cifre;
    }
    // The box looks empty after 600 is refused, yet the next digit gives 6001. The digits typed
    // are therefore kept apart from the text shown, and an empty box does not mean an empty entry.
    w.BT(2)->click();
    codice(w, QStringLiteral("600"));
    EXPECT_EQ(w.TXT(0)->text(), QString());
    codice(w, QStringLiteral("1"), false);
    EXPECT_EQ(w.TXT(0)->text(), QStringLiteral("6001"));
}

// Writes a recipe through the controls, saves it and compares the stored columns with what was
// typed, then loads it again to see that the font choice and the description come back.
TEST_F(FRicette, ScrittaNellaGrigliaESalvata)
{
    ASSERT_TRUE(amb.archivio.ok());
    F_RICETTE w;
    w.show();
    codice(w, QStringLiteral("12"));
    ASSERT_EQ(w.stato(), F_RICETTE::Mostrata);
    EXPECT_TRUE(w.SCO()->isVisible());
    EXPECT_TRUE(w.CKT(0)->isVisible());
    w.TXT(51)->setText(QStringLiteral("Pane"));
    w.BOX()->setCurrentIndex(1);
    w.SCO()->setFocus();
    QTest::keyClicks(w.SCO(), QStringLiteral("PANE"));
    // Checked between the two pieces of typing, so it affects the "!" and not the four letters
    // before it. The check on RigoP1 below depends on this order.
    w.CKT(1)->setChecked(true);
    QTest::keyClicks(w.SCO(), QStringLiteral("!"));
    // The bar scrolls the grid picture by 20 pixels a step.
    w.BARRA()->setValue(3);
    // The bar starts at 1, not 0, so the value 3 is two steps: (3 - 1) * 20 = 40 pixels upwards.
    EXPECT_EQ(w.SCO()->y(), -40);
    w.BT(0)->click();
    // A good save returns the window to waiting and resets the controls too: the check box is
    // cleared and the bar goes back to 1.
    EXPECT_EQ(w.stato(), F_RICETTE::InAttesa);
    EXPECT_FALSE(w.CKT(1)->isChecked());
    EXPECT_EQ(w.BARRA()->value(), 1);
    EXPECT_EQ(w.StatusBar1()->currentMessage(), QStringLiteral("  Ricette inserite : 1"));
    // The five characters typed are followed by a blank and then by character 31, which makes the
    // seven compared here.
    EXPECT_EQ(campo(12, "RigoV1").toString().left(7), QStringLiteral("PANE! ") + QChar(31));
    // One attribute character is stored per cell: four times 4 for "PANE", 12 for the "!" typed
    // with the box checked, and 4 again for the blank after it.
    EXPECT_EQ(campo(12, "RigoP1").toString().left(6), QString(4, QChar(4)) + QChar(12) + QChar(4));
    EXPECT_EQ(campo(12, "TipoFNT").toInt(), 1);
    EXPECT_EQ(campo(12, "Descrizione").toString(), QStringLiteral("Pane"));

    // Loaded again: the entry keeps its digits, so 3 makes 123.
    codice(w, QStringLiteral("12"));
    EXPECT_EQ(w.BOX()->currentIndex(), 1);
    EXPECT_EQ(w.TXT(51)->text(), QStringLiteral("Pane"));
    codice(w, QStringLiteral("3"), false);
    EXPECT_EQ(w.TXT(0)->text(), QStringLiteral("123"));
}

// A recipe is renumbered by changing the code while it is on show and then saving. The test does
// this once onto a free code and once onto a taken one, where neither stored recipe may change.
TEST_F(FRicette, RinumeroDaCasellaEDoppione)
{
    ASSERT_TRUE(amb.archivio.ok());
    ricetta(12, QStringLiteral("DODICI"));
    ricetta(20, QStringLiteral("VENTI"));
    F_RICETTE w;
    w.show();
    codice(w, QStringLiteral("12"));
    // Backspace makes the entry start anew; without it the 15 would be added to the 12 already
    // there.
    QTest::keyClick(w.TXT(0), Qt::Key_Backspace);
    // No Enter here: it would look up code 15, while the save has to find the text of 12 still on
    // show.
    codice(w, QStringLiteral("15"), false);
    w.BT(0)->click();
    // The row has moved and was not copied: 12 is gone and its text is now under 15.
    EXPECT_TRUE(campo(12, "IdRicetta").isNull());
    EXPECT_EQ(campo(15, "RigoV1").toString().left(6), QStringLiteral("DODICI"));

    codice(w, QStringLiteral("15"));
    QTest::keyClick(w.TXT(0), Qt::Key_Backspace);
    codice(w, QStringLiteral("20"), false);
    w.BT(0)->click();
    // Asserted because last() may not be called on an empty list; a missing message then ends the
    // test here with a clear failure.
    ASSERT_FALSE(d.dettagli.isEmpty());
    // Only the start and the end of the message are compared, so the wording of the database error
    // between them is free to vary.
    EXPECT_TRUE(d.dettagli.last().startsWith(QStringLiteral("ERRORE!\n")));
    EXPECT_TRUE(d.dettagli.last().contains(QStringLiteral("|ERR N.3022|3")));
    EXPECT_EQ(campo(15, "RigoV1").toString().left(6), QStringLiteral("DODICI"));
    EXPECT_EQ(campo(20, "RigoV1").toString().left(5), QStringLiteral("VENTI"));
    EXPECT_TRUE(amb.archivio.righeLogTx().last().startsWith("ERRORE |"));
    // The failed save keeps the recipe shown with the code typed.
    EXPECT_EQ(w.stato(), F_RICETTE::Mostrata);
    EXPECT_EQ(w.TXT(0)->text(), QStringLiteral("20"));
    EXPECT_EQ(w.SCO()->celleMostrate(), 6);   // "DODICI"
    // Corrected, it saves.
    QTest::keyClick(w.TXT(0), Qt::Key_Backspace);
    codice(w, QStringLiteral("16"), false);
    w.BT(0)->click();
    EXPECT_EQ(w.stato(), F_RICETTE::InAttesa);
    EXPECT_TRUE(campo(15, "IdRicetta").isNull());
    EXPECT_EQ(campo(16, "RigoV1").toString().left(6), QStringLiteral("DODICI"));

    // Opened from a PLU, a failed save leaves the window open and the text there.
    w.VISUALIZZA_RICETTA(16, QStringLiteral("PLU"));
    QTest::keyClick(w.TXT(0), Qt::Key_Backspace);
    codice(w, QStringLiteral("20"), false);
    w.BT(0)->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.stato(), F_RICETTE::Mostrata);
    EXPECT_EQ(w.TXT(0)->text(), QStringLiteral("20"));
}

// The copy exists only in the window until it is saved, so the test looks at the table both before
// and after the save.
TEST_F(FRicette, SalvaEDuplica)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (int id : {7, 8, 9})
        ricetta(id, QStringLiteral("R%1").arg(id));
    F_RICETTE w;
    w.show();
    codice(w, QStringLiteral("7"));
    // The keypad is answered while the click is being handled, so its answer has to be queued
    // before the click.
    d.answerKeypad(10, 1);
    w.BT(1)->click();
    ASSERT_EQ(d.tastierini.size(), 1);
    EXPECT_EQ(d.tastierini[0].Testo, QStringLiteral("NUOVA RICETTA"));
    // Codes 7, 8 and 9 are taken, so the copy of 7 is offered 10. The upper bound passed to the
    // keypad is the recipe limit set by Ambiente.
    EXPECT_EQ(d.tastierini[0].Valore, 10);
    EXPECT_EQ(d.tastierini[0].MaxValore, 500);
    EXPECT_TRUE(d.tastierini[0].FlgCheckMax);
    EXPECT_EQ(w.TXT(0)->text(), QStringLiteral("10"));
    // The window now holds a new recipe numbered 10, while the table has no row for it until the
    // save button is pressed.
    EXPECT_TRUE(w.flgNuova());
    EXPECT_TRUE(campo(10, "IdRicetta").isNull());
    w.BT(0)->click();
    EXPECT_EQ(campo(10, "RigoV1").toString().left(2), QStringLiteral("R7"));
    EXPECT_EQ(campo(7, "RigoV1").toString().left(2), QStringLiteral("R7"));

    // Cancelled keypad: cleared.
    codice(w, QStringLiteral("8"));
    // No keypad answer has been queued this time, and that is what makes the request count as
    // cancelled.
    w.BT(1)->click();
    EXPECT_EQ(w.stato(), F_RICETTE::InAttesa);

    // No free code within the limit.
    ricetta(500, QStringLiteral("ULTIMA"));
    codice(w, QStringLiteral("500"));
    // Codes such as 1 to 6 are still free, but the search goes upwards from the recipe shown and
    // does not start again from the bottom, so a copy of 500 is refused.
    w.BT(1)->click();
    EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("Codice superiore a 500 non ammesso!|ERRORE|3"));
    EXPECT_EQ(w.stato(), F_RICETTE::InAttesa);
}

// Takes the delete button and the list through their states: a code merely typed, a new recipe, a
// stored one chosen from the list, and an empty table.
TEST_F(FRicette, EliminaEListaDoppia)
{
    ASSERT_TRUE(amb.archivio.ok());
    // Stored with a null description on purpose; the list check further down expects 30 blanks in
    // its place.
    ricetta(3, QStringLiteral("TRE"), QString());
    ricetta(12, QStringLiteral("DODICI"), QStringLiteral("Dodici"));
    F_RICETTE w;
    w.show();
    // While waiting: the typed code is deleted without showing or asking.
    codice(w, QStringLiteral("12"), false);
    w.BT(3)->click();
    EXPECT_TRUE(campo(12, "IdRicetta").isNull());
    EXPECT_EQ(w.numeroRicette(), 1);
    // Enter on 44 shows a new recipe. It has no row to delete, so the button answers with an error
    // and the count is not touched.
    codice(w, QStringLiteral("44"));
    w.BT(3)->click();
    EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("Nuova ricetta!|ERRORE|3"));

    // Opening the list also drops the new recipe on show, so the window is back to waiting. The
    // same button closes the list when it is open.
    w.BT(4)->click();
    ASSERT_TRUE(w.LISTA());
    EXPECT_EQ(w.stato(), F_RICETTE::InAttesa);
    ASSERT_EQ(w.LISTA()->topLevelItemCount(), 1);
    EXPECT_EQ(w.LISTA()->topLevelItem(0)->text(0), QStringLiteral("3"));
    EXPECT_EQ(w.LISTA()->topLevelItem(0)->text(1), QString(30, u' '));
    w.BT(4)->click();
    EXPECT_EQ(w.LISTA(), nullptr);
    w.BT(4)->click();
    // The argument is the row in the list and not the recipe code: row 0 is recipe 3, the one left
    // in the table.
    w.sceltaLista(0);
    EXPECT_EQ(w.LISTA(), nullptr);
    EXPECT_EQ(w.stato(), F_RICETTE::Mostrata);
    EXPECT_EQ(w.TXT(0)->text(), QStringLiteral("3"));

    w.BT(3)->click();
    EXPECT_EQ(w.numeroRicette(), 0);
    w.BT(4)->click();
    EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("Nessuna ricetta inserita!|ERRORE|3"));
}

// A delete the database refuses: the user reads why, the recipe stays.
TEST_F(FRicette, EliminaRifiutataDalDatabase)
{
    ASSERT_TRUE(amb.archivio.ok());
    ricetta(12, QStringLiteral("DODICI"), QStringLiteral("Dodici"));
    // The trigger aborts every delete on this table, and its text has to turn up both in the
    // message and in the log. It is created after the recipe is stored and before the window
    // opens.
    qz::Archivio.DB->execute(QStringLiteral("CREATE TRIGGER FERMO BEFORE DELETE ON %1 "
                                            "BEGIN SELECT RAISE(ABORT, 'bloccato'); END").arg(tabella()));
    F_RICETTE w;
    w.show();
    codice(w, QStringLiteral("12"));
    // Emptied here so that the comparison with a one-entry list also proves that the delete showed
    // a single box.
    d.dettagli.clear();
    w.BT(3)->click();
    EXPECT_EQ(d.dettagli, QStringList{QStringLiteral("OPERAZIONE NON RIUSCITA\nErrore del database: bloccato|ERRORE|3")});
    EXPECT_EQ(campo(12, "IdRicetta").toInt(), 12);
    EXPECT_EQ(w.numeroRicette(), 1);
    EXPECT_TRUE(amb.archivio.cartella.read("LOG_TX.TXT").contains(
        "ERRORE |OPERAZIONE NON RIUSCITA: Errore del database: bloccato|"));
}

// With saving made compulsory, a recipe on show blocks the closing of the window until it is saved
// or cancelled.
TEST_F(FRicette, ChiusuraConObbligoDiSalvare)
{
    ASSERT_TRUE(amb.archivio.ok());
    qz::Setting.FLG_OBBLIGA_SAVE = true;
    F_RICETTE w;
    w.show();
    codice(w, QStringLiteral("5"));
    // close() returns false when the window refuses the close event, so this checks the refusal
    // itself and not just the message.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("SALVA o ANNULLA prima di uscire!|QZ|3"));
    w.BT(2)->click();
    EXPECT_TRUE(w.close());
    // Setting is global and outlives the fixture. If an assertion ends the test earlier, the next
    // Ambiente sets the flag to false again.
    qz::Setting.FLG_OBBLIGA_SAVE = false;
}

// Runs the send button with and without a recipe on show, and checks three things each time:
// whether the transmit window opened, what it was asked to send, and whether the editor closed
// afterwards.
TEST_F(FRicette, TrasmettiAllaFinestraDiInvio)
{
    ASSERT_TRUE(amb.archivio.ok());
    ricetta(12, QStringLiteral("DODICI"));
    struct Caso {
        const char* nome;
        const char* codice;   // recipe shown, or none
        // Used in order. With a recipe on show there are two questions, save and then send;
        // without one there is a single choice box.
        QList<int> risposte;  // save question, send question / choice
        bool consegnata;
        int selezione;
        bool chiusa;
        bool obbliga = false;
    };
    // In the choice box 1, 2 and 3 stand for Tutte, Solo Variate and Annulla, and 0, the box
    // closed without a choice, sends everything. In the third case the recipe is sent although it
    // was not saved, but compulsory saving keeps the editor open.
    const Caso casi[] = {
        {"una ricetta, senza salvare", "12", {qz::vbNo, qz::vbYes}, true, 12, true},
        {"salvata prima", "12", {qz::vbYes, qz::vbYes}, true, 12, true, true},
        {"non salvata con obbligo", "12", {qz::vbNo, qz::vbYes}, true, 12, false, true},
        {"una ricetta, no all'invio", "12", {qz::vbNo, qz::vbNo}, false, 0, false},
        {"tutte", "", {1}, true, qz::SEL_TUTTI, true},
        {"solo variate", "", {2}, true, qz::SEL_RICETTE_VARIATE, true},
        {"annulla", "", {3}, false, 0, false},
        {"box chiuso", "", {0}, true, qz::SEL_TUTTI, true},
    };
    for (const Caso& c : casi) {
        qz::Setting.FLG_OBBLIGA_SAVE = c.obbliga;
        F_RICETTE w;
        w.show();
        if (*c.codice)
            codice(w, QString::fromLatin1(c.codice));
        for (int r : c.risposte)
            d.answer(r);
        // Emptied after the code has been entered, so that entry 0 is the save question and entry
        // 1 the send question checked below.
        d.asked.clear();
        Consegna cons;
        // Armed just for the cases that should open the window; in the others the watcher would
        // wait for a window that does not come.
        if (c.consegnata)
            sorvegliaFtx(cons);
        // The transmit window is modal, so the click returns after the watcher has closed it and
        // cons can be read straight away.
        w.BT(5)->click();
        const bool chiusa = !w.isVisible();
        EXPECT_EQ(cons.aperta, c.consegnata) << c.nome;
        if (c.consegnata) {
            EXPECT_EQ(cons.tipo, qz::TIPO_RICETTE) << c.nome;
            EXPECT_EQ(cons.selezione, c.selezione) << c.nome;
            EXPECT_EQ(cons.ip, QStringLiteral("127.0.0.1")) << c.nome;
        }
        EXPECT_EQ(chiusa, c.chiusa) << c.nome;
        // value(1) gives an empty string when fewer than two questions were asked, so a missing
        // question fails the comparison without reading past the end.
        if (*c.codice)
            EXPECT_EQ(d.asked.value(1), QStringLiteral("Trasmetto la ricetta n.12 alla bilancia?")) << c.nome;
        else
            EXPECT_EQ(d.dettagli.last(),
                      QStringLiteral("Trasmetto Ricette...|QZ|4|Tutte,Solo Variate,Annulla")) << c.nome;
    }
    qz::Setting.FLG_OBBLIGA_SAVE = false;
}

// Compares two bad scale numbers in the settings: one that is a number but has no row in the
// database, and one that is not a number at all.
TEST_F(FRicette, TrasmettiConBilanciaMancante)
{
    ASSERT_TRUE(amb.archivio.ok());
    // Ambiente stores scale 1 and no other, so 9 is readable but matches no row.
    amb.scriviIni("ATTUALEBIL=9\r\n");
    F_RICETTE w;
    w.show();
    d.answer(1);
    w.BT(5)->click();
    EXPECT_FALSE(w.isVisible()); // nothing sent, no message, the window closes
    // The number from the settings is taken over even though the scale was not found.
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 9);

    // X cannot be read as a number, so the action stops before the step that closes the window,
    // unlike the case above.
    amb.scriviIni("ATTUALEBIL=X\r\n");
    F_RICETTE w2;
    w2.show();
    d.answer(1);
    w2.BT(5)->click();
    EXPECT_TRUE(w2.isVisible()); // the action ends there
}

// Opens the editor through the main window in two ways, from a PLU and from the menu, and checks
// that closing it really removes the window.
TEST_F(FRicette, DallaFinestraPrincipaleEDalPlu)
{
    ASSERT_TRUE(amb.archivio.ok());
    ricetta(12, QStringLiteral("DODICI"), QStringLiteral("Dodici"));
    // The editors have to be registered before the main window is asked for one by its identifier.
    qz::REGISTRA_SCHEDE();
    qz::MENUPRINCIPALE main;
    main.show();
    ASSERT_TRUE(qz::finestraRegistrata(qz::Finestra::F_RICETTE));

    // A code without a row: the PLU's description, no message; "Annulla" closes.
    d.dettagli.clear();
    qz::VISUALIZZA_RICETTA(33, QStringLiteral("MORTADELLA"));
    auto* w = qobject_cast<F_RICETTE*>(main.finestra(qz::Finestra::F_RICETTE));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->flgDaPlu());
    EXPECT_EQ(w->TXT(0)->text(), QStringLiteral("33"));
    EXPECT_EQ(w->TXT(51)->text(), QStringLiteral("MORTADELLA"));
    EXPECT_TRUE(d.dettagli.isEmpty());
    // QPointer turns null when the subwindow is destroyed. That may happen in a later turn of the
    // event loop, so the test waits for it instead of checking right after the click.
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    w->BT(2)->click();
    qztest::attendiFinche([&] { return sub.isNull(); });
    EXPECT_TRUE(sub.isNull());
    // Cancelling leaves no trace of the proposed recipe: code 33 still has no row.
    EXPECT_TRUE(campo(33, "IdRicetta").isNull());

    // An existing code keeps its own description; the same instance serves the menu.
    qz::VISUALIZZA_RICETTA(12, QStringLiteral("ALTRO"));
    // Looked up again because the earlier pointer belonged to the window that has just been
    // destroyed.
    w = qobject_cast<F_RICETTE*>(main.finestra(qz::Finestra::F_RICETTE));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->TXT(51)->text(), QStringLiteral("Dodici"));
    EXPECT_EQ(main.mostraFinestra(qz::Finestra::F_RICETTE), w);
    w->BT(0)->click();
    qztest::attendiFinche([&] { return main.finestra(qz::Finestra::F_RICETTE) == nullptr; });
    EXPECT_EQ(main.finestra(qz::Finestra::F_RICETTE), nullptr);
    EXPECT_EQ(campo(12, "Descrizione").toString(), QStringLiteral("Dodici"));
}

// A code box holding more than a 16-bit code ends the font list's key and
// the buttons' actions with a trace line; the window goes on working.
TEST_F(FRicette, CodiceTroppoGrandePerLaListaDeiFont)
{
    ASSERT_TRUE(amb.archivio.ok());
    ricetta(12, QStringLiteral("DODICI"), QStringLiteral("Dodici"));
    F_RICETTE w;
    w.show();
    codice(w, QStringLiteral("12"));
    ASSERT_EQ(w.stato(), F_RICETTE::Mostrata);
    // Added to the 12 already entered, this gives 123456, well above 32767, the largest signed
    // 16-bit value. The recipe stays on show because Enter is not pressed.
    codice(w, QStringLiteral("3456"), false);
    ASSERT_EQ(w.TXT(0)->text(), QStringLiteral("123456"));

    // Each entry is one way of making the window read the code box: three through the font list
    // and two through the buttons.
    const struct { const char* nome; std::function<void()> fai; } casi[] = {
        {"su", [&] { QTest::keyClick(w.BOX(), Qt::Key_Up); }},
        {"invio", [&] { QTest::keyClick(w.BOX(), Qt::Key_Return); }},
        {"scelta", [&] { emit w.BOX()->activated(1); }},
        {"salva", [&] { w.BT(0)->click(); }},
        {"duplica", [&] { w.BT(1)->click(); }},
    };
    for (const auto& c : casi) {
        // Counted before each action, so every action must add a line of its own; the line left by
        // the previous one would otherwise satisfy the check.
        const int righe = amb.archivio.righeLogTx().size();
        c.fai();
        // Lets events queued by the action run before the log and the state are read.
        QCoreApplication::processEvents();
        EXPECT_GT(amb.archivio.righeLogTx().size(), righe) << c.nome;
        EXPECT_TRUE(amb.archivio.righeLogTx().last().startsWith("ERRORE |")) << c.nome;
        EXPECT_EQ(w.stato(), F_RICETTE::Mostrata) << c.nome;
    }
    EXPECT_EQ(campo(12, "Descrizione").toString(), QStringLiteral("Dodici"));

    // Backspace starts the code anew; the recipe is saved under 12 again.
    QTest::keyClick(w.TXT(0), Qt::Key_Backspace);
    codice(w, QStringLiteral("12"), false);
    w.BT(0)->click();
    EXPECT_EQ(w.stato(), F_RICETTE::InAttesa);
    EXPECT_EQ(campo(12, "Descrizione").toString(), QStringLiteral("Dodici"));
}

// Text past the cells sent (936) or stored (950) is pointed out while it is typed.
TEST_F(FRicette, AvvisaQuandoIlTestoSuperaICaratteriInviatiOSalvati)
{
    ASSERT_TRUE(amb.archivio.ok());
    F_RICETTE w;
    w.show();
    codice(w, QStringLiteral("12"));
    w.SCO()->setFocus();
    // Each turn adds 54 letters and one cell for Enter: 17 * 55 = 935, and the blank after the
    // text makes 936, exactly the limit for sending.
    for (int i = 0; i < 17; ++i) {
        QTest::keyClicks(w.SCO(), QString(54, u'A'));
        QTest::keyClick(w.SCO(), Qt::Key_Return);
    }
    ASSERT_EQ(qz::ricette::celleTesto(qz::ricette::Ricetta), 936);   // with the blank after the text
    EXPECT_EQ(w.AvvisoLimiti()->text(), QString());
    // This is cell 937, the first one over the sending limit. The 14 letters typed next bring the
    // total to 951, one over the storing limit, and the second warning replaces the first.
    QTest::keyClicks(w.SCO(), QStringLiteral("B"));
    EXPECT_EQ(w.AvvisoLimiti()->text(),
              QStringLiteral("Testo oltre 936 caratteri: la parte in eccesso NON sara' inviata alla bilancia!"));
    EXPECT_TRUE(w.AvvisoLimiti()->isVisible());
    QTest::keyClicks(w.SCO(), QString(14, u'C'));
    EXPECT_EQ(w.AvvisoLimiti()->text(), QStringLiteral("Testo oltre 950 caratteri: la parte in eccesso NON sara' salvata!"));
    // Takes away the 14 C and the B, which brings the text back to 936 cells and clears the
    // warning.
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(w.SCO(), Qt::Key_Backspace);
    EXPECT_EQ(w.AvvisoLimiti()->text(), QString());
}

// Real mouse clicks on the editor inside the main window: a click moves the
// grid's cursor, the focus given back to the grid that has it redraws
// nothing, and "Salva" pressed with the mouse stores what was typed.
TEST_F(FRicette, MouseNellaFinestraPrincipale)
{
    ASSERT_TRUE(amb.archivio.ok());
    ricetta(12, QStringLiteral("PANE"));
    qz::REGISTRA_SCHEDE();
    qz::MENUPRINCIPALE main;
    main.show();
    auto* w = qobject_cast<F_RICETTE*>(main.mostraFinestra(qz::Finestra::F_RICETTE));
    ASSERT_TRUE(w);
    // Mouse events need a window that is really on the screen, so nothing is clicked until it has
    // been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    codice(*w, QStringLiteral("12"));
    auto* g = w->SCO();
    QTest::mouseClick(g, Qt::LeftButton, {}, g->rettangolo(3).center());
    EXPECT_TRUE(g->attiva());
    EXPECT_EQ(qz::ricette::Ricetta.Cursore, 3);
    // Leaves the cursor on cell 2, the A of "PANE". The X typed later goes in before it, which
    // gives the PXANE expected in the table.
    QTest::mouseClick(g, Qt::LeftButton, {}, g->rettangolo(2).center());
    EXPECT_EQ(qz::ricette::Ricetta.Cursore, 2);

    // Created after the clicks, so the redraws they caused are not counted.
    QSignalSpy ridisegni(g, &qz::ricette::GrigliaRicetta::ridisegnata);
    QFocusEvent ritorno(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(g, &ritorno);
    EXPECT_EQ(ridisegni.count(), 0);
    EXPECT_TRUE(g->attiva());

    QTest::keyClicks(g, QStringLiteral("X"));
    QTest::mouseClick(w->BT(0), Qt::LeftButton);
    EXPECT_EQ(w->stato(), F_RICETTE::InAttesa);
    EXPECT_EQ(campo(12, "RigoV1").toString().left(5), QStringLiteral("PXANE"));
}
