/*
 * Opens message boxes for real, answers them from inside their own modal loop and checks the
 * number that comes back; layout is checked separately, on boxes that are prepared but not shown.
 * A call that opens a box blocks, so a test first queues its answer with quandoAperta, then makes
 * the call, then compares what the answer recorded in local variables. The layout tests call
 * prepara, limiteRiga or disponi directly, with 15 twips to the pixel. The final test goes through
 * an installed QtDomande, where chiedi opens a frmMsgBox and MsgBox opens a QMessageBox.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>

#include "frmmsgbox.h"
#include "qtdomande.h"

using qz::frmMsgBox;

namespace {

// Runs azione on the modal window once it is up.
void quandoAperta(std::function<void(QWidget*)> azione)
{
    // The zero timer fires once an event loop runs, which here is the loop of the modal box
    // itself. So this must be called before the blocking call, and azione may capture the caller's
    // locals by reference, because the caller is still waiting inside that call.
    QTimer::singleShot(0, qApp, [azione] {
        QWidget* w = QApplication::activeModalWidget();
        // The loop may turn before the window is active and visible, so the same action is queued
        // again for a later turn. Once it has been called, nothing more is queued.
        if (!w || !w->isVisible()) {
            quandoAperta(azione);
            return;
        }
        azione(w);
    });
}

enum class Azione { Invio, Clic1, Clic2, Clic3, Chiudi, Esc };

// Performs one user action on an open box. The fatal assertions leave the function at once on
// failure, which GoogleTest allows only where the return type is void.
void esegui(QWidget* w, Azione a)
{
    auto* box = qobject_cast<frmMsgBox*>(w);
    ASSERT_NE(box, nullptr);
    switch (a) {
    case Azione::Invio: {
        // Return goes to the widget holding the focus, not to the box, so the result depends on
        // where the box put the focus on opening. Escape, below, goes to the box itself.
        QWidget* f = box->focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, Qt::Key_Return);
        break;
    }
    // btnAction is indexed from 0 while the boxes return positions from 1: Clic1 presses index 0
    // and MsgCstm then returns 1.
    case Azione::Clic1: QTest::mouseClick(box->btnAction()[0], Qt::LeftButton); break;
    case Azione::Clic2: QTest::mouseClick(box->btnAction()[1], Qt::LeftButton); break;
    case Azione::Clic3: QTest::mouseClick(box->btnAction()[2], Qt::LeftButton); break;
    case Azione::Chiudi: box->close(); break;
    case Azione::Esc: QTest::keyClick(box, Qt::Key_Escape); break;
    }
}

} // namespace

// Checks result, focus and default button together. A requested default outside the captions is
// pulled to the nearest valid one: with three captions 7 becomes 3, while 0 and -1 become 1.
// Closing the box or pressing Escape gives 0, which is no button's position, even though a default
// is set.
TEST(MsgBox, MsgCstmReturnsThePressedButton)
{
    const QStringList siAnnulla{"SI", "ANNULLA"};
    const QStringList tre{"Tutti", "Solo Variati", "Annulla"};
    struct Caso {
        QStringList captions;
        int predefinito;
        Azione azione;
        int atteso;
        int focoAtteso; // 1-based button that has the focus on opening
    } casi[] = {
        {siAnnulla, 2, Azione::Invio, 2, 2},
        {siAnnulla, 2, Azione::Clic1, 1, 2},
        {siAnnulla, 2, Azione::Chiudi, 0, 2},
        {siAnnulla, 2, Azione::Esc, 0, 2},
        {tre, 7, Azione::Invio, 3, 3},
        {tre, 0, Azione::Invio, 1, 1},
        {tre, -1, Azione::Invio, 1, 1},
        {tre, 1, Azione::Clic2, 2, 1},
        {tre, 2, Azione::Clic3, 3, 2},
    };
    for (const Caso& c : casi) {
        // Still -1 afterwards if the action did not run; 0 would mean that it ran but the focus
        // was on none of the buttons, because indexOf gives -1 there.
        int foco = -1;
        bool predefinito = false;
        quandoAperta([&](QWidget* w) {
            auto* box = qobject_cast<frmMsgBox*>(w);
            ASSERT_NE(box, nullptr);
            foco = int(box->btnAction().indexOf(qobject_cast<QPushButton*>(box->focusWidget()))) + 1;
            predefinito = box->btnAction()[c.focoAtteso - 1]->isDefault();
            // Comes last because it answers the box; focus and default have to be read while the
            // box is still open.
            esegui(w, c.azione);
        });
        const int r = frmMsgBox::MsgCstm(
            "Questa operazione puo' comportare perdita di dati! Procedo?", "QZ", 3, c.predefinito,
            false, c.captions);
        EXPECT_EQ(r, c.atteso) << c.captions.join('|').toStdString() << " default " << c.predefinito;
        // The static value must agree with the returned one, also when that is 0 after a close, so
        // an answer left over from the preceding case would show up here.
        EXPECT_EQ(frmMsgBox::g_lBtnClicked(), c.atteso);
        EXPECT_EQ(foco, c.focoAtteso);
        EXPECT_TRUE(predefinito);
    }
}

// Passes the captions as loose arguments instead of a list: a literal, a QString and an int, which
// appears on its button as the text 3.
TEST(MsgBox, MsgCstmTakesCaptionsOfAnyKind)
{
    QStringList visti;
    quandoAperta([&](QWidget* w) {
        auto* box = qobject_cast<frmMsgBox*>(w);
        ASSERT_NE(box, nullptr);
        for (QPushButton* b : box->btnAction())
            visti << b->text();
        QTest::mouseClick(box->btnAction()[2], Qt::LeftButton);
    });
    // Set beforehand so that the check after the call proves that MsgCstm clears the flag;
    // starting from false it would prove nothing.
    frmMsgBox::setG_bDontAsk(true);
    const int r = frmMsgBox::MsgCstm("Trasmetto PLU...", "QZ", 4, 1, false, "Tutti",
                                     QString("Solo Variati"), 3);
    EXPECT_EQ(r, 3);
    EXPECT_FALSE(frmMsgBox::g_bDontAsk());
    EXPECT_EQ(visti, QStringList({"Tutti", "Solo Variati", "3"}));
}

// A set number from 0 to 5 picks the captions, and one outside that range, such as 9 or -1, falls
// back to a lone Ok. Msg is then run with set 2 and returns the position of the pressed button, so
// Retry gives 2.
TEST(MsgBox, MsgShowsTheStandardSets)
{
    const struct {
        int buttons;
        QStringList captions;
    } casi[] = {
        {0, {"Ok"}},
        {9, {"Ok"}},
        {-1, {"Ok"}},
        {1, {"Ok", "Cancel"}},
        {2, {"Abort", "Retry", "Ignore"}},
        {3, {"Yes", "No", "Cancel"}},
        {4, {"Yes", "No"}},
        {5, {"Retry", "Cancel"}},
    };
    for (const auto& c : casi)
        EXPECT_EQ(frmMsgBox::didascalie(c.buttons), c.captions) << c.buttons;

    for (int premuto = 1; premuto <= 3; ++premuto) {
        // New in each round, since the action appends to it: a list kept from the round before
        // would hold six captions and fail the comparison.
        QStringList visti;
        quandoAperta([&](QWidget* w) {
            auto* box = qobject_cast<frmMsgBox*>(w);
            ASSERT_NE(box, nullptr);
            for (QPushButton* b : box->btnAction())
                visti << b->text();
            QTest::mouseClick(box->btnAction()[premuto - 1], Qt::LeftButton);
        });
        EXPECT_EQ(frmMsgBox::Msg("Errore di lettura", 2, "QZ", 3), premuto);
        EXPECT_EQ(visti, QStringList({"Abort", "Retry", "Ignore"}));
    }
}

// prepara alone fixes texts and geometry, so nothing is shown or answered here. Icon 0 leaves the
// message at 180 twips (12 pixels); the other numbers tried move it to 780 (52 pixels), even 7 and
// -2, for which icona() and suono() both report 0.
TEST(MsgBox, IconPlacesTheMessageAndTheButtons)
{
    const struct {
        int icona;
        int leftTwips;
        int iconaDisegnata;
        int suono;
    } casi[] = {
        {0, 180, 0, 0}, {1, 780, 1, 0x31}, {2, 780, 2, 0x41},
        {3, 780, 3, 0x11}, {4, 780, 4, 0}, {7, 780, 0, 0}, {-2, 780, 0, 0},
    };
    for (const auto& c : casi) {
        frmMsgBox box;
        box.prepara("Salvo prima di inviare?", "QZ", c.icona, 1, {"SI", "NO"});
        EXPECT_EQ(box.lblMsg()->x(), c.leftTwips / 15) << c.icona;
        EXPECT_EQ(box.lblMsg()->y(), 16);
        EXPECT_EQ(box.lblMsg()->text(), "Salvo prima di inviare?");
        EXPECT_EQ(box.icona(), c.iconaDisegnata) << c.icona;
        EXPECT_EQ(box.suono(), c.suono) << c.icona;
        const int topPx = box.btnAction()[0]->y();
        // 16 pixels above the message and 16 below it: a label 20 pixels high puts the buttons at
        // 52. With a nonzero icon number they start no higher than 60, however short the text.
        const int atteso = 2 * 16 + box.lblMsg()->height();
        if (c.icona != 0)
            EXPECT_GE(topPx, 60) << c.icona;
        else
            EXPECT_EQ(topPx, atteso);
    }
}

TEST(MsgBox, EmptyTitleShowsTheApplicationsTitle)
{
    const struct {
        QString titolo;
        QString atteso;
    } casi[] = {
        {"", QGuiApplication::applicationDisplayName()},
        {"QZ", "QZ"},
        {"AVVISO", "AVVISO"},
    };
    for (const auto& c : casi) {
        frmMsgBox box;
        box.prepara("Testo", c.titolo, 0, 1, {"Ok"});
        EXPECT_EQ(box.windowTitle(), c.atteso);
    }
    // Guards the first case, which would prove nothing if the application had no display name to
    // fall back on.
    EXPECT_FALSE(QGuiApplication::applicationDisplayName().isEmpty());
}

// The limit is the first of S/4 and S/2 that is strictly greater than W, otherwise three quarters
// of S, even if that is below W. For 15360 and 7905 the quarter (3840) and the half (7680) are
// both too small, so the limit is 11520.
TEST(MsgBox, RowLimitFollowsScreenAndWindow)
{
    const struct {
        int S, W, L;
    } casi[] = {
        {15360, 7905, 11520}, // 1024 pixels
        {40000, 7905, 10000}, // a quarter is enough
        {20000, 7905, 10000}, // a half
        {10000, 7905, 7500},  // three quarters
        {31620, 7905, 15810}, // S/4 exactly W is not greater: a half
    };
    for (const auto& c : casi)
        EXPECT_EQ(frmMsgBox::limiteRiga(c.S, c.W), c.L) << c.S << " " << c.W;
}

// Checks disponi against exact twips. Buttons stand 120 apart and rows 645 apart, that is 525 of
// height plus 120. A window that has to grow is as wide as its widest row plus 690: three buttons
// of 3000 with two gaps make 9240, hence 9930. Buttons of 2000 and 3000 take 5120 together, so the
// first starts at (7905 - 5120) / 2 - 30 = 1362.5, cut to 1362.
TEST(MsgBox, ButtonsWrapIntoCentredRowsInsideTheWindow)
{
    struct Caso {
        QList<int> larghezze;
        int minima;
        QList<QRect> attesi;
        int larghezza;
        int altezza;
    } casi[] = {
        // One button, centred: (7905 - 2000) / 2 - 30 = 2922.5 -> 2922.
        {{2000}, 0, {QRect(2922, 900, 2000, 525)}, 7905, 1665},
        // Two buttons in one row.
        {{2000, 3000}, 0, {QRect(1362, 900, 2000, 525), QRect(3482, 900, 3000, 525)}, 7905, 1665},
        // Six of 3000: three to a row (the fourth would reach 12825 > 11520).
        {{3000, 3000, 3000, 3000, 3000, 3000},
         0,
         {QRect(315, 900, 3000, 525), QRect(3435, 900, 3000, 525), QRect(6555, 900, 3000, 525),
          QRect(315, 1545, 3000, 525), QRect(3435, 1545, 3000, 525), QRect(6555, 1545, 3000, 525)},
         9930,
         2310},
        // A wide button opens its own row and keeps it.
        {{1000, 20000}, 0, {QRect(9815, 900, 1000, 525), QRect(315, 1545, 20000, 525)}, 20690, 2310},
        // The window is never narrower than asked.
        {{2000}, 9000, {QRect(3470, 900, 2000, 525)}, 9000, 1665},
    };
    for (const Caso& c : casi) {
        // 900 is the top of the first row; 15360 and 7905 are the screen and window widths that
        // give the row limit of 11520.
        const auto d = frmMsgBox::disponi(c.larghezze, 900, 15360, 7905, c.minima);
        EXPECT_EQ(d.pulsanti, c.attesi) << c.larghezze.size();
        EXPECT_EQ(d.larghezza, c.larghezza);
        EXPECT_EQ(d.altezza, c.altezza);
        // Bounds that hold for all the table's cases, whatever their exact numbers. Left plus
        // width is spelled out because QRect::right() is one less than that sum, and bottom()
        // likewise.
        for (const QRect& r : d.pulsanti) {
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.left() + r.width(), d.larghezza - frmMsgBox::Bordo);
            EXPECT_LE(r.top() + r.height(), d.altezza);
        }
    }
}

// Text widths vary with the font, so this test compares positions with each other instead of
// expecting fixed coordinates.
TEST(MsgBox, SixLongCaptionsOnA1024Screen)
{
    const QStringList captions{"Trasmetti tutti i PLU", "Trasmetti solo i PLU variati",
                               "Trasmetti le ricette", "Trasmetti le schede nutrizionali",
                               "Trasmetti la tracciabilita'", "Annulla la trasmissione"};
    frmMsgBox box;
    box.prepara("Che cosa trasmetto?", "QZ", 4, 1, captions, 15360);
    const auto& b = box.btnAction();
    ASSERT_EQ(b.size(), 6);
    // Groups the buttons by their top edge. QMap keeps its keys sorted, so the rows come out from
    // top to bottom; the caption check at the end relies on that order.
    QMap<int, QList<QPushButton*>> righe;
    for (QPushButton* p : b)
        righe[p->y()].append(p);
    EXPECT_GE(righe.size(), 2);
    EXPECT_GE(box.width(), (frmMsgBox::LarghezzaProgetto - frmMsgBox::Bordo) / 15);
    for (const auto& riga : righe) {
        // Both margins are whole pixels derived from twips, so their difference may reach 2, and
        // the lower bound is 20 although 315 / 15 is 21.
        const int sinistra = riga.first()->x();
        const int destra = box.width() - (riga.last()->x() + riga.last()->width());
        EXPECT_LE(std::abs(sinistra - destra), 2); // centred
        EXPECT_GE(sinistra, 20);                   // 345 twips less the border's 30, at least
    }
    for (QPushButton* p : b)
        EXPECT_TRUE(box.rect().contains(p->geometry())) << p->text().toStdString();
    // Caption order is kept row by row.
    int i = 0;
    for (const auto& riga : righe)
        for (QPushButton* p : riga)
            EXPECT_EQ(p->text(), captions[i++]);
}

// The first text contains no blank, so breaking at words cannot shorten it, yet the whole label
// must lie inside the box.
TEST(MsgBox, ALongMessageIsNotCutOff)
{
    frmMsgBox box;
    const QString lungo(120, QLatin1Char('M'));
    box.prepara(lungo, "QZ", 2, 1, {"Ok"});
    EXPECT_TRUE(box.rect().contains(box.lblMsg()->geometry()));
    // Several lines push the buttons down and the window grows with them.
    frmMsgBox righe;
    righe.prepara("uno\ndue\ntre\nquattro\ncinque\nsei", "QZ", 0, 1, {"Ok"});
    EXPECT_GT(righe.btnAction()[0]->y(), righe.lblMsg()->y() + righe.lblMsg()->height());
    EXPECT_TRUE(righe.rect().contains(righe.btnAction()[0]->geometry()));
}

// risposte is a local object installed by address, so the last line has to uninstall it before it
// goes out of scope. The two routes answer differently: chiedi returns the position of the pressed
// button, MsgBox its vb code.
TEST(MsgBox, ProductionAnswererShowsTheBoxes)
{
    qz::QtDomande risposte;
    qz::setDomande(&risposte);

    QStringList visti;
    quandoAperta([&](QWidget* w) {
        auto* box = qobject_cast<frmMsgBox*>(w);
        ASSERT_NE(box, nullptr);
        for (QPushButton* b : box->btnAction())
            visti << b->text();
        QTest::mouseClick(box->btnAction()[1], Qt::LeftButton);
    });
    EXPECT_EQ(qz::domande().chiedi("Trasmetto PLU...", "QZ", 4, 1, {"Tutti", "Solo Variati", "Annulla"}), 2);
    EXPECT_EQ(visti, QStringList({"Tutti", "Solo Variati", "Annulla"}));

    using B = QMessageBox::StandardButton;
    // Button code 42 matches no known set and shows Ok alone. Escape on the Yes, No, Cancel box
    // counts as Cancel.
    const struct {
        int pulsanti;
        int icona;
        B premi; // NoButton: Escape
        int atteso;
        QMessageBox::Icon iconaAttesa;
        // A set, because QMessageBox arranges its buttons according to the platform style, so
        // their order cannot be compared.
        QSet<B> attesi;
    } casi[] = {
        {qz::vbOKOnly, 2, B::Ok, qz::vbOK, QMessageBox::Information, {B::Ok}},
        {qz::vbOKCancel, 1, B::Cancel, qz::vbCancel, QMessageBox::Warning, {B::Ok, B::Cancel}},
        {qz::vbAbortRetryIgnore, 3, B::Ignore, qz::vbIgnore, QMessageBox::Critical,
         {B::Abort, B::Retry, B::Ignore}},
        {qz::vbYesNoCancel, 4, B::Yes, qz::vbYes, QMessageBox::Question, {B::Yes, B::No, B::Cancel}},
        {qz::vbYesNoCancel, 0, B::NoButton, qz::vbCancel, QMessageBox::NoIcon, {B::Yes, B::No, B::Cancel}},
        {qz::vbYesNo, 4, B::No, qz::vbNo, QMessageBox::Question, {B::Yes, B::No}},
        {qz::vbRetryCancel, 3, B::Retry, qz::vbRetry, QMessageBox::Critical, {B::Retry, B::Cancel}},
        {42, 0, B::Ok, qz::vbOK, QMessageBox::NoIcon, {B::Ok}},
    };
    for (const auto& c : casi) {
        QString titolo, testo;
        QMessageBox::Icon icona = QMessageBox::NoIcon;
        QSet<B> visti2;
        quandoAperta([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            titolo = box->windowTitle();
            testo = box->text();
            icona = box->icon();
            for (QAbstractButton* b : box->buttons())
                visti2.insert(box->standardButton(b));
            if (c.premi == B::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.premi)->click();
        });
        EXPECT_EQ(qz::MsgBox("Seconda conferma!", c.pulsanti, "AVVISO", c.icona), c.atteso) << c.pulsanti;
        EXPECT_EQ(titolo, "AVVISO");
        EXPECT_EQ(testo, "Seconda conferma!");
        EXPECT_EQ(icona, c.iconaAttesa);
        EXPECT_EQ(visti2, c.attesi);
    }

    // Enter presses the first button, unless the caller names another: a
    // question whose "Yes" starts something grave can leave Enter harmless.
    const struct {
        // The default button is combined with the button set by a bitwise or. Naming the third
        // button on a box that has only Ok still lets Enter press Ok.
        int pulsanti;
        int atteso;
    } invio[] = {
        {qz::vbYesNoCancel, qz::vbYes},
        {qz::vbYesNoCancel | qz::vbDefaultButton2, qz::vbNo},
        {qz::vbYesNoCancel | qz::vbDefaultButton3, qz::vbCancel},
        {qz::vbYesNo | qz::vbDefaultButton2, qz::vbNo},
        {qz::vbOKOnly | qz::vbDefaultButton3, qz::vbOK},
    };
    for (const auto& c : invio) {
        // Return is sent to the box, not to a button, so it is QDialog that hands it to the
        // default button.
        quandoAperta([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
        EXPECT_EQ(qz::MsgBox("Procedo?", c.pulsanti, "QZ", 4), c.atteso) << c.pulsanti;
    }
    qz::setDomande(nullptr);
}
