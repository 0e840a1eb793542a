// The scale editor's keyboard flow: where Up, Down and Enter send the focus
// from every text box of every page, written out box by box so that a move
// lost or changed shows by name.
#include "test_fbil_comune.h"

using namespace fbiltest;

namespace {

// Targets besides a box number.
constexpr int Resta = -1;     // the key is taken and the focus stays
constexpr int Opzione1 = 100; // the first option of page 3 (a check box)

struct Mossa {
    int pagina;
    int da;
    int su;
    int giu;   // Down and Enter alike
};

// Every text box shown on each page (box 0 only for Up: Down and Enter
// confirm the number, tested with the scale number).
const Mossa kMosse[] = {
    {1, 0, Resta, Resta}, {1, 1, 0, 2},   {1, 2, 1, 51},   {1, 51, 2, 11},  {1, 11, 2, 12},
    {1, 12, 11, 13},      {1, 13, 12, 14}, {1, 14, 13, 15}, {1, 15, 14, 16}, {1, 16, 15, 17},
    {1, 17, 16, 18},      {1, 18, 17, 19}, {1, 19, 18, 20}, {1, 20, 19, 25}, {1, 25, 20, 26},
    {1, 26, 25, 2},

    {2, 1, 0, 2},         {2, 2, 1, 51},   {2, 51, 2, Resta},

    {3, 1, 0, 2},         {3, 2, 1, 51},   {3, 51, 2, 27},  {3, 27, Opzione1, 2},

    {4, 1, 0, 2},         {4, 2, 1, 51},   {4, 51, 2, 31},  {4, 31, 2, 32},  {4, 32, 31, 33},
    {4, 33, 32, 34},      {4, 34, 33, 35}, {4, 35, 34, 36}, {4, 36, 35, 37}, {4, 37, 36, 38},
    {4, 38, 37, 39},      {4, 39, 38, 40}, {4, 40, 39, 41}, {4, 41, 40, 42}, {4, 42, 41, 43},
    {4, 43, 42, 44},      {4, 44, 43, 45}, {4, 45, 44, 46}, {4, 46, 45, 47}, {4, 47, 46, 48},
    {4, 48, 47, 49},      {4, 49, 48, 50}, {4, 50, 49, 2},

    {5, 1, 0, 2},         {5, 2, 1, 51},   {5, 51, 2, Resta},
};

class Tastiera : public FbilProva {
protected:
    static QWidget* bersaglio(qz::FBIL& w, int da, int a)
    {
        if (a == Resta)
            return w.TXT(da);
        if (a == Opzione1)
            return w.CHK(31);
        return w.TXT(a);
    }
    static void apriPagina(qz::FBIL& w, int pagina)
    {
        const int pulsanti[] = {0, 1, 2, 3, 10};
        w.BT(pulsanti[pagina - 1])->click();
    }
};

} // namespace

TEST_F(Tastiera, UpDownAndEnterMoveAsTheTableSays)
{
    auto w = apri();
    w->activateWindow();
    conferma(*w, 1);
    ASSERT_TRUE(w->FlgCaricata());
    int pagina = 0;
    for (const Mossa& m : kMosse) {
        if (m.pagina != pagina) {
            apriPagina(*w, m.pagina);
            pagina = m.pagina;
            ASSERT_EQ(w->PaginaCorrente(), pagina);
        }
        QLineEdit* da = w->TXT(m.da);
        ASSERT_TRUE(da->isVisible()) << "page " << pagina << " box " << m.da;
        const QString testo = da->text();
        std::vector<std::pair<Qt::Key, int>> tasti{{Qt::Key_Up, m.su}};
        if (m.da != 0)
            tasti.insert(tasti.end(), {{Qt::Key_Down, m.giu}, {Qt::Key_Return, m.giu}, {Qt::Key_Enter, m.giu}});
        for (const auto& [k, a] : tasti) {
            da->setFocus();
            ASSERT_TRUE(da->hasFocus()) << m.da;
            tasto(da, k);
            QWidget* atteso = bersaglio(*w, m.da, a);
            EXPECT_TRUE(atteso->hasFocus())
                << "page " << pagina << ": box " << m.da << " key " << int(k) << " -> " << a << ", focus on "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
            // A move types nothing into the box it leaves.
            EXPECT_EQ(da->text(), testo) << "box " << m.da;
        }
    }
    EXPECT_TRUE(db.domande.asked.isEmpty()) << db.domande.asked.join(" | ").toStdString();
}

TEST_F(Tastiera, EnterInTheModelListGoesToThePortAndDownStillChoosesAModel)
{
    auto w = apri();
    w->activateWindow();
    conferma(*w, 1);
    w->BOX(0)->setFocus();
    w->BOX(0)->setCurrentIndex(0);
    tasto(w->BOX(0), Qt::Key_Down);
    EXPECT_TRUE(w->BOX(0)->hasFocus());
    EXPECT_EQ(w->BOX(0)->currentIndex(), 1);
    tasto(w->BOX(0), Qt::Key_Return);
    EXPECT_TRUE(w->TXT(1)->hasFocus());
}

// Without a scale loaded only the fixed set shows: the moves that lead to a
// page's boxes go nowhere visible and the focus stays where it was.
TEST_F(Tastiera, BeforeAScaleIsLoadedTheFixedBoxesStillMove)
{
    auto w = apri();
    w->activateWindow();
    const Mossa mosse[] = {{0, 1, 0, 2}, {0, 2, 1, 2}};
    for (const Mossa& m : mosse) {
        for (const auto& [k, a] : {std::pair{Qt::Key_Up, m.su}, std::pair{Qt::Key_Down, m.giu}}) {
            w->TXT(m.da)->setFocus();
            tasto(w->TXT(m.da), k);
            EXPECT_TRUE(w->TXT(a)->hasFocus()) << m.da << " " << int(k);
        }
    }
}
