/*
 * Checks CProgBar, which draws a percentage and a blue fill on two widgets that the caller passes
 * in. InitProgBar sets the maximum and resets the value, setValue only stores a number, and
 * Aggiorna then computes the text and fill and updates the widgets. The tests read results both
 * from the bar's accessors and from the painted pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "cprogbar.h"

namespace {

class Bar : public ::testing::Test {
protected:
    QWidget window;
    QWidget* sfondo = nullptr;
    QWidget* slide = nullptr;
    CProgBar bar;

    void SetUp() override
    {
        window.resize(400, 60);
        sfondo = new QWidget(&window);
        // The 300 pixel width is the base of the expected fills: one third is 100 and one half is
        // 150.
        sfondo->setGeometry(10, 10, 300, 25);
        slide = new QWidget(sfondo);
        // Shown after the children are created, so that they become visible with it; isVisible
        // needs every ancestor shown.
        window.show();
    }
    QImage image() { return sfondo->grab().toImage(); }
};

const QColor BLU(0, 0, 240);
const QColor BIANCO(255, 255, 255);

} // namespace

TEST_F(Bar, PercentAndFillFollowValueAndMax)
{
    struct Case {
        double max, value;
        const char* text;
        int fill;
    };
    // The percentage rounds halves to the even number: 1 of 200 is 0.5 and reads "0%", 3 is 1.5
    // and reads "2%", 5 is 2.5 and reads "2%". The fill comes from the unrounded ratio and is cut
    // down: 300 * 3 / 200 = 4.5 gives 4. Values above the maximum are not clamped, so 15 of 10
    // gives 450 pixels.
    const Case cases[] = {
        {3, 1, "33%", 100}, {200, 1, "0%", 1}, {200, 3, "2%", 4}, {200, 5, "2%", 7},
        {10, 10, "100%", 300}, {10, 15, "150%", 450}, {4, 0, "0%", 0},
    };
    for (const Case& c : cases) {
        bar.InitProgBar(sfondo, slide, c.max);
        EXPECT_EQ(bar.Value(), 0);
        bar.setValue(c.value);
        bar.Aggiorna(sfondo, slide);
        EXPECT_EQ(bar.testo(), c.text) << c.max << "/" << c.value;
        EXPECT_EQ(bar.larghezzaRiempimento(), c.fill) << c.max << "/" << c.value;
        EXPECT_EQ(slide->width(), c.fill);
        EXPECT_EQ(slide->pos(), QPoint(0, 0));
    }
}

TEST_F(Bar, DrawsBlueFillWithTheTextCentred)
{
    bar.InitProgBar(sfondo, slide, 3);
    bar.setValue(1);
    bar.Aggiorna(sfondo, slide);
    const QImage img = image();
    EXPECT_EQ(img.pixelColor(5, 1), BLU);      // the fill, left
    EXPECT_EQ(img.pixelColor(295, 1), BIANCO); // the rest, right
    // The text sits in the middle: some pixels there are neither white nor blue.
    const QPoint p = bar.posizioneTesto();
    // The fill ends at 100 and the middle is 150, so a centred "33%" starts between them.
    EXPECT_GT(p.x(), 100);
    EXPECT_LT(p.x(), 150);
    int ink = 0;
    for (int x = 100; x < 200; ++x)
        for (int y = 0; y < 25; ++y)
            if (img.pixelColor(x, y) != BLU && img.pixelColor(x, y) != BIANCO)
                ++ink;
    EXPECT_GT(ink, 0);

    bar.setValue(3); // 100%: all blue, the text white on blue
    bar.Aggiorna(sfondo, slide);
    const QImage full = image();
    EXPECT_EQ(full.pixelColor(295, 1), BLU);
    // Blue (0, 0, 240) has lightness 120 and white 255, so a pixel below 30 could only come from
    // dark text.
    int dark = 0;
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 25; ++y)
            if (full.pixelColor(x, y).lightness() < 30)
                ++dark;
    EXPECT_EQ(dark, 0);
}

TEST_F(Bar, NothingChangesWithoutAMaximumOrBeyondSixteenBits)
{
    bar.setValue(5);
    bar.Aggiorna(sfondo, slide); // a fresh bar: Max 0
    EXPECT_EQ(bar.testo(), "");
    bar.InitProgBar(sfondo, slide, 0);
    bar.Aggiorna(sfondo, slide);
    EXPECT_EQ(bar.testo(), "");
    EXPECT_EQ(slide->width(), 0);

    bar.setMax("12,5");
    EXPECT_EQ(bar.Max(), 12.5);
    bar.setMax(10);
    bar.setValue(5);
    bar.Aggiorna(sfondo, slide);
    EXPECT_EQ(bar.testo(), "50%");
    // 1e6 of 10 is beyond what a 16-bit percentage can hold, so the update is dropped and the
    // earlier 50% and 150 pixels stay.
    bar.setValue(1e6); // 10 million percent
    bar.Aggiorna(sfondo, slide);
    EXPECT_EQ(bar.testo(), "50%");
    EXPECT_EQ(slide->width(), 150);
}

TEST_F(Bar, InitShowsAndCloseHides)
{
    // Hidden first, because the fixture has already shown it and the check would otherwise pass
    // without InitProgBar.
    sfondo->hide();
    bar.InitProgBar(sfondo, slide, 10);
    EXPECT_TRUE(sfondo->isVisible());
    EXPECT_EQ(bar.Max(), 10);
    bar.ClosePB(sfondo);
    EXPECT_FALSE(sfondo->isVisible());
}
