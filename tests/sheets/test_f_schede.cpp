// The nutrition and traceability sheet editors: the same window twice, with
// their differences in row labels, widths, code entry, duplicate limit,
// questions and transmit kind.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "db.h"
#include "f_schede.h"
#include "helper_finestre.h"
#include "menuprincipale.h"
#include "sheets_api.h"
#include "state.h"

using namespace sheetstest;
using qz::F_SCHEDA;

namespace {

// One of the two editors as the tests see it. The loops over kTipi run the same steps on both and
// use nutrizione where the expected result differs.
struct Tipo {
    bool nutrizione;
    const char* prefisso;
    // The window has no parent, so the returned pointer is its sole owner and destroys it at the
    // end of each loop turn.
    std::unique_ptr<F_SCHEDA> crea() const
    {
        if (nutrizione)
            return std::make_unique<qz::F_NUTRIZIONALI>();
        return std::make_unique<qz::F_TRACCIABILITA>();
    }
    // The suffix follows the current counter, so the name is worked out at each call and not
    // stored in the constant table.
    QString tabella() const { return QString::fromLatin1(prefisso) + qz::suffissoBanco(qz::StatoProgramma.BANCO); }
    const char* nome() const { return prefisso; }
};

// Nutrition has to stay first: the truncation test takes kTipi[0] and uses the width buttons,
// which the traceability editor does not have.
const Tipo kTipi[] = {{true, "NUTRIZIONALI_"}, {false, "TRACCIABILITA_"}};

// Column and table names are put into the SQL as text, since identifiers cannot be bound. The
// tests read a null Id as "no such sheet".
QVariant valore(const Tipo& t, int id, const char* col)
{
    return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(col, t.tabella()), {id});
}

// Adds the digits to the current entry without emptying it. Whether a loaded code is continued or
// replaced depends on the editor, so several tests press Delete first. Without Enter the sheet on
// show stays loaded under the new number.
void codice(F_SCHEDA& w, const QString& cifre, bool invio = true)
{
    QTest::keyClicks(w.TXT(0), cifre);
    if (invio)
        QTest::keyClick(w.TXT(0), Qt::Key_Return);
}

// Each test gets its own database and answerer. Inside a test the two editors share them, but each
// one works on its own table.
class FSchede : public ::testing::Test {
protected:
    Ambiente amb;
    Domande d;
};

} // namespace

// Checks what differs between the two editors before any code is entered: titles, row labels, row
// widths and the width buttons.
TEST_F(FSchede, EtichetteETitoli)
{
    ASSERT_TRUE(amb.archivio.ok());
    // Written before the windows are created, so that they find these texts when they build their
    // labels. TestiFissi20 is set to null to see how a missing text is shown.
    amb.archivio.aggiorna(QStringLiteral("BILANCE"), QStringLiteral("ID"), 1,
                          {{"TestiFissi01", QStringLiteral("LOTTO")}, {"TestiFissi11", QStringLiteral("Val. Energetico")},
                           {"TestiFissi20", QVariant()}});
    for (const Tipo& t : kTipi) {
        auto w = t.crea();
        w->show();
        EXPECT_EQ(w->windowTitle(), t.nutrizione ? QStringLiteral("SCHEDE NUTRIZIONALI")
                                                 : QStringLiteral("SCHEDE TRACCIABILITA")) << t.nome();
        EXPECT_EQ(w->LBL(0)->text(), t.nutrizione ? QStringLiteral("Nutrizionale n.:")
                                                  : QStringLiteral("Tracciabilita n. :")) << t.nome();
        // The first row takes its label from TestiFissi11 in the nutrition editor and from
        // TestiFissi01 in the other, so the two sets of texts start ten columns apart.
        EXPECT_EQ(w->LBL(31)->text(), t.nutrizione ? QStringLiteral("Val. Energetico") : QStringLiteral("LOTTO"));
        // The last row of the nutrition editor uses TestiFissi20, which is null; its label is a
        // single blank and not an empty string.
        EXPECT_EQ(w->LBL(40)->text(), QStringLiteral(" "));
        EXPECT_EQ(w->TXT(41)->width(), t.nutrizione ? 400 : 200);
        // Rows are 29 pixels apart starting at 90, so the tenth one, TXT(50), stands at 90 + 29 *
        // 9 = 351.
        EXPECT_EQ(w->TXT(50)->geometry(), QRect(270, 90 + 29 * 9, t.nutrizione ? 400 : 200, 25));
        // The width buttons exist in the nutrition editor alone, so OPZ must give null in the
        // other one. Code shared by the two editors has to check for that.
        EXPECT_EQ(w->OPZ(0) != nullptr, t.nutrizione);
        EXPECT_EQ(w->StatusBar1()->currentMessage(), QStringLiteral("  Schede inserite : 0"));
        EXPECT_FALSE(w->TXT(1)->isVisible());
    }
}

// Takes one sheet from its code to its saved row, passing the limits of the code box, of the row
// length and of the movement between rows.
TEST_F(FSchede, CodiceERighe)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (const Tipo& t : kTipi) {
        auto w = t.crea();
        w->show();
        QTest::keyClick(w->TXT(0), Qt::Key_Return);
        EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("CODICE ERRATO!|ERRORE|3")) << t.nome();
        // Backspace leaves a 0, which Enter accepts as a new sheet. Saving is the step that
        // refuses code 0.
        QTest::keyClick(w->TXT(0), Qt::Key_Backspace);
        EXPECT_EQ(w->TXT(0)->text(), QStringLiteral("0"));
        QTest::keyClick(w->TXT(0), Qt::Key_Return);
        EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("NUOVA SCHEDA!|AVVISO|1"));
        w->BT(0)->click();
        EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("Numero scheda non inserito!|ERRORE|3"));

        // Delete empties the entry, so 2001 is not added to the 0 that is there. It is needed
        // again after the refusal, because refused digits are not dropped by themselves.
        QTest::keyClick(w->TXT(0), Qt::Key_Delete);
        codice(*w, QStringLiteral("2001"));
        EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("CODICE TROPPO GRANDE!|ERRORE|3"));
        QTest::keyClick(w->TXT(0), Qt::Key_Delete);
        // The highest code accepted by typing; 2001 just above was refused. The duplicate button
        // stops much earlier, at 500.
        codice(*w, QStringLiteral("2000"));
        EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("NUOVA SCHEDA!|AVVISO|1"));
        EXPECT_EQ(w->stato(), F_SCHEDA::Mostrata);

        // Rows take at most 10 characters (nutrition: 40 in the wide mode).
        QTest::keyClicks(w->TXT(41), QStringLiteral("12345678901"));
        EXPECT_EQ(w->TXT(41)->text(), QStringLiteral("1234567890")) << t.nome();
        if (t.nutrizione) {
            // The wide mode raises the limit for the rows to 40, so the row below keeps 40 of the
            // 41 characters typed. The row filled before the switch is not altered.
            w->OPZ(1)->click();
            EXPECT_TRUE(w->PAVVISO()->isVisible());
            QTest::keyClicks(w->TXT(42), QString(41, u'x'));
            EXPECT_EQ(w->TXT(42)->text(), QString(40, u'x'));
        }
        // Up and Down move round the rows.
        w->TXT(41)->setFocus();
        // Up from the first row goes to the last one, TXT(50), and not to the description box
        // above.
        QTest::keyClick(w->TXT(41), Qt::Key_Up);
        EXPECT_EQ(w->focusWidget(), w->TXT(50)) << t.nome();
        w->BT(0)->click();
        EXPECT_EQ(valore(t, 2000, "D1").toString(), QStringLiteral("1234567890"));
        if (t.nutrizione) {
            // The row length is stored with the sheet, so that the wide mode is selected again
            // when the sheet is loaded.
            EXPECT_EQ(valore(t, 2000, "LenRigo").toInt(), 40);
        }
        // One sheet for each editor, since the two tables are counted separately.
        EXPECT_EQ(w->numeroSchede(), 1);
    }
}

// Shows how the editors differ when digits are typed right after a sheet has been loaded.
TEST_F(FSchede, EntrataDelCodiceAlCaricamento)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (const Tipo& t : kTipi) {
        amb.archivio.inserisci(t.tabella(), {{"Id", 12}, {"Descrizione", QStringLiteral("Dodici")}});
        auto w = t.crea();
        w->show();
        codice(*w, QStringLiteral("12"));
        EXPECT_EQ(w->TXT(1)->text(), QStringLiteral("Dodici"));
        codice(*w, QStringLiteral("3"), false);
        // The nutrition editor starts the code anew after a load, so 3 replaces 12. The
        // traceability editor goes on from it, and the same key gives 123.
        EXPECT_EQ(w->TXT(0)->text(), t.nutrizione ? QStringLiteral("3") : QStringLiteral("123")) << t.nome();
    }
}

// Going from 40 to 10 characters a row asks whether longer texts should be cut. Both answers
// switch the mode; they differ in what happens to the text.
TEST_F(FSchede, TroncaturaA10Caratteri)
{
    ASSERT_TRUE(amb.archivio.ok());
    const Tipo& t = kTipi[0];
    // D2 and D5 are over the limit at 12 and 15 characters, while D6 has exactly 10 and must come
    // through unchanged.
    amb.archivio.inserisci(t.tabella(), {{"Id", 1}, {"LenRigo", 40}, {"D2", QString(12, u'a')},
                                          {"D5", QString(15, u'b')}, {"D6", QString(10, u'c')}});
    // This sheet contradicts itself on purpose: it is marked as 10 wide but its third row has 15
    // characters. It serves the last part of the test.
    amb.archivio.inserisci(t.tabella(), {{"Id", 2}, {"LenRigo", 10}, {"D3", QString(15, u'd')}});
    struct Caso { int risposta; int lunghezza2, lunghezza5; };
    // After Yes both rows are 10 long; after No they keep their 12 and 15 characters.
    for (const Caso& c : {Caso{qz::vbYes, 10, 10}, Caso{qz::vbNo, 12, 15}}) {
        auto w = t.crea();
        w->show();
        codice(*w, QStringLiteral("1"));
        ASSERT_TRUE(w->OPZ(1)->isChecked());
        d.asked.clear();
        // Queued before the click because the question is asked while the click is being handled.
        d.answer(c.risposta);
        w->OPZ(0)->click();
        EXPECT_EQ(d.asked, QStringList{QStringLiteral("Nutrizionale troppo lungo!\nTronco le descrizioni a 10 caratteri?")});
        // Drops the message text up to the first bar and leaves the title and the icon, which are
        // compared on their own.
        EXPECT_EQ(d.dettagli.last().section(u'|', 1), QStringLiteral("AVVISO|1"));
        EXPECT_EQ(w->TXT(42)->text().size(), c.lunghezza2);
        EXPECT_EQ(w->TXT(45)->text().size(), c.lunghezza5);
        EXPECT_EQ(w->TXT(46)->text().size(), 10);
        EXPECT_FALSE(w->PAVVISO()->isVisible());
        w->BT(0)->click();
        // The narrow mode is stored after No as well, so a sheet marked as 10 wide can hold longer
        // rows, as D2 does with 12.
        EXPECT_EQ(valore(t, 1, "LenRigo").toInt(), 10);
        EXPECT_EQ(valore(t, 1, "D2").toString().size(), c.lunghezza2);
        // Puts the wide sheet back as it was. The second round needs the long rows, and the part
        // after the loop needs LenRigo 40 to get into the wide mode.
        amb.archivio.aggiorna(t.tabella(), QStringLiteral("Id"), 1,
                              {{"LenRigo", 40}, {"D2", QString(12, u'a')}, {"D5", QString(15, u'b')}});
    }
    // With the wide mode selected, loading a narrow sheet with a long row asks during the load.
    auto w = t.crea();
    w->show();
    // Loading sheet 1 selects the wide mode. Loading sheet 2 then switches to the narrow one while
    // its 15-character row is in the box, and that switch asks the question.
    codice(*w, QStringLiteral("1"));
    d.asked.clear();
    d.answer(qz::vbYes);
    codice(*w, QStringLiteral("2"));
    EXPECT_TRUE(d.asked.contains(QStringLiteral("Nutrizionale troppo lungo!\nTronco le descrizioni a 10 caratteri?")));
    EXPECT_EQ(w->TXT(43)->text(), QString(10, u'd'));
}

// Duplicating takes the next free number without a keypad and leaves the copy unsaved. The test
// also tries it at the upper end, where no number is left.
TEST_F(FSchede, SalvaEDuplicaFinoA500)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (const Tipo& t : kTipi) {
        // 12 and 13 are taken and 14 is free. With 500 present as well, the result shows that the
        // first gap above the sheet is used and not the highest code plus one.
        for (int id : {12, 13, 500})
            amb.archivio.inserisci(t.tabella(), {{"Id", id}, {"D1", QStringLiteral("r%1").arg(id)}});
        auto w = t.crea();
        w->show();
        codice(*w, QStringLiteral("12"));
        w->BT(1)->click();
        EXPECT_EQ(w->TXT(0)->text(), QStringLiteral("14")) << t.nome();
        EXPECT_EQ(w->TXT(41)->text(), QStringLiteral("r12"));
        // The copy is marked as new and has no row yet; the save below creates it and leaves sheet
        // 12 as it was.
        EXPECT_TRUE(w->flgNuova());
        EXPECT_TRUE(valore(t, 14, "Id").isNull());
        w->BT(0)->click();
        EXPECT_EQ(valore(t, 14, "D1").toString(), QStringLiteral("r12"));
        EXPECT_EQ(valore(t, 12, "D1").toString(), QStringLiteral("r12"));

        d.dettagli.clear();
        QTest::keyClick(w->TXT(0), Qt::Key_Delete);
        codice(*w, QStringLiteral("500"));
        // The next number would be 501, over the limit for copies. Both editors go back to
        // waiting, but the nutrition editor does so without a word and the traceability editor
        // says why.
        w->BT(1)->click();
        EXPECT_EQ(w->stato(), F_SCHEDA::InAttesa) << t.nome();
        if (t.nutrizione)
            EXPECT_TRUE(d.dettagli.isEmpty());
        else
            EXPECT_EQ(d.dettagli, QStringList{QStringLiteral("Codice superiore a 500 non ammesso!|ERRORE|3")});
    }
}

// Goes through the delete button and the list, including a sheet that has no description.
TEST_F(FSchede, EliminaEListaConRigheVuote)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (const Tipo& t : kTipi) {
        amb.archivio.inserisci(t.tabella(), {{"Id", 7}, {"Descrizione", QStringLiteral("Latte")}});
        amb.archivio.inserisci(t.tabella(), {{"Id", 8}});
        auto w = t.crea();
        w->show();
        codice(*w, QStringLiteral("9"));
        // Code 9 was shown as a new sheet, so there is no row to delete and the button answers
        // with an error.
        w->BT(3)->click();
        EXPECT_EQ(d.dettagli.takeLast(), QStringLiteral("Impossibile ora. Nuova scheda!|ERRORE|3"));
        w->BT(4)->click();
        ASSERT_TRUE(w->LISTA());
        // Opening the list gives up the new sheet on show and puts the window back to waiting.
        EXPECT_EQ(w->stato(), F_SCHEDA::InAttesa);
        ASSERT_EQ(w->LISTA()->count(), 2);
        // The code is right-aligned in five places and two blanks follow it. Sheet 8 keeps the
        // same layout with nothing after the blanks.
        EXPECT_EQ(w->LISTA()->item(0)->text(), QStringLiteral("    7  Latte"));
        EXPECT_EQ(w->LISTA()->item(1)->text(), QStringLiteral("    8  "));
        // The argument is the position in the list, so 1 picks the second line, sheet 8.
        w->sceltaLista(1);
        EXPECT_EQ(w->LISTA(), nullptr);
        EXPECT_EQ(w->stato(), F_SCHEDA::Mostrata);
        // No description: the box is empty, with nothing before the caret.
        EXPECT_EQ(w->TXT(1)->text(), QString());
        w->BT(3)->click();
        EXPECT_TRUE(valore(t, 8, "Id").isNull());
        EXPECT_EQ(w->numeroSchede(), 1);
        // The same button opens the list and closes it again, so two clicks end with no list.
        w->BT(4)->click();
        w->BT(4)->click();
        EXPECT_EQ(w->LISTA(), nullptr);
    }
}

// A save that fails keeps everything shown, so the user can correct it and
// save again; opened from a PLU the window stays open.
TEST_F(FSchede, SalvataggioFallitoTieneLaScheda)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (const Tipo& t : kTipi) {
        // Both codes exist, so saving sheet 5 under number 6 has to run into the existing row.
        amb.archivio.inserisci(t.tabella(), {{"Id", 5}});
        amb.archivio.inserisci(t.tabella(), {{"Id", 6}});
        struct Caso {
            const char* nome;
            const char* errore;
            bool daPlu;
        } casi[] = {{"codice esistente", "|ERR N.3022|3", false}, {"dal PLU, codice esistente", "|ERR N.3022|3", true}};
        for (const Caso& c : casi) {
            // Adds the editor and the case to every failure reported in this turn of the loop,
            // including those without a message of their own.
            SCOPED_TRACE(std::string(t.nome()) + c.nome);
            auto w = t.crea();
            w->show();
            if (c.daPlu)
                w->VISUALIZZA_NUTRIZIONALI(5, QStringLiteral("PLU"));
            else
                codice(*w, QStringLiteral("5"));
            // Renumbered onto a code that exists.
            QTest::keyClick(w->TXT(0), Qt::Key_Delete);
            // Without Enter, since Enter would load sheet 6 over the one being edited.
            codice(*w, QStringLiteral("6"), false);
            w->TXT(1)->setText(QStringLiteral("Mia"));
            w->TXT(41)->setText(QStringLiteral("nuovo"));
            d.dettagli.clear();
            w->BT(0)->click();
            // Exactly one box is expected; the size is asserted before last() is read, which needs
            // a list that is not empty.
            ASSERT_EQ(d.dettagli.size(), 1);
            EXPECT_TRUE(d.dettagli.last().endsWith(QString::fromLatin1(c.errore))) << d.dettagli.last().toStdString();
            EXPECT_TRUE(d.dettagli.last().startsWith(QStringLiteral("ERRORE!\n")));
            // The failed save must not have touched the original row either: D1 of sheet 5 is
            // still empty.
            EXPECT_EQ(valore(t, 5, "D1").toString(), QString());
            EXPECT_EQ(w->stato(), F_SCHEDA::Mostrata);
            EXPECT_TRUE(w->flgCaricata());
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->TXT(0)->text(), QStringLiteral("6"));
            EXPECT_EQ(w->TXT(1)->text(), QStringLiteral("Mia"));
            EXPECT_EQ(w->TXT(41)->text(), QStringLiteral("nuovo"));

            // Corrected, the same window saves.
            QTest::keyClick(w->TXT(0), Qt::Key_Delete);
            codice(*w, QStringLiteral("5"), false);
            w->BT(0)->click();
            EXPECT_EQ(valore(t, 5, "D1").toString(), QStringLiteral("nuovo"));
            EXPECT_EQ(valore(t, 5, "Descrizione").toString(), QStringLiteral("Mia"));
            EXPECT_EQ(w->stato(), F_SCHEDA::InAttesa);
            // Empties D1 again so that the next case can tell a failed save from the value stored
            // by this one.
            amb.archivio.aggiorna(t.tabella(), QStringLiteral("Id"), 5, {{"D1", QString()}});
        }
    }
}

// Accented letters and the euro sign survive a load and a save.
TEST_F(FSchede, LettereAccentateRestano)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (const Tipo& t : kTipi) {
        // The letters are written as escapes, so the test does not depend on the encoding the
        // source is read with. The same string is compared in the box and, after the save, in the
        // table.
        amb.archivio.inserisci(t.tabella(), {{"Id", 8}, {"D1", QStringLiteral("Citt\u00e0\u20ac")}});
        auto w = t.crea();
        w->show();
        codice(*w, QStringLiteral("8"));
        EXPECT_EQ(w->TXT(41)->text(), QStringLiteral("Citt\u00e0\u20ac")) << t.nome();
        w->BT(0)->click();
        EXPECT_EQ(valore(t, 8, "D1").toString(), QStringLiteral("Citt\u00e0\u20ac")) << t.nome();
    }
}

// For each editor the send button is tried with a sheet on show, with none, and with the send
// question refused. The watcher notes what the transmit window was asked to send.
TEST_F(FSchede, Trasmetti)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (const Tipo& t : kTipi) {
        amb.archivio.inserisci(t.tabella(), {{"Id", 7}, {"D1", QStringLiteral("x")}});
        struct Caso { bool conScheda; int tipo; int selezione; const char* domanda; };
        // A sheet on show sends its own number, 7, and none on show gives selection 0 for the
        // whole table. The kind passed on tells the two editors apart.
        const Caso casi[] = {
            {true, t.nutrizione ? qz::TIPO_NUTRIZIONALI : qz::TIPO_LOTTI, 7,
             t.nutrizione ? "Trasmetto scheda n.7 alla bilancia?" : "Trasmetto il lotto n.7 alla bilancia?"},
            {false, t.nutrizione ? qz::TIPO_NUTRIZIONALI : qz::TIPO_LOTTI, 0,
             t.nutrizione ? "Trasmetto tutte le schede nutrizionali alla bilancia?"
                          : "Trasmetto tutti i lotti alla bilancia?"}};
        for (const Caso& c : casi) {
            auto w = t.crea();
            w->show();
            if (c.conScheda) {
                codice(*w, QStringLiteral("7"));
                // With a sheet on show the save question comes first and gets No. The Yes below is
                // then left for the send question; without a sheet it is the only answer needed.
                d.answer(qz::vbNo);
            }
            d.answer(qz::vbYes);
            d.asked.clear();
            Consegna cons;
            // Armed before the click because the click does not return until the transmit window
            // has been closed; cons is complete on the next line.
            sorvegliaFtx(cons);
            w->BT(5)->click();
            EXPECT_TRUE(cons.aperta) << t.nome();
            EXPECT_EQ(cons.tipo, c.tipo) << t.nome();
            EXPECT_EQ(cons.selezione, c.selezione) << t.nome();
            // Looks for the question anywhere in the list, since the save question may come before
            // it.
            EXPECT_TRUE(d.asked.contains(QString::fromLatin1(c.domanda))) << t.nome() << c.domanda;
            EXPECT_FALSE(w->isVisible());
        }
        // "No" to the send question: nothing opens, the window stays.
        auto w = t.crea();
        w->show();
        d.answer(qz::vbNo);
        w->BT(5)->click();
        EXPECT_TRUE(w->isVisible());
    }
}

// Opens each editor by code from a PLU and then through the main window, and checks that both ways
// lead to the same instance.
TEST_F(FSchede, DalPluEDallaFinestraPrincipale)
{
    ASSERT_TRUE(amb.archivio.ok());
    qz::REGISTRA_SCHEDE();
    qz::MENUPRINCIPALE main;
    main.show();
    for (const Tipo& t : kTipi) {
        amb.archivio.inserisci(t.tabella(), {{"Id", 4}, {"Descrizione", QStringLiteral("Sua")}});
        const auto tipo = t.nutrizione ? qz::TipoScheda::Nutrizionali : qz::TipoScheda::Tracciabilita;
        const auto f = t.nutrizione ? qz::Finestra::F_NUTRIZIONALI : qz::Finestra::F_TRACCIABILITA;
        d.dettagli.clear();
        // Code 9 has no row, so the editor opens a new sheet with the PLU's description already
        // filled in and without the usual message.
        qz::VISUALIZZA_NUTRIZIONALI(tipo, 9, QStringLiteral("PROSCIUTTO"));
        auto* w = qobject_cast<F_SCHEDA*>(main.finestra(f));
        ASSERT_TRUE(w) << t.nome();
        EXPECT_EQ(w->nutrizione(), t.nutrizione);
        EXPECT_EQ(w->TXT(0)->text(), QStringLiteral("9"));
        EXPECT_EQ(w->TXT(1)->text(), QStringLiteral("PROSCIUTTO"));
        EXPECT_TRUE(d.dettagli.isEmpty());
        // The focus may reach the description box only after the event loop has run, so the test
        // waits before checking it.
        qztest::attendiFinche([&] { return w->focusWidget() == w->TXT(1); });
        EXPECT_EQ(w->focusWidget(), w->TXT(1));
        // Turns null when the subwindow is destroyed, which lets the test wait for the real end of
        // the window and not just for it to be hidden.
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        w->BT(2)->click();
        qztest::attendiFinche([&] { return sub.isNull(); });
        EXPECT_TRUE(sub.isNull());
        EXPECT_TRUE(valore(t, 9, "Id").isNull());

        qz::VISUALIZZA_NUTRIZIONALI(tipo, 4, QStringLiteral("ALTRO"));
        // The old pointer is of no use once its window is gone, so the new window is looked up
        // again. Sheet 4 exists and its own description wins over the one passed in.
        w = qobject_cast<F_SCHEDA*>(main.finestra(f));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->TXT(1)->text(), QStringLiteral("Sua"));
        EXPECT_EQ(main.mostraFinestra(f), w);
        w->BT(0)->click();
        // Saving closes an editor opened from a PLU. The main window has to forget it before the
        // next editor's turn.
        qztest::attendiFinche([&] { return main.finestra(f) == nullptr; });
        EXPECT_EQ(main.finestra(f), nullptr);
    }
}

// A table that has gone from under the window: each action ends with a trace
// line and the window stays usable.
TEST_F(FSchede, TabellaSparitaNonFermaLaFinestra)
{
    ASSERT_TRUE(amb.archivio.ok());
    for (const Tipo& t : kTipi) {
        amb.archivio.inserisci(t.tabella(), {{"Id", 9}, {"D1", "X"}});
        auto w = t.crea();
        w->show();
        ASSERT_EQ(w->numeroSchede(), 1);
        // Dropped while the window is open and has already counted its sheets, so every action
        // below meets a table that existed a moment ago.
        qz::Archivio.DB->execute(QStringLiteral("DROP TABLE ") + t.tabella());
        // One entry for each action that reaches the table. The last one closes the list in case
        // it did open, so that no list is left behind.
        const struct { const char* nome; std::function<void()> fai; } casi[] = {
            {"codice", [&] { codice(*w, QStringLiteral("5")); }},
            {"salva", [&] { codice(*w, QStringLiteral("5"), false); w->BT(0)->click(); }},
            {"duplica", [&] { codice(*w, QStringLiteral("5"), false); w->BT(1)->click(); }},
            {"elimina", [&] { codice(*w, QStringLiteral("5"), false); w->BT(3)->click(); }},
            {"lista", [&] { w->BT(4)->click(); if (w->LISTA()) w->BT(4)->click(); }},
        };
        for (const auto& c : casi) {
            c.fai();
            QCoreApplication::processEvents();
            EXPECT_TRUE(w->isVisible()) << t.nome() << c.nome;
            // Clears the code typed by this action, so the next one starts from a fresh entry.
            QTest::keyClick(w->TXT(0), Qt::Key_Backspace);
        }
        EXPECT_TRUE(amb.archivio.righeLogTx().last().startsWith("ERRORE |")) << t.nome();
        // A new window on the missing table opens with a count of 0.
        auto w2 = t.crea();
        EXPECT_EQ(w2->numeroSchede(), 0) << t.nome();
    }
}

// Real mouse clicks inside the main window: the row clicked takes the focus
// (yellow), the one left turns white, and "Salva" by mouse stores the rows.
TEST_F(FSchede, MouseNellaFinestraPrincipale)
{
    ASSERT_TRUE(amb.archivio.ok());
    qz::REGISTRA_SCHEDE();
    qz::MENUPRINCIPALE main;
    main.show();
    // The clicks below need a main window that is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    for (const Tipo& t : kTipi) {
        auto* w = qobject_cast<F_SCHEDA*>(
            main.mostraFinestra(t.nutrizione ? qz::Finestra::F_NUTRIZIONALI : qz::Finestra::F_TRACCIABILITA));
        ASSERT_TRUE(w) << t.nome();
        codice(*w, QStringLiteral("3"));
        // Compared as exact text with the style sheet of the row, so even a change of spacing in
        // the editor's style would fail here.
        const QString giallo = QStringLiteral("background-color: rgb(255, 255, 0);");
        QTest::mouseClick(w->TXT(41), Qt::LeftButton);
        QTest::keyClicks(w->TXT(41), QStringLiteral("uno"));
        QTest::mouseClick(w->TXT(41), Qt::LeftButton);   // the focus stays where it was
        EXPECT_EQ(w->TXT(41)->styleSheet(), giallo);
        // Moves the focus from the first row to the second; the checks below see both sides of
        // that move, the new row yellow and the old one white.
        QTest::mouseClick(w->TXT(42), Qt::LeftButton);
        QTest::keyClicks(w->TXT(42), QStringLiteral("due"));
        EXPECT_EQ(w->TXT(42)->styleSheet(), giallo);
        EXPECT_EQ(w->TXT(41)->styleSheet(), QStringLiteral("background-color: white;"));
        QTest::mouseClick(w->BT(0), Qt::LeftButton);
        EXPECT_EQ(w->stato(), F_SCHEDA::InAttesa) << t.nome();
        // TXT(41) is stored in D1 and TXT(42) in D2. The row that had the focus when the button
        // was pressed is saved like the other.
        EXPECT_EQ(valore(t, 3, "D1").toString(), QStringLiteral("uno")) << t.nome();
        EXPECT_EQ(valore(t, 3, "D2").toString(), QStringLiteral("due")) << t.nome();
    }
}
