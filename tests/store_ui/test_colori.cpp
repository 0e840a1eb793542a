// The windows' colour and font helpers: what each sets, and that a font's
// weight never follows a bold parent.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "colori_qt.h"

using namespace qz;

TEST(Colori, VbColoursAreRedGreenBlueFromTheLowByte)
{
    // The low byte 0x40 becomes red, 0x80 green and 0xFF blue, the reverse of the order in Qt's
    // own RGB integers.
    EXPECT_EQ(coloreVb(0x00FF8040), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(coloreVb(0), QColor(Qt::black));
}

TEST(Colori, FontsKeepFamilySizeAndAWeightOfTheirOwn)
{
    QWidget padre;
    QFont grassetto = padre.font();
    // The parent is made bold before the label exists because a Qt child inherits font attributes
    // that its own font leaves unset. A font from carattere must therefore set its weight even
    // when it is not bold, or "Arial" with false would show bold here.
    grassetto.setBold(true);
    padre.setFont(grassetto);
    auto* figlio = new QLabel(&padre);

    const struct {
        const char* nome;
        double punti;
        bool grassetto;
    } casi[] = {{"Arial", 11, false}, {"Verdana", 9.75, true}, {"Lucida Console", 11.25, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QFont f = carattere(QString::fromLatin1(c.nome), c.punti, c.grassetto);
        EXPECT_EQ(f.family(), QString::fromLatin1(c.nome));
        EXPECT_DOUBLE_EQ(f.pointSizeF(), c.punti);
        figlio->setFont(f);
        EXPECT_EQ(figlio->font().bold(), c.grassetto) << "the parent is bold";
    }
    EXPECT_FALSE(carattere(QStringLiteral("Arial"), 8).bold());
}

TEST(Colori, BackgroundsSetTheirRolesAndFillWhereAsked)
{
    QWidget w;
    w.resize(40, 20);
    const QColor giallo(255, 255, 0), blu(0, 0, 200);

    coloraRuolo(&w, QPalette::WindowText, blu);
    EXPECT_EQ(w.palette().color(QPalette::WindowText), blu);
    // Setting a role changes only the palette; the background fill stays off until sfondo turns it
    // on.
    EXPECT_FALSE(w.autoFillBackground());

    sfondo(&w, giallo);
    EXPECT_TRUE(w.autoFillBackground());
    EXPECT_EQ(w.palette().color(QPalette::Window), giallo);
    EXPECT_EQ(w.palette().color(QPalette::WindowText), blu) << "other roles stay";
    // The grab paints the widget, so the pixel at its centre proves the colour is really drawn and
    // not just stored in the palette.
    EXPECT_EQ(w.grab().toImage().pixelColor(20, 10), giallo);

    QWidget b;
    sfondo(&b, blu, QPalette::Base);
    EXPECT_EQ(b.palette().color(QPalette::Base), blu);
    EXPECT_TRUE(b.autoFillBackground());

    QWidget pannello;
    sfondoPieno(&pannello, giallo);
    EXPECT_EQ(pannello.palette().color(QPalette::Window), giallo);
    EXPECT_EQ(pannello.palette().color(QPalette::Button), giallo);
    EXPECT_TRUE(pannello.autoFillBackground());
}

TEST(Colori, AColouredButtonShowsItsColour)
{
    QPushButton b(QStringLiteral("OK"));
    // At 80 by 30 the point (6, 15) sampled below is at mid-height near the left edge, clear of
    // the centred caption.
    b.resize(80, 30);
    pulsanteColorato(&b, QColor(0, 200, 0));
    // The style shades the face: green above the other channels is enough.
    const QColor c = b.grab().toImage().pixelColor(6, 15);
    EXPECT_GT(c.green(), c.red() + 100);
    EXPECT_GT(c.green(), c.blue() + 100);
}
