// The nutrition editor as the user sees it inside the main window: the
// notice of the 40-character mode is a picture with the warning sign beside
// its text on four lines.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPixmap>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "f_schede.h"
#include "helper_finestre.h"
#include "layout_prova.h"
#include "menuprincipale.h"
#include "sheets_api.h"

using namespace sheetstest;

TEST(AspettoSchede, TheFortyCharacterNoticeShowsTheWarningSignAndItsTextOnFourLines)
{
    Ambiente amb;
    Domande d;
    ASSERT_TRUE(amb.archivio.ok());
    qz::REGISTRA_SCHEDE();
    qz::MENUPRINCIPALE main;
    main.resize(1600, 1150);
    main.show();
    auto* w = qobject_cast<qz::F_SCHEDA*>(main.mostraFinestra(qz::Finestra::F_NUTRIZIONALI));
    ASSERT_TRUE(w);
    ASSERT_TRUE(qztest::cornice(w, QSize(1000, 710)));
    QApplication::setActiveWindow(&main);
    w->TXT(0)->setFocus();
    QTest::keyClicks(w->TXT(0), "3");
    QTest::keyClick(w->TXT(0), Qt::Key_Return); // a new sheet
    ASSERT_TRUE(w->OPZ(1)->isVisible());
    QTest::mouseClick(w->OPZ(1), Qt::LeftButton, {}, QPoint(8, w->OPZ(1)->height() / 2));
    ASSERT_TRUE(w->OPZ(1)->isChecked());

    QLabel* avviso = w->PAVVISO();
    ASSERT_TRUE(avviso->isVisible());
    EXPECT_EQ(avviso->geometry(), QRect(430, 410, 209, 53));
    EXPECT_TRUE(w->rect().contains(avviso->geometry()));
    const QImage img = avviso->grab().toImage();
    // The sign: a yellow triangle at the left.
    int gialli = 0;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < img.height(); ++y) {
            const QColor c = img.pixelColor(x, y);
            gialli += c.red() > 200 && c.green() > 170 && c.blue() < 80;
        }
    EXPECT_GT(gialli, 200) << "no warning sign";
    // The text: four bands of dark rows beside the sign, none cut at the edges.
    int bande = 0;
    bool inBanda = false;
    bool bordi = false;
    for (int y = 0; y < img.height(); ++y) {
        bool scura = false;
        for (int x = 60; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 60) {
                scura = true;
                bordi = bordi || x == img.width() - 1 || y == 0 || y == img.height() - 1;
            }
        bande += scura && !inBanda;
        inBanda = scura;
    }
    EXPECT_EQ(bande, 4);
    EXPECT_FALSE(bordi) << "the text reaches the picture's edge";

    QTest::mouseClick(w->OPZ(0), Qt::LeftButton, {}, QPoint(8, w->OPZ(0)->height() / 2));
    EXPECT_FALSE(avviso->isVisible());
    main.area()->closeAllSubWindows();
}
