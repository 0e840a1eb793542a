/*
 * Works a numeric keypad window through simulated clicks and key presses and compares its display
 * and its results. A test fills the window's public fields, shows it, plays a string of tokens
 * with suona, then reads SCELTA and Valore, which carry the outcome. With a ScriptedDomande in
 * place a refusal is merely recorded in its asked list. Two tests install a QtDomande instead, so
 * real modal windows open and have to be answered through quandoAperta.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "f_panello.h"
#include "qtdomande.h"
#include "state.h"
#include "testsupport.h"

using qz::F_PANELLO;

namespace {

void quandoAperta(std::function<void(QWidget*)> azione)
{
    // Queued before the blocking call and run by the loop inside it. An attempt that finds no
    // visible modal window queues itself again, so the caller need not know how long the window
    // takes to appear.
    QTimer::singleShot(0, qApp, [azione] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            quandoAperta(azione);
            return;
        }
        azione(w);
    });
}

// Tokens separated by blanks: "0".."9" and "C" click the keys with the
// mouse; "k" and a character types it into the display box; "BS", "DEL",
// "ENTER" press those keys in the box; "OK" and "NO" click CONFERMA and
// ANNULLA.
void suona(F_PANELLO& p, const QString& sequenza)
{
    // Empty parts are skipped, so an empty sequence leaves the window as it opened. An unknown
    // token fails and leaves the function, so a slip in a table cannot pass for missing input.
    for (const QString& t : sequenza.split(' ', Qt::SkipEmptyParts)) {
        // A digit is also the index of its key in N; C follows at index 10.
        if (t.size() == 1 && t[0].isDigit())
            QTest::mouseClick(p.N[t.toInt()], Qt::LeftButton);
        else if (t == "C")
            QTest::mouseClick(p.N[10], Qt::LeftButton);
        else if (t.startsWith('k'))
            QTest::keyClicks(p.Txt, t.mid(1));
        else if (t == "BS")
            QTest::keyClick(p.Txt, Qt::Key_Backspace);
        else if (t == "DEL")
            QTest::keyClick(p.Txt, Qt::Key_Delete);
        else if (t == "ENTER")
            QTest::keyClick(p.Txt, Qt::Key_Return);
        else if (t == "OK")
            QTest::mouseClick(p.Cmd[0], Qt::LeftButton);
        else if (t == "NO")
            QTest::mouseClick(p.Cmd[1], Qt::LeftButton);
        else
            FAIL() << "unknown token " << t.toStdString();
    }
}

// Starting state of one case. The defaults describe a whole number starting at 0, shown in clear
// and without a limit, so a table row names only what differs, as in {15} or {0, 2}.
struct Impostazione {
    double valore = 0;
    int decimali = 0;
    bool password = false;
    bool checkMax = false;
    // Counts only when checkMax is set: a limit of 10 without the flag lets 99 through.
    double maxValore = 0;
};

// The tests call this before show(), because the opening display already reflects these fields:
// 12.5 with two decimals opens as 12,50.
void imposta(F_PANELLO& p, const Impostazione& i)
{
    p.Testo = "NUOVO CONDICE PLU";
    p.Valore = i.valore;
    p.CifreDecimali = static_cast<int16_t>(i.decimali);
    p.FlgInseriscePassword = i.password;
    p.FlgCheckMax = i.checkMax;
    p.MaxValore = i.maxValore;
}

} // namespace

// Digits are appended at the right while the comma keeps its distance from the end. With two
// decimals 12.5 opens as 12,50, or 1250 hundredths; typing 3 makes that 12503, shown as 125,03.
// The row of twenty digits exceeds what a double holds exactly, so a display rebuilt from one
// would risk changing the last digits.
TEST(Panello, KeySequencesAndDisplayedTexts)
{
    // Shared by the whole table, so the single check after the loop shows that editing alone
    // raised no question in any case.
    qztest::ScriptedDomande domande;
    const struct {
        Impostazione imp;
        const char* sequenza;
        const char* mostrato;
    } casi[] = {
        {{15}, "", "15"},
        {{15}, "7", "157"},            // typing continues the starting value
        {{15}, "C", "0"},
        {{15}, "C 7", "7"},
        {{0}, "0 5", "5"},             // leading zeros are not shown
        {{0}, "k1 k2", "12"},
        {{0}, "k1 ka", "1"},           // a letter changes nothing
        {{0}, "k1 k- k, k.", "1"},
        {{0}, "k4 k2 BS", "0"},        // Backspace clears the whole entry
        {{0}, "k4 k2 DEL k7", "7"},
        {{0, 0, true}, "", ""},        // password: nothing shown for 0
        {{0, 0, true}, "0 0 7", "*"},  // the formatted number is 7
        {{0, 0, true}, "1 8", "**"},
        {{0, 0, true}, "1 8 kx", "**"},
        {{0, 0, true}, "1 8 C", ""},
        {{0, 2}, "", "0,00"},
        {{0, 2}, "1 2 3 4", "12,34"},
        {{12.5, 2}, "", "12,50"},
        {{12.5, 2}, "3", "125,03"},
        {{12.5, 2}, "C", "0,00"},
        {{12.5, 2}, "C 7", "0,07"},
        {{1.5, 3}, "", "1,500"},       // any number of decimals
        {{1.5, 3}, "9", "15,009"},
        {{0, 0}, "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0", "12345678901234567890"},
    };
    for (const auto& c : casi) {
        F_PANELLO p;
        imposta(p, c.imp);
        p.show();
        suona(p, c.sequenza);
        EXPECT_EQ(p.Txt->text(), QString(c.mostrato))
            << c.imp.valore << "/" << c.imp.decimali << "/" << c.imp.password << " [" << c.sequenza << "]";
        // Editing keys neither close the window nor count as a choice.
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(p.SCELTA, 0);
    }
    EXPECT_TRUE(domande.asked.isEmpty());
}

// A value equal to the limit passes. A refused 2001 is nevertheless left in Valore, with SCELTA at
// 0. ANNULLA sets Valore to 0, while the close box leaves it as it stands: still 15 if nothing was
// confirmed, but 2001 after a refusal.
TEST(Panello, ConfirmCancelAndClose)
{
    const struct {
        Impostazione imp;
        const char* sequenza;
        bool chiudi;        // then the close box
        int scelta;
        double valore;
        // True where the sequence ends in a refusal and no close follows: the window stays up for
        // another try, as in the row that clears 2001 and confirms 5.
        bool aperto;
        int avvisi;         // "NON AMMESSO!" shown
        const char* mostrato;
    } casi[] = {
        {{0, 0, false, true, 2000}, "2 0 0 0 OK", false, 1, 2000, false, 0, "2000"},
        {{0, 0, false, true, 2000}, "2 0 0 1 OK", false, 0, 2001, true, 1, "2001"},
        {{0, 0, false, true, 2000}, "2 0 0 1 OK NO", false, 0, 0, false, 1, "2001"},
        {{0, 0, false, true, 2000}, "2 0 0 1 ENTER", false, 0, 2001, true, 1, "2001"},
        {{0, 0, false, true, 2000}, "2 0 0 1 ENTER C 5 ENTER", false, 1, 5, false, 1, "5"},
        {{0, 0, false, true, 2000}, "2 0 0 1 OK", true, 0, 2001, false, 1, "2001"},
        {{0, 0, false, true, 2000}, "0 OK", false, 1, 0, false, 0, "0"}, // 0 is accepted
        {{0, 0, false, false, 10}, "9 9 OK", false, 1, 99, false, 0, "99"}, // no check asked
        {{15}, "7", true, 0, 15, false, 0, "157"},
        {{15}, "7 NO", false, 0, 0, false, 0, "157"},
        {{0, 0, true}, "0 0 7 OK", false, 1, 7, false, 0, "*"},
        {{0, 2}, "1 2 3 4 OK", false, 1, 12.34, false, 0, "12,34"},
        {{0, 3}, "1 2 3 4 ENTER", false, 1, 1.234, false, 0, "1,234"},
    };
    for (const auto& c : casi) {
        // Created anew for each case so that its list starts empty, and ahead of the window that
        // may ask through it.
        qztest::ScriptedDomande domande;
        F_PANELLO p;
        imposta(p, c.imp);
        p.show();
        suona(p, c.sequenza);
        if (c.chiudi)
            p.close();
        const std::string cosa = std::string(c.sequenza) + (c.chiudi ? " +close" : "");
        EXPECT_EQ(p.SCELTA, c.scelta) << cosa;
        EXPECT_DOUBLE_EQ(p.Valore, c.valore) << cosa;
        EXPECT_EQ(p.isVisible(), c.aperto) << cosa;
        EXPECT_EQ(domande.asked.count("NON AMMESSO!"), c.avvisi) << cosa;
        // Together with the count above, this rules out questions with another text.
        EXPECT_EQ(domande.asked.size(), c.avvisi) << cosa;
        EXPECT_EQ(p.Txt->text(), QString(c.mostrato)) << cosa;
    }
}

TEST(Panello, RefusalIsAnErrorWarning)
{
    qz::QtDomande risposte;
    // Uninstalled again at the end, since risposte lives only as long as this test.
    qz::setDomande(&risposte);
    F_PANELLO p;
    imposta(p, {0, 0, false, true, 2000});
    p.show();
    suona(p, "2 0 0 1");
    QString titolo, testo;
    QMessageBox::Icon icona = QMessageBox::NoIcon;
    // Queued before CONFERMA is clicked, because that click does not return until the warning has
    // been answered.
    quandoAperta([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        titolo = box->windowTitle();
        testo = box->text();
        icona = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    suona(p, "OK");
    EXPECT_EQ(testo, "NON AMMESSO!");
    EXPECT_EQ(titolo, "AVVISO");
    EXPECT_EQ(icona, QMessageBox::Critical);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.Txt->text(), "2001");
    qz::setDomande(nullptr);
}

TEST(Panello, OpensWithCaptionColoursAndKeys)
{
    qz::IMPOSTA_COLORI();
    F_PANELLO p;
    p.Testo = "PASSWORD";
    p.show();
    EXPECT_EQ(p.Label1->text(), "PASSWORD");
    EXPECT_EQ(p.windowTitle(), " ");
    EXPECT_EQ(p.palette().color(QPalette::Window), QColor(170, 155, 160));
    EXPECT_EQ(p.Txt->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(p.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(p.size(), QSize(600, 467));
    // 7 8 9 / 4 5 6 / 1 2 3, "C" two rows high, "0" under it.
    const struct {
        int tasto;
        // Columns are 120 apart and rows 80, the key size of 116 by 76 plus a gap of 4. Key 3 thus
        // lies at 40 + 2 * 120 = 280 and 90 + 2 * 80 = 250, and C spans two rows with 76 + 4 + 76
        // = 156.
        QRect atteso;
    } tasti[] = {
        {7, QRect(40, 90, 116, 76)},   {8, QRect(160, 90, 116, 76)},  {9, QRect(280, 90, 116, 76)},
        {4, QRect(40, 170, 116, 76)},  {1, QRect(40, 250, 116, 76)},  {3, QRect(280, 250, 116, 76)},
        {10, QRect(400, 90, 116, 156)}, {0, QRect(400, 250, 116, 76)},
    };
    for (const auto& t : tasti)
        EXPECT_EQ(p.N[t.tasto]->geometry(), t.atteso) << t.tasto;
    EXPECT_EQ(p.N[10]->text(), "C");
    EXPECT_EQ(p.Cmd[0]->text(), "CONFERMA");
    EXPECT_EQ(p.Cmd[1]->text(), "ANNULLA");
    // The typed character never reaches the box.
    QTest::keyClicks(p.Txt, "x");
    EXPECT_EQ(p.Txt->text(), "0");
}

// The request carries values both ways: starting number and limit going in, choice and number
// coming back. Typing 4 2 after the starting 12 gives 1242, which is still within 2000.
TEST(Panello, ProductionAnswererShowsTheKeypad)
{
    qz::QtDomande risposte;
    qz::setDomande(&risposte);
    const struct {
        const char* sequenza;
        int scelta;
        double valore;
    } casi[] = {
        {"4 2 OK", 1, 1242},   // starts from 12
        {"C 4 2 OK", 1, 42},
        {"4 NO", 0, 0},
        {"4 2", 0, 12},        // closed: the caller's value stays
    };
    for (const auto& c : casi) {
        QString etichetta;
        quandoAperta([&](QWidget* w) {
            auto* p = qobject_cast<F_PANELLO*>(w);
            ASSERT_NE(p, nullptr);
            etichetta = p->Label1->text();
            suona(*p, c.sequenza);
            // CONFERMA and ANNULLA have already closed the window. The sequence without them needs
            // this close, or tastierino would not return.
            if (p->isVisible())
                p->close();
        });
        qz::KeypadRequest r;
        r.Testo = "NUOVA RICETTA";
        r.Valore = 12;
        r.MaxValore = 2000;
        r.FlgCheckMax = true;
        qz::domande().tastierino(r);
        EXPECT_EQ(r.SCELTA, c.scelta) << c.sequenza;
        EXPECT_DOUBLE_EQ(r.Valore, c.valore) << c.sequenza;
        EXPECT_EQ(etichetta, "NUOVA RICETTA");
    }
    qz::setDomande(nullptr);
}

TEST(Panello, TabLeavesTheDisplayAndTheEntryStays)
{
    qztest::ScriptedDomande domande;
    F_PANELLO p;
    imposta(p, {15});
    p.show();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // window is activated before the focus is checked.
    QApplication::setActiveWindow(&p);
    p.Txt->setFocus();
    suona(p, "k4");
    QTest::keyClick(p.Txt, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), p.Cmd[0]);
    EXPECT_EQ(p.Txt->text(), "154");
    // The box reacts only to a real change of focus: focus given back with
    // the window or after a menu leaves it as it was.
    const struct {
        Qt::FocusReason perche;
        bool cambio;
    } casi[] = {{Qt::ActiveWindowFocusReason, false}, {Qt::PopupFocusReason, false},
                {Qt::TabFocusReason, true}, {Qt::MouseFocusReason, true}, {Qt::OtherFocusReason, true}};
    for (const auto& c : casi) {
        // The selection serves as a probe: it is set by hand and must be gone after a real change
        // of focus, even with Tab, where a QLineEdit on its own would select the whole text.
        p.Txt->selectAll();
        ASSERT_TRUE(p.Txt->hasSelectedText());
        // Built by hand to choose the reason freely. sendEvent delivers it before returning, so
        // the effect can be checked at once.
        QFocusEvent e(QEvent::FocusIn, c.perche);
        QApplication::sendEvent(p.Txt, &e);
        EXPECT_EQ(p.Txt->hasSelectedText(), !c.cambio) << c.perche;
    }
    EXPECT_EQ(p.Txt->text(), "154");
    // Confirming from the button takes the entry as it stands.
    QTest::keyClick(p.Cmd[0], Qt::Key_Space);
    EXPECT_EQ(p.SCELTA, 1);
    // The starting 15 followed by the typed 4, untouched by Tab and by the focus events in
    // between.
    EXPECT_DOUBLE_EQ(p.Valore, 154);
}

// The owner is small and sits near the top left corner, its centre at about (65, 50), so a window
// centred on its owner instead of on the screen would miss by far more than the tolerance.
TEST(Panello, CentredOnTheScreenWithOrWithoutOwner)
{
    QWidget proprietario;
    proprietario.setGeometry(5, 5, 120, 90);
    proprietario.show();
    const QPoint centro = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (QWidget* owner : {static_cast<QWidget*>(nullptr), &proprietario}) {
        // Local to the round, so it is destroyed before its owner, which as a Qt parent would
        // otherwise try to delete a child that is not on the heap.
        F_PANELLO p(owner);
        p.show();
        // manhattanLength adds the horizontal and vertical offsets; 4 pixels in all leave room for
        // rounding.
        EXPECT_LE((p.geometry().center() - centro).manhattanLength(), 4) << (owner != nullptr);
    }
}
