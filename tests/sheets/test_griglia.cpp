// The recipe grid: typing limits, line breaks, cursor keys, deletion and
// the layout of the cells on the grid picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "griglia_ricetta.h"

using namespace qz::ricette;

namespace {

// The text of the cells up to the first empty one; line breaks as '|'.
QString testo(const RicettaT& r)
{
    QString t;
    // Text starts at cell 1. The bound is tested before the cell is read, so a grid full up to
    // kCelle ends the loop without an index past it.
    for (int i = 1; i <= kCelle && r.Celle[i].Carattere != kVuoto; ++i)
        t += r.Celle[i].Carattere == kAcapo ? QChar(u'|') : r.Celle[i].Carattere;
    return t;
}

// Clearing leaves one blank in cell 1 with the cursor on it, so a new recipe reads as " " and not
// as an empty text.
RicettaT nuova(int font = 0)
{
    RicettaT r;
    puliscicelle(r);
    r.TipoFNT = static_cast<int16_t>(font);
    return r;
}

// Types at the cursor, which moves on with each accepted key. The results of digita and acapo are
// dropped, so a refused key shows only as text missing from a later testo().
void digitaTesto(RicettaT& r, const QString& t)
{
    for (QChar c : t) {
        if (c == u'|')
            acapo(r, false, false);
        else
            digita(r, c, false, false);
    }
}

} // namespace

TEST(Griglia, CaratteriAmmessi)
{
    struct Caso { char16_t c; bool preso; };
    const Caso casi[] = {{u' ', true}, {u'A', true}, {u'~', true}, {u'\u20AC', true} /* 128 */,
                         {u'\u00B0', true} /* 176 */, {u'\u00B1', false} /* 177 */, {u'\u00E0', false},
                         {u'\u4E2D', false}, {u'\t', false}};
    for (const Caso& c : casi) {
        // A new recipe for each character keeps the line short, so a refusal can only come from
        // the character itself.
        RicettaT r = nuova();
        EXPECT_EQ(digita(r, QChar(c.c), false, false), c.preso) << int(c.c);
    }
}

TEST(Griglia, DigitaSulBiancoEInserisce)
{
    RicettaT r = nuova();
    digitaTesto(r, QStringLiteral("AB"));
    EXPECT_EQ(testo(r), QStringLiteral("AB "));
    EXPECT_EQ(r.Cursore, 3);
    r.Cursore = 1;
    // With the cursor back on A, the X goes in before it and both letters move up one cell. The
    // two flags set inverted and underlined; bold has no argument here and stays off.
    digita(r, QLatin1Char('X'), true, true);
    EXPECT_EQ(testo(r), QStringLiteral("XAB "));
    EXPECT_TRUE(r.Celle[1].Invertito && r.Celle[1].Sottolineato);
    EXPECT_FALSE(r.Celle[1].Grassetto);
    EXPECT_EQ(r.Cursore, 2);
}

TEST(Griglia, GrassettoCaricatoSiSpostaConLaCella)
{
    RicettaT r = nuova();
    digitaTesto(r, QStringLiteral("AB"));
    r.Celle[1].Grassetto = true;
    r.Cursore = 1;
    digita(r, QLatin1Char('Z'), false, false);
    // The bold flag travels with A to cell 2; the Z must not inherit it from the cell it lands in.
    EXPECT_FALSE(r.Celle[1].Grassetto);
    EXPECT_TRUE(r.Celle[2].Grassetto);
    EXPECT_EQ(r.Celle[2].Carattere, QLatin1Char('A'));
}

TEST(Griglia, LimiteDiRigaPerFont)
{
    for (int font : {0, 1, 2}) {
        const int l = limiteRiga(font);
        RicettaT r = nuova(font);
        // After l characters the cursor stands on the trailing blank, cell l + 1, where the limit
        // refuses another key. From cell 5 the same line still takes one: l x's, the y and the
        // blank make l + 2.
        digitaTesto(r, QString(l, u'x'));
        EXPECT_FALSE(digita(r, QLatin1Char('y'), false, false)) << font; // at the end: refused
        r.Cursore = 5;
        EXPECT_TRUE(digita(r, QLatin1Char('y'), false, false)) << font;  // inside: the line grows
        EXPECT_EQ(testo(r).size(), l + 2) << font;

        // A line break starts the count again.
        RicettaT n = nuova(font);
        // Both lines are one short of the limit. The k is accepted as the l-th character of the
        // second line although about 2l cells are filled, so the count runs from the last break
        // and not from cell 1.
        digitaTesto(n, QString(l - 1, u'x') + QStringLiteral("|") + QString(l - 1, u'z'));
        EXPECT_TRUE(digita(n, QLatin1Char('k'), false, false)) << font;
        EXPECT_EQ(testo(n), QString(l - 1, u'x') + QStringLiteral("|") + QString(l - 1, u'z') + QStringLiteral("k "));
    }
    RicettaT r = nuova(7);
    EXPECT_FALSE(digita(r, QLatin1Char('a'), false, false));
}

TEST(Griglia, VentitreAcapoAlMassimo)
{
    RicettaT r = nuova();
    for (int i = 0; i < 23; ++i)
        EXPECT_TRUE(acapo(r, false, false));
    EXPECT_FALSE(acapo(r, false, false));
    EXPECT_EQ(contaAcapo(r), 23);
    EXPECT_TRUE(digita(r, QLatin1Char('a'), false, false));
}

TEST(Griglia, OltreLaCella999NienteEntra)
{
    // The cells are written directly, past the checks of digita and acapo: the multiples of 41 up
    // to 984 give 24 breaks, one more than can be typed.
    RicettaT r = nuova(0);
    // 998 characters in lines of 40.
    for (int i = 1; i <= 998; ++i)
        r.Celle[i].Carattere = i % 41 == 0 ? kAcapo : QChar(u'a');
    r.Celle[999].Carattere = QLatin1Char('L');
    r.Celle[1000].Carattere = QLatin1Char('Z');
    // The last break is at 984, so cell 999 is only the 15th of its line: the position in the grid
    // is tried here, not the length of the line.
    r.Cursore = 999;
    EXPECT_FALSE(digita(r, QLatin1Char('b'), false, false));
    r.Cursore = 100;
    r.Celle[100].Carattere = QLatin1Char('a');
    EXPECT_TRUE(digita(r, QLatin1Char('b'), false, false));
    EXPECT_EQ(r.Celle[1000].Carattere, QLatin1Char('L')); // 999 pushed up, 1000's former lost
}

TEST(Griglia, TastiDelCursore)
{
    struct Caso {
        const char* nome;
        const char* testo;  // '|' a line break
        int cursore;
        int tasto;
        int atteso;         // cursor afterwards (after the redraw's rules)
        const char* dopo;   // text afterwards
    };
    // In "AB|CD " the cells are A 1, B 2, break 3, C 4, D 5, blank 6. Up from 5 keeps the column
    // and lands on 2; Down on the last line goes to its end, 6. Right and Left step over the
    // break, from 2 to 4 and back.
    const Caso casi[] = {
        {"destra oltre il testo", "AB ", 3, Qt::Key_Right, 1, "AB "},
        {"sinistra su 1", "AB ", 1, Qt::Key_Left, 3, "AB "},
        {"su prima riga", "AB|CD ", 2, Qt::Key_Up, 2, "AB|CD "},
        {"su riga dopo", "AB|CD ", 5, Qt::Key_Up, 2, "AB|CD "},
        {"giu ultima riga", "AB|CD ", 4, Qt::Key_Down, 6, "AB|CD "},
        {"giu prima riga", "AB|CD ", 1, Qt::Key_Down, 4, "AB|CD "},
        {"backspace su 1", "AB ", 1, Qt::Key_Backspace, 1, "AB "},
        {"backspace dopo a capo", "AB|CD ", 4, Qt::Key_Backspace, 3, "ABCD "},
        {"canc sul bianco finale", "AB ", 3, Qt::Key_Delete, 1, "AB"},
        {"canc in mezzo", "ABC ", 2, Qt::Key_Delete, 2, "AC "},
        {"destra su a capo", "AB|CD ", 2, Qt::Key_Right, 4, "AB|CD "},
        {"sinistra su a capo", "AB|CD ", 4, Qt::Key_Left, 2, "AB|CD "},
    };
    for (const Caso& c : casi) {
        RicettaT r = nuova();
        const QString t = QString::fromLatin1(c.testo);
        for (int i = 0; i < t.size(); ++i)
            r.Celle[i + 1].Carattere = t[i] == u'|' ? kAcapo : t[i];
        r.Celle[t.size() + 1].Carattere = kVuoto;
        r.Cursore = static_cast<int16_t>(c.cursore);
        const int d = tasto(r, c.tasto);
        // Only a result of 0 or more is handed on to normalizzaCursore(), so the expected cursor
        // is the one after both calls, not after the key alone.
        if (d >= 0)
            normalizzaCursore(r, d);
        EXPECT_EQ(r.Cursore, c.atteso) << c.nome;
        EXPECT_EQ(testo(r), QString::fromLatin1(c.dopo)) << c.nome;
    }
}

TEST(Griglia, CancellaNonSpostaOltreIlTesto)
{
    RicettaT r = nuova();
    digitaTesto(r, QStringLiteral("ABC"));
    // The Q lies past the end of the text, with empty cells between. The shift must stop at the
    // first empty cell, or Q would slide down to 999.
    r.Celle[1000].Carattere = QLatin1Char('Q');
    cancellaCella(r, 1);
    EXPECT_EQ(testo(r), QStringLiteral("BC "));
    EXPECT_EQ(r.Celle[1000].Carattere, QLatin1Char('Q'));
}

TEST(Griglia, DisposizioneDelleCelle)
{
    RicettaT r = nuova(0);
    GrigliaRicetta g(r);
    g.ridisegna(0);
    EXPECT_EQ(g.rettangolo(1).topLeft(), QPoint(8, 4));
    EXPECT_EQ(g.celleMostrate(), 1);

    // A line wider than 576 pixels wraps without a line break in the cells.
    RicettaT lunga = nuova(2);
    digitaTesto(lunga, QString(28, u'W'));
    // Typing at the end would stop at the line limit. Insertion from cell 5 is not held to it, so
    // the line can grow wide enough to wrap on the picture.
    lunga.Cursore = 5;
    for (int i = 0; i < 60; ++i)
        digita(lunga, QLatin1Char('W'), false, false);
    GrigliaRicetta g2(lunga);
    g2.ridisegna(0);
    const int h = g2.rettangolo(1).height();
    int righe = 1;
    // The first cell without a valid rectangle ends the walk. A larger top than the cell before
    // marks a new line, one cell height plus 2 pixels further down.
    for (int i = 2; g2.rettangolo(i).isValid(); ++i) {
        if (g2.rettangolo(i).top() > g2.rettangolo(i - 1).top()) {
            ++righe;
            EXPECT_EQ(g2.rettangolo(i).left(), 8);
            EXPECT_EQ(g2.rettangolo(i).top(), g2.rettangolo(i - 1).top() + h + 2);
        }
        EXPECT_LE(g2.rettangolo(i).left(), 576 + g2.rettangolo(i).width());
    }
    EXPECT_GT(righe, 1);

    // A line break in cell 1 starts the first line one line height down.
    RicettaT b = nuova(1);
    b.Celle[1].Carattere = kAcapo;
    b.Celle[2].Carattere = QLatin1Char('A');
    b.Celle[3].Carattere = QLatin1Char(' ');
    GrigliaRicetta g3(b);
    g3.ridisegna(0);
    EXPECT_FALSE(g3.rettangolo(1).isValid());
    EXPECT_EQ(g3.rettangolo(2).left(), 8);
    EXPECT_GT(g3.rettangolo(2).top(), 0);
}

TEST(Griglia, TastieraSulWidget)
{
    RicettaT r = nuova(0);
    GrigliaRicetta g(r);
    g.resize(600, 540);
    g.show();
    g.setFocus();
    QApplication::setActiveWindow(&g);
    g.ridisegna(0);
    QTest::keyClicks(&g, QStringLiteral("AB"));
    EXPECT_EQ(testo(r), QStringLiteral("AB "));
    EXPECT_EQ(r.Cursore, 3);
    QTest::keyClick(&g, Qt::Key_Return);
    QTest::keyClicks(&g, QStringLiteral("C"));
    EXPECT_EQ(testo(r), QStringLiteral("AB|C "));
    QTest::keyClick(&g, Qt::Key_Up);
    // The cursor was on cell 5, the blank after C and second column of its line; Up keeps the
    // column and reaches B in cell 2.
    EXPECT_EQ(r.Cursore, 2);
    g.sottolineato = true;
    QTest::keyClicks(&g, QStringLiteral("x"));
    EXPECT_TRUE(r.Celle[2].Sottolineato);
    // A click on a cell puts the cursor there.
    QTest::mouseClick(&g, Qt::LeftButton, {}, g.rettangolo(1).center());
    EXPECT_EQ(r.Cursore, 1);
    bool esc = false;
    // The lambda runs inside keyClick, on the same thread, so the flag is settled when the check
    // reads it.
    QObject::connect(&g, &GrigliaRicetta::esc, [&] { esc = true; });
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_TRUE(esc);
}
