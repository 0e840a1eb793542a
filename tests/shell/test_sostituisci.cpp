/*
 * Drives the replacement dialog FSOSTITUISCI through its public variables and simulated key and
 * mouse events. A typical test fills ORIGINE, DESTINAZIONE and the options, shows the form, types
 * into Text1[1], presses a button and reads the answer from SCELTA, DESTINAZIONE and TUTTI. After
 * show the test keeps control and acts directly; exec blocks, so there the actions are queued
 * beforehand with quandoAperta. Warnings go to ScriptedDomande, or appear as a real QMessageBox
 * when QtDomande is installed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "fsostituisci.h"
#include "qtdomande.h"
#include "testsupport.h"

using qz::FSOSTITUISCI;

namespace {

// Retries through zero-delay timers until a visible modal window is active, then hands it to the
// action. An action may call this again to wait for the next window.
void quandoAperta(std::function<void(QWidget*)> azione)
{
    QTimer::singleShot(0, qApp, [azione] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            quandoAperta(azione);
            return;
        }
        azione(w);
    });
}

enum Tasto { Confermi, Annulla, Chiudi };

} // namespace

TEST(Sostituisci, AnswersThroughItsVariables)
{
    const QString nonNumero = QString::fromUtf8("Non è un numero!");
    // With FLGNUMERO set the text must be a number; a decimal comma and outer blanks are allowed,
    // and the text is handed back as typed. A refusal leaves the variables alone and the form
    // open, Annulla empties DESTINAZIONE, and closing the window changes nothing. The tick is
    // taken over by Confermi: in the Annulla row TUTTI stays 0 although the box was clicked.
    const struct {
        bool numero;
        int tuttiIniziale;
        const char* digitato;   // replaces the proposed text; nullptr keeps it
        bool spunta;            // click "PER TUTTI "
        QList<Tasto> tasti;
        int scelta;
        const char* destinazione;
        int tutti;
        bool aperto;
        int avvisi;
    } casi[] = {
        {true, 0, "2,75", false, {Confermi}, 1, "2,75", 0, false, 0},
        {true, 0, "  12 ", false, {Confermi}, 1, "  12 ", 0, false, 0},
        {true, 0, "abc", false, {Confermi}, 0, "1,5", 0, true, 1},
        {true, 0, "abc", false, {Confermi, Annulla}, 0, "", 0, false, 1},
        {true, 0, "", false, {Confermi}, 0, "1,5", 0, true, 1},
        {false, 0, "", false, {Confermi}, 1, "", 0, false, 0},
        {false, 0, "qualsiasi testo", true, {Confermi}, 1, "qualsiasi testo", 1, false, 0},
        {false, 0, nullptr, true, {Annulla}, 0, "", 0, false, 0},
        {false, 1, nullptr, false, {Confermi}, 1, "1,5", 1, false, 0},   // TUTTI sets the box
        {false, 1, nullptr, true, {Confermi}, 1, "1,5", 0, false, 0},
        {false, 1, "nuovo", false, {Chiudi}, 0, "1,5", 1, false, 0},     // closed: all kept
    };
    for (const auto& c : casi) {
        qztest::ScriptedDomande domande;
        FSOSTITUISCI f;
        f.ORIGINE = "1,5";
        f.DESTINAZIONE = "1,5";
        f.SCELTA = 0;
        f.TUTTI = static_cast<int16_t>(c.tuttiIniziale);
        f.FLGNUMERO = c.numero;
        f.show();
        EXPECT_EQ(f.windowTitle(), "SOSTITUISCI");
        EXPECT_EQ(f.Text1[0]->text(), "1,5");
        EXPECT_EQ(f.Text1[1]->text(), "1,5");
        EXPECT_EQ(f.Check1->isChecked(), c.tuttiIniziale != 0);
        if (c.digitato) {
            // The proposed text is removed with a key press of its own, because keyClicks with an
            // empty string sends nothing and would leave 1,5 in place.
            f.Text1[1]->selectAll();
            QTest::keyClick(f.Text1[1], Qt::Key_Delete);
            QTest::keyClicks(f.Text1[1], QString::fromUtf8(c.digitato));
        }
        // The click lands 5 pixels from the left, on the box itself, as a wide check box may not
        // react in its empty area.
        if (c.spunta)
            QTest::mouseClick(f.Check1, Qt::LeftButton, {}, QPoint(5, f.Check1->height() / 2));
        for (Tasto t : c.tasti) {
            if (t == Chiudi)
                f.close();
            else
                QTest::mouseClick(f.Command1[t == Confermi ? 0 : 1], Qt::LeftButton);
        }
        // A std::string cannot be made from nullptr, so the rows that keep the proposal get a
        // label of their own.
        const std::string cosa = c.digitato ? c.digitato : "(proposed)";
        EXPECT_EQ(f.SCELTA, c.scelta) << cosa;
        EXPECT_EQ(f.DESTINAZIONE, QString::fromUtf8(c.destinazione)) << cosa;
        EXPECT_EQ(f.TUTTI, c.tutti) << cosa;
        EXPECT_EQ(f.isVisible(), c.aperto) << cosa;
        EXPECT_EQ(domande.asked.count(nonNumero), c.avvisi) << cosa;
        EXPECT_EQ(f.ORIGINE, "1,5");
        if (c.aperto) {
            EXPECT_EQ(f.Text1[1]->text(), QString::fromUtf8(c.digitato)); // the typed text stays
        }
    }
}

TEST(Sostituisci, AReplacementLongerThanItsColumnIsRefusedAndCanBeCorrected)
{
    // Five letters fit a LUNGHEZZA of 5 and six do not; 0 sets no limit, so all 26 letters pass.
    const struct {
        int lunghezza;
        const char* digitato;
        bool rifiutato;
    } casi[] = {{5, "ABCDEF", true}, {5, "ABCDE", false}, {0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false}};
    for (const auto& c : casi) {
        qztest::ScriptedDomande domande;
        FSOSTITUISCI f;
        f.ORIGINE = "ABC";
        f.DESTINAZIONE = "ABC";
        f.LUNGHEZZA = c.lunghezza;
        f.show();
        f.Text1[1]->selectAll();
        QTest::keyClicks(f.Text1[1], c.digitato);
        QTest::mouseClick(f.Command1[0], Qt::LeftButton);
        EXPECT_EQ(f.isVisible(), c.rifiutato) << c.digitato;
        EXPECT_EQ(f.SCELTA, c.rifiutato ? 0 : 1) << c.digitato;
        EXPECT_EQ(f.DESTINAZIONE, c.rifiutato ? QString("ABC") : QString(c.digitato)) << c.digitato;
        EXPECT_EQ(domande.asked, c.rifiutato ? QStringList{"Testo troppo lungo!\r\nAl massimo 5 caratteri."}
                                             : QStringList{})
            << c.digitato;
        if (c.rifiutato) {
            // Corrected in place, then taken.
            QTest::keyClick(f.Text1[1], Qt::Key_Backspace);
            // The refused ABCDEF was still in the box with the cursor at its end, so the one
            // Backspace leaves ABCDE, which fits.
            QTest::mouseClick(f.Command1[0], Qt::LeftButton);
            EXPECT_EQ(f.SCELTA, 1);
            EXPECT_EQ(f.DESTINAZIONE, "ABCDE");
        }
    }
}

TEST(Sostituisci, TheOriginalValueCannotBeEdited)
{
    qztest::ScriptedDomande domande;
    FSOSTITUISCI f;
    f.ORIGINE = "SALAME";
    f.DESTINAZIONE = "SALAME";
    f.show();
    EXPECT_TRUE(f.Text1[0]->isReadOnly());
    QTest::keyClicks(f.Text1[0], "XYZ");
    EXPECT_EQ(f.Text1[0]->text(), "SALAME");
    // End clears a selection and moves the cursor behind SALAME, so the keys are appended instead
    // of replacing the text.
    QTest::keyClick(f.Text1[1], Qt::Key_End);
    QTest::keyClicks(f.Text1[1], " NOSTRANO");
    QTest::mouseClick(f.Command1[0], Qt::LeftButton);
    EXPECT_EQ(f.SCELTA, 1);
    EXPECT_EQ(f.DESTINAZIONE, "SALAME NOSTRANO");
    EXPECT_EQ(f.ORIGINE, "SALAME");
}

TEST(Sostituisci, ModalShowingAndItsWarning)
{
    qz::QtDomande risposte;
    qz::setDomande(&risposte);
    FSOSTITUISCI f;
    f.ORIGINE = "3";
    f.DESTINAZIONE = "3";
    f.FLGNUMERO = true;
    QString titolo, testo;
    QMessageBox::Icon icona = QMessageBox::NoIcon;
    // Queued before exec, which returns only once the form is closed. The inner call likewise has
    // to come before the click on Confermi, as that click brings up the warning box.
    quandoAperta([&](QWidget* w) {
        ASSERT_EQ(w, &f);
        QTest::keyClick(f.Text1[1], Qt::Key_End);
        QTest::keyClicks(f.Text1[1], "x");
        quandoAperta([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            ASSERT_NE(box, nullptr);
            titolo = box->windowTitle();
            testo = box->text();
            icona = box->icon();
            box->button(QMessageBox::Ok)->click();
            // Back in the dialog: mend the text and confirm.
            QTest::keyClick(f.Text1[1], Qt::Key_Backspace);
            // 3x was refused; without the x the box holds 3, and these keys make it 3,5.
            QTest::keyClicks(f.Text1[1], ",5");
            QTest::mouseClick(f.Command1[0], Qt::LeftButton);
        });
        QTest::mouseClick(f.Command1[0], Qt::LeftButton);
    });
    f.exec();
    EXPECT_EQ(titolo, "AVVISO");
    EXPECT_EQ(testo, QString::fromUtf8("Non è un numero!"));
    EXPECT_EQ(icona, QMessageBox::Warning);
    EXPECT_EQ(f.SCELTA, 1);
    EXPECT_EQ(f.DESTINAZIONE, "3,5");
    // The installed answers object is local, so it is taken out before it is destroyed.
    qz::setDomande(nullptr);
}

TEST(Sostituisci, CentredOnTheScreenWithOrWithoutOwner)
{
    QWidget proprietario;
    // The owner sits in a corner with its centre near (64, 49), so on an ordinary screen a form
    // centred on the owner would miss by far more than the 4 pixels allowed.
    proprietario.setGeometry(5, 5, 120, 90);
    proprietario.show();
    const QPoint centro = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (QWidget* owner : {static_cast<QWidget*>(nullptr), &proprietario}) {
        FSOSTITUISCI f(owner);
        f.show();
        EXPECT_LE((f.geometry().center() - centro).manhattanLength(), 4) << (owner != nullptr);
    }
}
