// The totals reception window as it opens from the main window on an X
// display: each totals button keeps a margin around its caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>

#include "helper_xwin.h"
#include "menuprincipale.h"

namespace {

class PulsantiTotali : public xwin::ConPrincipale<> {};

TEST_F(PulsantiTotali, EveryCaptionKeepsAMarginToTheButtonsEdges)
{
    const bool visto = xwin::conModale([] { xwin::clicMenu(principale, "MnTOT0"); }, [](QWidget* m) {
        xwin::attendiDisegno(m);
        for (int k = 0; k < 4; ++k) {
            auto* b = m->findChild<QPushButton*>(QStringLiteral("BT_TOT%1").arg(k));
            ASSERT_NE(b, nullptr) << k;
            ASSERT_TRUE(b->isVisible()) << k;
            const QFontMetrics fm = b->fontMetrics();
            const int testo = fm.horizontalAdvance(b->text());
            // At least the width of "M" free on each side.
            EXPECT_GE(b->width() - testo, 2 * fm.horizontalAdvance(QLatin1Char('M')))
                << b->text().toStdString() << ": " << testo << " in " << b->width();
        }
        xwin::cattura(m).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/FRX_totali_pulsanti.png");
        xwin::clic(xwin::pulsante(m, "Chiudi"));
    });
    EXPECT_TRUE(visto);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
