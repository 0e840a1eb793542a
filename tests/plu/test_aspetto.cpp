// The article editor as the user sees it inside the main window, in the
// fonts this machine has: the Enter-key picture in the gap of the search
// hint, list boxes that show their item whole, the price-change box on the
// window's own colour.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTest>

#include "colori_qt.h"
#include "layout_prova.h"
#include "menuprincipale.h"
#include "plu.h"
#include "registra_plu.h"
#include "test_plu_comune.h"
#include "testsupport.h"

using namespace plutest;
using qz::Plu;

namespace {

class AspettoPlu : public PluProva {
protected:
    void SetUp() override
    {
        PluProva::SetUp();
        qz::REGISTRA_PLU();
        main = std::make_unique<qz::MENUPRINCIPALE>();
        main->resize(1600, 1150);
        main->show();
        w = qobject_cast<Plu*>(main->mostraFinestra(qz::Finestra::Plu));
        ASSERT_TRUE(w);
        ASSERT_TRUE(qztest::cornice(w, QSize(1000, 666)));
        QApplication::setActiveWindow(main.get());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        main->area()->closeAllSubWindows();
        main.reset();
    }
    void carica(int cod)
    {
        w->TXT(0)->setFocus();
        QTest::keyClicks(w->TXT(0), QString::number(cod));
        QTest::keyClick(w->TXT(0), Qt::Key_Return);
    }

    std::unique_ptr<qz::MENUPRINCIPALE> main;
    Plu* w = nullptr;
};

} // namespace

TEST_F(AspettoPlu, TheEnterKeyPictureSitsInTheGapOfTheSearchHint)
{
    QLabel* info = w->INFO();
    QLabel* tasto = w->InfoKeyRet();
    ASSERT_TRUE(info->isVisible());
    ASSERT_TRUE(tasto->isVisible());
    // The hint's second line as painted without the picture: the columns
    // that hold its white letters.
    tasto->hide();
    const QImage img = w->grab(info->geometry()).toImage();
    tasto->show();
    const int riga = info->fontMetrics().lineSpacing();
    std::vector<bool> scritta(static_cast<size_t>(img.width()), false);
    for (int x = 0; x < img.width(); ++x)
        for (int y = riga; y < std::min(img.height(), 2 * riga); ++y)
            if (qGray(img.pixel(x, y)) > 230)
                scritta[static_cast<size_t>(x)] = true;
    // The widest run of empty columns between its first and last letter.
    int primo = 0, ultimo = img.width() - 1;
    while (primo < img.width() && !scritta[static_cast<size_t>(primo)])
        ++primo;
    while (ultimo > 0 && !scritta[static_cast<size_t>(ultimo)])
        --ultimo;
    int inizio = 0, fine = 0;
    for (int x = primo; x <= ultimo;) {
        int y = x;
        while (y <= ultimo && !scritta[static_cast<size_t>(y)])
            ++y;
        if (y - x > fine - inizio)
            inizio = x, fine = y;
        x = y + 1;
    }
    ASSERT_GE(fine - inizio, tasto->width()) << "the twelve blanks leave no room";
    const QRect figura = tasto->geometry().translated(-info->pos());
    EXPECT_GE(figura.left(), inizio + 2) << "the picture touches \"invio\"";
    EXPECT_LE(figura.right(), fine - 3) << "the picture touches \"sulla\"";
    EXPECT_TRUE(figura.top() < 2 * riga && figura.bottom() >= riga);
}

TEST_F(AspettoPlu, ListBoxesShowTheirItemWholeAndThePriceBoxTakesTheWindowColour)
{
    inserisciPlu(5, {{"GlassaturaTipo", 0}});
    carica(5);
    ASSERT_EQ(w->PaginaCorrente(), 1);

    QCheckBox* chk = w->CHK();
    ASSERT_TRUE(chk->isVisible());
    EXPECT_EQ(chk->text(), "Albilita variazione prezzo");
    EXPECT_TRUE(qztest::didascaliaEntra(chk));
    // It keeps to its row, between the price and the kind of sale.
    EXPECT_FALSE(chk->geometry().intersects(w->TXT(4)->geometry()));
    EXPECT_FALSE(chk->geometry().intersects(w->BOX(0)->geometry()));
    // Right of the caption the box shows the window's background.
    const QColor fondo = qz::coloreVb(qz::Colori.Colore08);
    EXPECT_EQ(qztest::colorePitturato(chk, QPoint(chk->width() - 3, chk->height() / 2)), fondo);
    EXPECT_EQ(qztest::colorePitturato(w, QPoint(chk->x() - 3, chk->y() + chk->height() / 2)), fondo);

    for (int pagina : {0, 1}) {
        w->BT(pagina)->click();
        for (int n = 0; n < 5; ++n) {
            QListWidget* b = w->BOX(n);
            if (!b->isVisible())
                continue;
            ASSERT_TRUE(b->currentItem()) << n;
            SCOPED_TRACE(b->currentItem()->text().toStdString());
            // The item, descenders included, lies inside what the box shows.
            const QRect voce = b->visualItemRect(b->currentItem());
            EXPECT_TRUE(b->viewport()->rect().contains(voce)) << n;
            EXPECT_GE(voce.height(), b->fontMetrics().height()) << n;
            // And the box keeps to its row: the next row starts 30 pixels down.
            EXPECT_LE(b->height(), 30) << n;
        }
    }
    EXPECT_EQ(w->BOX(4)->currentItem()->text(), "Peso sgocciolato");
}

TEST_F(AspettoPlu, TheResultListShowsTheKeyColumnWholeBesideItsScrollBar)
{
    for (int cod = 1; cod <= 60; ++cod)
        inserisciPlu(cod, {{"NumTasto", cod}});
    w->BT(7)->click();
    QTreeWidget* l = w->LISTA();
    ASSERT_TRUE(l);
    ASSERT_TRUE(qztest::attendiFinche([&] { return l->isVisible(); }));
    // The scroll bars come with the view's delayed layout.
    ASSERT_TRUE(qztest::attendiFinche([&] { return l->verticalScrollBar()->isVisible(); }));
    EXPECT_FALSE(l->horizontalScrollBar()->isVisible());
    QHeaderView* h = l->header();
    EXPECT_LE(h->sectionViewportPosition(5) + h->sectionSize(5), l->viewport()->width());
    // Every column shows its title and its texts whole; the name has the
    // rest of the room.
    const QAbstractItemView* v = l;
    for (int c = 0; c < l->columnCount(); ++c)
        EXPECT_GE(h->sectionSize(c), std::max(h->sectionSizeHint(c), v->sizeHintForColumn(c))) << c;
    EXPECT_GE(h->sectionSize(1), 220);
}

