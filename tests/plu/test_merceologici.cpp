// The category editor on a real database: number entry and confirming,
// saving, duplicating, deleting, the list, and the opening from the main
// window's menu once its windows are registered.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "database.h"
#include "f_attesa.h"
#include "f_importa_danea.h"
#include "f_importa_qz.h"
#include "f_login.h"
#include "f_merceologici.h"
#include "f_veloce.h"
#include "helper_archivio.h"
#include "menuprincipale.h"
#include "registra_plu2.h"
#include "startup.h"
#include "state.h"

// Readable failures for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest looks for PrintTo by argument-dependent lookup, so both overloads have to sit in the
// namespace of Qt's own types. A list of "A" and "B" prints as [A|B].
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts from its own database
// member and the rows it inserts itself.
class Merceologici : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open.
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        // Tests such as the list one compare the whole record of messages without clearing it
        // first, so it has to start empty.
        db.domande.asked.clear();
    }
    // Writes straight to the table, past the window's own checks. That is how tests store what the
    // editor would refuse or not let one type, such as number 2001 or a 31-character text.
    void categoria(int id, const QString& descrizione)
    {
        db.inserisci(db.tabellaBanco("CATEGORIE_"), {{"Id", id}, {"Descrizione", descrizione}});
    }
    // Reads the stored text behind the window's back. With no row for `id` the result is an
    // invalid QVariant, which the tests use to tell a missing category from one with an empty
    // text.
    QVariant descrizione(int id) const
    {
        return qz::Archivio.DB->scalar(
            QStringLiteral("SELECT Descrizione FROM %1 WHERE Id = ?").arg(db.tabellaBanco("CATEGORIE_")), {id});
    }
    int righe() const
    {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db.tabellaBanco("CATEGORIE_")))
            .toInt();
    }
    // The window has to be shown, because isVisible() on a box is false as long as its parent
    // window is hidden. The caller owns the window, which is destroyed at the end of the test
    // body.
    std::unique_ptr<qz::F_MERCEOLIGICI> apri()
    {
        auto w = std::make_unique<qz::F_MERCEOLIGICI>();
        w->show();
        return w;
    }
    // Types a number into the number box and confirms it with Enter.
    static void conferma(qz::F_MERCEOLIGICI& w, const char* cifre)
    {
        // Backspace in the untouched box shows "0" and the digits follow it. The callers use this
        // with a box just opened, or after a save or a delete, not over a loaded number.
        QTest::keyClick(w.TXT(0), Qt::Key_Backspace);
        QTest::keyClicks(w.TXT(0), cifre);
        QTest::keyClick(w.TXT(0), Qt::Key_Return);
    }

    // Declared in the fixture, so it outlives the windows, which are locals of the test bodies.
    // Its `domande` member records the messages shown.
    qztest::ArchivioProva db;
};

TEST_F(Merceologici, OpensInCodeEntryWithTheCount)
{
    // The row goes in before the window opens, since the count in the status text is taken at
    // opening.
    categoria(3, "CARNE");
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "CATEGORIE MERCEOLOGICHE");
    EXPECT_EQ(w->testoStato(), "  Merceologici presenti : 1");
    EXPECT_TRUE(w->TXT(0)->isVisible());
    EXPECT_FALSE(w->TXT(2)->isVisible());
    // Qt draws "&&" in a button's text as one ampersand, but text() returns the string as it was
    // set, so the expected value keeps both.
    const char* bottoni[] = {"Salva", "Salva && Duplica", "Annulla", "Elimina", "Lista"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->BT(i)->text(), bottoni[i]);
}

TEST_F(Merceologici, NumberEntryAndConfirming)
{
    // The only stored row: 7 is loaded without a message, while 0 and 2000 are free numbers and
    // come up as new categories.
    categoria(7, "PESCE");
    struct Caso {
        const char* tasti;   // typed after a Backspace; "" leaves the box at "0"
        bool svuota;         // empty the box before Enter
        // nullptr means that no message at all may appear.
        const char* messaggio;
        bool mostrata;
        // Compared only when `mostrata` is true; otherwise the number box is checked for being
        // empty.
        const char* descrizione;
    } casi[] = {
        {"", true, "CODICE ERRATO!", false, ""},
        {"2001", false, "CODICE TROPPO GRANDE!", false, ""},
        {"2000", false, "NUOVO MERCEOLOGICO!", true, ""},
        {"", false, "NUOVO MERCEOLOGICO!", true, ""},  // Backspace shows 0
        {"7", false, nullptr, true, "PESCE"},
        {"0a7", false, nullptr, true, "PESCE"},        // a letter is dropped
    };
    // A new window for each case, so that no digits or loaded category carry over from the case
    // before.
    for (const Caso& k : casi) {
        auto w = apri();
        QTest::keyClick(w->TXT(0), Qt::Key_Backspace);
        EXPECT_EQ(w->TXT(0)->text(), "0");
        QTest::keyClicks(w->TXT(0), k.tasti);
        if (k.svuota)
            w->TXT(0)->clear();
        // Cleared just before Enter, so the comparison covers only what confirming asks. The whole
        // list is compared, so one message too many fails as well.
        db.domande.asked.clear();
        QTest::keyClick(w->TXT(0), Qt::Key_Return);
        EXPECT_EQ(db.domande.asked, k.messaggio ? QStringList{k.messaggio} : QStringList{}) << k.tasti;
        // 2000 is the highest number accepted. 2001 gives the message, leaves the description
        // hidden and empties the number box.
        EXPECT_EQ(w->CategoriaMostrata(), k.mostrata) << k.tasti;
        EXPECT_EQ(w->TXT(2)->isVisible(), k.mostrata) << k.tasti;
        if (k.mostrata)
            EXPECT_EQ(w->TXT(2)->text(), k.descrizione) << k.tasti;
        else
            EXPECT_EQ(w->TXT(0)->text(), "") << k.tasti;
    }
}

// Emptying the box is not enough: the window must also drop the digits it refused. After "2001" is
// turned down, typing 5 has to show "5" alone, with nothing left from the earlier entry.
TEST_F(Merceologici, ARefusedNumberIsForgottenWithItsBox)
{
    for (const char* rifiutato : {"2001", "99999"}) {
        auto w = apri();
        QTest::keyClicks(w->TXT(0), rifiutato);
        db.domande.asked.clear();
        QTest::keyClick(w->TXT(0), Qt::Key_Return);
        EXPECT_EQ(db.domande.asked, QStringList{"CODICE TROPPO GRANDE!"});
        EXPECT_EQ(w->TXT(0)->text(), "");
        QTest::keyClicks(w->TXT(0), "5");
        EXPECT_EQ(w->TXT(0)->text(), "5") << rifiutato;
    }
}

// font() gives the font the box asks for, not the one the system finds for it, so the check holds
// on a machine without Arial too.
TEST_F(Merceologici, TheTextBoxesUseTheWindowsFont)
{
    auto w = apri();
    for (QLineEdit* t : {w->TXT(0), w->TXT(2)}) {
        EXPECT_EQ(t->font().family(), "Arial");
        EXPECT_EQ(t->font().pointSizeF(), 15);
        EXPECT_FALSE(t->font().bold());
    }
}

TEST_F(Merceologici, NewCategoryIsAddedAndZeroIsRefused)
{
    auto w = apri();
    conferma(*w, "12");
    // There is no row 12, so confirming it starts a new category, still unsaved at this point.
    EXPECT_TRUE(w->FlgNuovo());
    QTest::keyClicks(w->TXT(2), "FRUTTA E VERDURA FRESCA"); // 23 typed, 21 taken
    EXPECT_EQ(w->TXT(2)->text(), "FRUTTA E VERDURA FRES");
    // Another editor using Scheda meanwhile changes nothing here.
    qz::Scheda.Id = 99;
    qz::Scheda.D[1] = "ALTRO";
    // Scheda is shared by the editors, so saving must use the window's own values. Had it read
    // Scheda, number 99 and "ALTRO" would have been used and row 12 would be missing.
    w->BT(0)->click();
    EXPECT_EQ(descrizione(12).toString(), "FRUTTA E VERDURA FRES");
    EXPECT_EQ(w->testoStato(), "  Merceologici presenti : 1");
    EXPECT_FALSE(w->TXT(2)->isVisible());
    EXPECT_EQ(w->TXT(0)->text(), "");

    db.domande.asked.clear();
    // Backspace puts 0 in the box. Confirming accepts it as a new category, and only saving
    // refuses it, hence the two messages in this order and a row count that stays at 1.
    QTest::keyClick(w->TXT(0), Qt::Key_Backspace);
    QTest::keyClick(w->TXT(0), Qt::Key_Return);
    w->BT(0)->click();
    EXPECT_EQ(db.domande.asked, (QStringList{"NUOVO MERCEOLOGICO!", "Codice non inserito!"}));
    EXPECT_EQ(righe(), 1);
}

// Both rows exist from the start, so a save or a delete that went to the wrong number would show
// up in the other row or in the count.
TEST_F(Merceologici, SaveRewritesTheLoadedRowOnly)
{
    categoria(4, "SALUMI");
    categoria(5, "FORMAGGI");
    auto w = apri();
    conferma(*w, "4");
    w->TXT(2)->setText("SALUMI DOP");
    w->BT(0)->click();
    EXPECT_EQ(descrizione(4).toString(), "SALUMI DOP");
    EXPECT_EQ(righe(), 2);

    // A number typed over the loaded one and never confirmed is refused.
    conferma(*w, "4");
    // From here the box says 5 while category 4 is still the one loaded. Saving or deleting could
    // hit either row, so both buttons must refuse, with one message each.
    QTest::keyClick(w->TXT(0), Qt::Key_Backspace);
    QTest::keyClicks(w->TXT(0), "5");
    w->TXT(2)->setText("NUOVO NOME");
    db.domande.asked.clear();
    w->BT(0)->click();
    w->BT(3)->click();
    EXPECT_EQ(db.domande.asked, (QStringList{"Codice non inserito!", "Codice non inserito!"}));
    EXPECT_EQ(descrizione(4).toString(), "SALUMI DOP");
    EXPECT_EQ(descrizione(5).toString(), "FORMAGGI");
    // So is a number typed with no category shown.
    w->BT(2)->click();
    // After "Annulla" nothing is loaded, and 5 is typed without Enter. Saving needs a confirmed
    // number; "Elimina" in the same state does not, as the delete test checks.
    QTest::keyClicks(w->TXT(0), "5");
    w->BT(0)->click();
    EXPECT_EQ(db.domande.asked.last(), "Codice non inserito!");
    EXPECT_EQ(descrizione(5).toString(), "FORMAGGI");
}

// A plain QLineEdit maximum length of 21 would also cut text set from code. The 31 characters
// stored here must be shown complete, and an untouched save must write all of them back.
TEST_F(Merceologici, ALongerStoredDescriptionIsShownAndSavedWhole)
{
    // Written by another program: longer than what the box lets one type.
    const QString lunga = QStringLiteral("FORMAGGI STAGIONATI DI MONTAGNA");
    categoria(6, lunga);
    auto w = apri();
    conferma(*w, "6");
    EXPECT_EQ(w->TXT(2)->text(), lunga);
    // Typing still stops at 21 characters.
    QTest::keyClicks(w->TXT(2), "X");
    // The X is turned down and the text already there is not shortened to fit the limit.
    EXPECT_EQ(w->TXT(2)->text(), lunga);
    w->BT(0)->click();
    EXPECT_EQ(descrizione(6).toString(), lunga);
}

TEST_F(Merceologici, SaveAndDuplicateMakesACopyUnderTheFirstFreeNumber)
{
    // Numbers 1 to 7 are taken without a gap, so the first free one is 8.
    for (int i = 1; i <= 7; ++i)
        categoria(i, QStringLiteral("CAT%1").arg(i));
    auto w = apri();
    conferma(*w, "5");
    w->TXT(2)->setText("LATTICINI");
    // Two steps in one button: category 5 is saved with its new text, then the same text stays on
    // screen as a new category under 8, which has no row yet.
    w->BT(1)->click();
    EXPECT_EQ(descrizione(5).toString(), "LATTICINI");
    EXPECT_EQ(w->TXT(0)->text(), "8");
    EXPECT_EQ(w->TXT(2)->text(), "LATTICINI");
    EXPECT_TRUE(w->FlgNuovo());
    EXPECT_FALSE(descrizione(8).isValid()) << "stored only by the next Salva";
    w->BT(0)->click();
    EXPECT_EQ(descrizione(8).toString(), "LATTICINI");
    EXPECT_EQ(w->testoStato(), "  Merceologici presenti : 8");
}

TEST_F(Merceologici, DeleteTakesTheStoredRowWithoutAQuestion)
{
    categoria(9, "DOLCI");
    auto w = apri();
    conferma(*w, "9");
    db.domande.asked.clear();
    w->BT(3)->click();
    EXPECT_FALSE(descrizione(9).isValid());
    EXPECT_TRUE(db.domande.asked.isEmpty());
    EXPECT_EQ(w->testoStato(), "  Merceologici presenti : 0");

    // Number 10 has no row, so it is confirmed as a new category and there is nothing to delete.
    conferma(*w, "10");
    db.domande.asked.clear();
    w->BT(3)->click();
    EXPECT_EQ(db.domande.asked, QStringList{"Impossibile ora. Nuova scheda!"});
    db.domande.asked.clear();
    // "Annulla" leaves no category and no number, so the delete that follows finds no number to
    // work on.
    w->BT(2)->click();
    w->BT(3)->click();
    EXPECT_EQ(db.domande.asked, QStringList{"Codice non inserito!"});
    // With no category shown, "Elimina" takes the number the box holds.
    categoria(11, "SURGELATI");
    QTest::keyClicks(w->TXT(0), "11");
    w->BT(3)->click();
    EXPECT_FALSE(descrizione(11).isValid());
}

TEST_F(Merceologici, TheListOpensClosesAndLoadsALine)
{
    auto w = apri();
    w->BT(4)->click();
    EXPECT_EQ(db.domande.asked, QStringList{"Nessun merceologico inserito!"});
    // With no categories the button gives only the message and no list is created.
    EXPECT_EQ(w->LISTA(), nullptr);

    categoria(3, "CARNE");
    // Inserted between 3 and 12 on purpose: the list is expected in order of number, not of
    // insertion.
    categoria(2001, "OLTRE");
    categoria(12, "PANE");
    auto v = apri();
    v->BT(4)->click();
    ASSERT_NE(v->LISTA(), nullptr);
    ASSERT_EQ(v->LISTA()->rowCount(), 3);
    // The number is right-aligned in five characters and followed by two spaces, so 3 has four
    // spaces before it and 2001 has one.
    EXPECT_EQ(v->LISTA()->item(0, 0)->text(), "    3  CARNE");
    EXPECT_EQ(v->LISTA()->item(1, 0)->text(), "   12  PANE");
    EXPECT_EQ(v->LISTA()->item(2, 0)->text(), " 2001  OLTRE");
    v->BT(4)->click();
    EXPECT_EQ(v->LISTA(), nullptr);

    v->BT(4)->click();
    // Rows count from 0, so 1 is the second line, category 12. Choosing a line closes the list and
    // loads the category as if its number had been confirmed.
    v->doppioClicLista(1);
    EXPECT_EQ(v->LISTA(), nullptr);
    EXPECT_EQ(v->TXT(0)->text(), "12");
    EXPECT_EQ(v->TXT(2)->text(), "PANE");
    EXPECT_TRUE(v->CategoriaMostrata());

    // A number above 2000 is refused from the list as from the box.
    v->BT(4)->click();
    db.domande.asked.clear();
    v->doppioClicLista(2);
    EXPECT_EQ(db.domande.asked, QStringList{"CODICE TROPPO GRANDE!"});

    // Emptied elsewhere after the window counted: "Lista" counts again.
    auto u = apri();
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(db.tabellaBanco("CATEGORIE_")));
    u->BT(4)->click();
    EXPECT_EQ(db.domande.asked.last(), "Nessun merceologico inserito!");
    EXPECT_EQ(u->LISTA(), nullptr);
    EXPECT_EQ(u->testoStato(), "  Merceologici presenti : 0");
}

// A delete the database refuses: the user reads why, the category stays
// and is still shown.
TEST_F(Merceologici, AFailingDeleteIsShownAndKeepsTheCategory)
{
    categoria(6, "BEVANDE");
    auto w = apri();
    conferma(*w, "6");
    // RAISE(ABORT, ...) makes SQLite fail the statement with the given text, so "bloccato" must
    // come back in both the message and the log.
    qz::Archivio.DB->execute(QStringLiteral("CREATE TRIGGER blocca BEFORE DELETE ON %1 "
                                            "BEGIN SELECT RAISE(ABORT, 'bloccato'); END")
                                 .arg(db.tabellaBanco("CATEGORIE_")));
    db.domande.asked.clear();
    w->BT(3)->click();
    EXPECT_EQ(db.domande.asked, QStringList{"SCHEDA NON ELIMINATA\nErrore del database: bloccato"});
    EXPECT_EQ(righe(), 1);
    EXPECT_EQ(w->TXT(2)->text(), "BEVANDE");
    EXPECT_TRUE(db.righeLogTx().join('\n').contains("ERRORE |SCHEDA NON ELIMINATA: Errore del database: bloccato|"));
}

TEST_F(Merceologici, AFailingSaveShowsTheEngineError)
{
    auto w = apri();
    conferma(*w, "6");
    w->TXT(2)->setText("BEVANDE");
    // The trigger is on INSERT because number 6 has no row, so saving it adds one. The category is
    // confirmed first and the trigger added just before the save.
    qz::Archivio.DB->execute(QStringLiteral("CREATE TRIGGER blocca BEFORE INSERT ON %1 "
                                            "BEGIN SELECT RAISE(ABORT, 'bloccato'); END")
                                 .arg(db.tabellaBanco("CATEGORIE_")));
    db.domande.asked.clear();
    w->BT(0)->click();
    ASSERT_EQ(db.domande.asked.size(), 1);
    EXPECT_TRUE(db.domande.asked.first().startsWith("ERRORE!\r\n"));
    EXPECT_EQ(righe(), 0);
    EXPECT_TRUE(db.righeLogTx().join('\n').contains("ERRORE |"));
    // A failed delete keeps its category on screen, whereas a failed save closes the description
    // box although nothing was stored.
    EXPECT_FALSE(w->TXT(2)->isVisible()) << "the button goes on as after a save";
}

// The four windows open from the main window's "PLU" menu once registered.
TEST(MenuPlu, RegisteredWindowsOpenFromTheMenu)
{
    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    qz::setFineProgramma([] {});
    // The configuration and the answer to the file question have to be ready before
    // AVVIO_PROGRAMMA runs.
    pf.write("ORBCFG.INI", "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\nCODICE_SETTING=4321\r\n");
    dom.answerFile(pf.file("ARCHIVIO.MDB"));
    ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
    ASSERT_TRUE(qz::VERIFICA_OPERATORE("admin1", false));
    // Comes before the main window is built, and the loop below expects the four menu entries to
    // be enabled.
    qz::REGISTRA_PLU2();
    {
        auto* w = new qz::MENUPRINCIPALE;
        w->show();
        struct Voce {
            const char* nome;
            qz::Finestra finestra;
            const char* classe;
        } voci[] = {{"MnPLU4", qz::Finestra::F_MERCEOLIGICI, "qz::F_MERCEOLIGICI"},
                    {"MnPLU5", qz::Finestra::F_VELOCE, "qz::F_VELOCE"},
                    {"MnPLU6", qz::Finestra::F_IMPORTAPLU_DANEA, "qz::F_IMPORTAPLU_DANEA"},
                    {"MnPLU7", qz::Finestra::F_IMPORTAPLU, "qz::F_IMPORTAPLU"}};
        for (const Voce& v : voci) {
            // Found by object name, which must match `nome` exactly.
            QAction* a = w->findChild<QAction*>(v.nome);
            ASSERT_NE(a, nullptr) << v.nome;
            EXPECT_TRUE(a->isEnabled()) << v.nome;
            a->trigger();
            QWidget* f = w->finestra(v.finestra);
            ASSERT_NE(f, nullptr) << v.nome;
            // className() includes the namespace. The check makes sure that each window id is
            // registered with the right class.
            EXPECT_STREQ(f->metaObject()->className(), v.classe);
            // A second trigger brings the same window forward.
            a->trigger();
            EXPECT_EQ(w->finestra(v.finestra), f);
        }
        // Eight triggers, four windows: the second trigger of each entry added nothing.
        EXPECT_EQ(w->area()->subWindowList().size(), 4);
        delete w;
    }
    // QPointer turns null if deleting one window also destroys another in the list, and deleting
    // null does nothing.
    QList<QPointer<QWidget>> finestre;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<qz::F_ATTESA*>(t) || qobject_cast<qz::F_LOGIN*>(t))
            finestre << t;
    qDeleteAll(finestre);
    // Registrations are global and would last into the following tests of the same process, so
    // each one is taken back. The database is closed after that, once the windows are gone.
    for (qz::Finestra f : {qz::Finestra::F_MERCEOLIGICI, qz::Finestra::F_VELOCE, qz::Finestra::F_IMPORTAPLU_DANEA,
                           qz::Finestra::F_IMPORTAPLU})
        qz::registraFinestra(f, nullptr);
    qz::CHIUDE_DB();
    qz::setFineProgramma({});
}

} // namespace
