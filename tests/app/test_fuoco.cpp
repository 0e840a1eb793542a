// The editors inside the main window: the yellow mark follows a real change
// of focus between a window's own controls, never the focus leaving the
// window and coming back.
#include "setup/test_fbil_comune.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "banchi.h"
#include "f_merceologici.h"
#include "f_operatori.h"
#include "f_ricette.h"
#include "f_schede.h"
#include "menuprincipale.h"
#include "plu.h"
#include "registra_banchi.h"
#include "registra_fbil.h"
#include "registra_plu.h"
#include "registra_plu2.h"
#include "sheets_api.h"
#include "startup.h"

using namespace fbiltest;

namespace {

const QColor Giallo(255, 255, 0);
const QColor Bianco(255, 255, 255);

// What the test registers, unregistered again at the end.
const qz::Finestra kRegistrate[] = {
    qz::Finestra::FBIL,         qz::Finestra::BANCHI,         qz::Finestra::F_OPERATORI,
    qz::Finestra::Plu,          qz::Finestra::F_MERCEOLIGICI, qz::Finestra::F_VELOCE,
    qz::Finestra::F_IMPORTAPLU, qz::Finestra::F_IMPORTAPLU_DANEA,
    qz::Finestra::F_RICETTE,    qz::Finestra::F_NUTRIZIONALI, qz::Finestra::F_TRACCIABILITA};

QColor sfondo(QWidget* w) { return w->palette().color(QPalette::Base); }
// The colour the box shows, for the windows that paint it with a style sheet.
QColor visto(QWidget* w)
{
    const QImage i = w->grab().toImage();
    return i.pixelColor(i.width() - 8, i.height() / 2);
}
// A code typed in a window's code box and confirmed with Enter: the window
// shows its other boxes.
void codice(QLineEdit* txt)
{
    QTest::keyClicks(txt, QStringLiteral("3"));
    QTest::keyClick(txt, Qt::Key_Return);
}
QMdiSubWindow* cornice(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
// A real click on a window's title bar, as a user activates it.
void clickTitolo(QWidget* w)
{
    QMdiSubWindow* s = cornice(w);
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() / 2, 5));
}

class Fuoco : public FbilProva {
protected:
    void SetUp() override
    {
        FbilProva::SetUp();
        qz::setFineProgramma([] {});
        qz::Operatore = qz::OperatoreT{1, "AMMINISTRATORE", QString(), 1};
        qz::REGISTRA_FBIL();
        qz::REGISTRA_BANCHI();
        qz::REGISTRA_PLU();
        qz::REGISTRA_PLU2();
        qz::REGISTRA_SCHEDE();
        qz::Setting.NUM_RICETTE = 500;
        m = new qz::MENUPRINCIPALE;
        m->show();
        QApplication::setActiveWindow(m);
    }
    void TearDown() override
    {
        qz::Setting.FLG_OBBLIGA_SAVE = false;
        delete m;
        for (qz::Finestra f : kRegistrate)
            qz::registraFinestra(f, nullptr);
        qz::setFineProgramma({});
    }
    qz::MENUPRINCIPALE* m = nullptr;
};

} // namespace

TEST_F(Fuoco, OnlyARealChangeOfFocusMovesTheMark)
{
    auto* bil = qobject_cast<qz::FBIL*>(m->mostraFinestra(qz::Finestra::FBIL));
    ASSERT_TRUE(bil);
    qztest::attendiFinche([bil] { return bil->pronta(); });
    conferma(*bil, 1);
    auto* ban = qobject_cast<qz::BANCHI*>(m->mostraFinestra(qz::Finestra::BANCHI));
    ASSERT_TRUE(ban);
    ban->BT(1)->click();   // page "Operatori"
    auto* op = qobject_cast<qz::F_OPERATORI*>(m->mostraFinestra(qz::Finestra::F_OPERATORI));
    ASSERT_TRUE(op);
    QTest::keyClick(op->TXT(0), Qt::Key_5);
    QTest::keyClick(op->TXT(0), Qt::Key_Return);
    ASSERT_TRUE(op->operatoreMostrato());
    auto* plu = qobject_cast<qz::Plu*>(m->mostraFinestra(qz::Finestra::Plu));
    ASSERT_TRUE(plu);
    auto* mer = qobject_cast<qz::F_MERCEOLIGICI*>(m->mostraFinestra(qz::Finestra::F_MERCEOLIGICI));
    ASSERT_TRUE(mer);
    codice(mer->TXT(0));
    auto* ric = qobject_cast<qz::F_RICETTE*>(m->mostraFinestra(qz::Finestra::F_RICETTE));
    ASSERT_TRUE(ric);
    codice(ric->TXT(0));
    auto* sch = qobject_cast<qz::F_SCHEDA*>(m->mostraFinestra(qz::Finestra::F_NUTRIZIONALI));
    ASSERT_TRUE(sch);
    codice(sch->TXT(0));

    struct Caso {
        const char* finestra;
        QWidget* w;
        QLineEdit* a;
        QLineEdit* b;
        QWidget* etichetta;   // a place of the window that takes no focus
        QWidget* altra;       // another window of the area
        QColor (*colore)(QWidget*);
    };
    const Caso casi[] = {
        {"GESTIONE BILANCE", bil, bil->TXT(11), bil->TXT(12), bil->LBL(4), ban, sfondo},
        {"GESTIONE BANCHI", ban, ban->TXT(1), ban->TXT(2), ban->LBL(1), op, sfondo},
        {"OPERATORI", op, op->TXT(1), op->TXT(2), op->LBL(1), bil, sfondo},
        {"GESTIONE ARTICOLI", plu, plu->TXT(0), plu->TXT(1), plu->LBL(0), mer, sfondo},
        {"CATEGORIE MERCEOLOGICHE", mer, mer->TXT(0), mer->TXT(2), mer->LBL0(), ric, visto},
        {"SCHEDE RICETTE", ric, ric->TXT(0), ric->TXT(51), ric->LBL(0), sch, visto},
        {"SCHEDE NUTRIZIONALI", sch, sch->TXT(0), sch->TXT(1), sch->LBL(0), plu, visto},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.finestra);
        // The one box of the pair marked yellow.
        auto segnata = [&c](QLineEdit* gialla, QLineEdit* bianca) {
            EXPECT_EQ(c.colore(gialla), Giallo);
            EXPECT_EQ(c.colore(bianca), Bianco);
        };
        ASSERT_TRUE(c.b->isVisible());
        clickTitolo(c.w);
        ASSERT_EQ(m->area()->activeSubWindow(), cornice(c.w));
        QTest::mouseClick(c.a, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), c.a);
        segnata(c.a, c.b);

        // A press where nothing takes the focus.
        QTest::mouseClick(c.etichetta, Qt::LeftButton);
        segnata(c.a, c.b);

        // Another window active: the box stays this window's focus, marked.
        clickTitolo(c.altra);
        ASSERT_EQ(m->area()->activeSubWindow(), cornice(c.altra));
        EXPECT_NE(QApplication::focusWidget(), c.a);
        segnata(c.a, c.b);
        // Back: Qt gives the focus back to the same box, which is no change.
        clickTitolo(c.w);
        EXPECT_EQ(QApplication::focusWidget(), c.a);
        segnata(c.a, c.b);

        // A real move inside the window moves the mark, also when the focus
        // comes back from another window to another box.
        QTest::mouseClick(c.b, Qt::LeftButton);
        segnata(c.b, c.a);
        clickTitolo(c.altra);
        QTest::mouseClick(c.a, Qt::LeftButton);
        EXPECT_EQ(m->area()->activeSubWindow(), cornice(c.w));
        segnata(c.a, c.b);
    }
}
