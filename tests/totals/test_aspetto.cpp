// The totals windows as the user sees them inside the main window, at their
// designed outer size: the controls of a tab page stand where the designer
// put them, counted from the top of the tab control, and none is cut by the
// page's edge whatever the height of the tab strip.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "f_parziali.h"
#include "f_totali.h"
#include "helper_archivio.h"
#include "helper_totali.h"
#include "layout_prova.h"
#include "menuprincipale.h"
#include "state.h"
#include "totali_api.h"

using namespace qztest;

namespace {

// A control of a page: its designed top-left corner from the tab control's
// corner, or (for a list that the tab strip may overlap) only its bottom.
struct Posto {
    QString nome;
    QPoint angolo;
    int fondo = -1;
};

struct Caso {
    const char* nome;
    qz::Finestra finestra;
    QSize esterna;   // 15000 x 10650 and 17000 x 10000 twips
    int pagina;
    std::vector<Posto> posti;
};

const Caso kCasi[] = {
    {"TOTALI", qz::Finestra::F_TOTALI, QSize(1000, 710), 0,
     {{"Label1", QPoint(16, 540)}, {"LBL_TOTG", QPoint(231, 528)}, {"LISTA", {}, 10 + 513}}},
    {"PARZIALI PLU", qz::Finestra::F_PARZIALI, QSize(1133, 666), 0,
     {{"Label2_0", QPoint(20, 500)}, {"LBL_TOTG0", QPoint(213, 492)}, {"CmdESP0", QPoint(924, 484)},
      {"LISTA0", {}, 36 + 440}}},
    {"PARZIALI OPERATORI", qz::Finestra::F_PARZIALI, QSize(1133, 666), 1,
     {{"Label2_1", QPoint(20, 500)}, {"LBL_TOTG1", QPoint(213, 492)}, {"CmdESP1", QPoint(924, 484)},
      {"LISTA1", {}, 36 + 440}}},
};

class AspettoTotali : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        // A grand total as wide as the label gets.
        inserisciPlu("VENDPLU", {1, "MELE", "01/02/2026", 1, 2.5, 3, 98765.43f, 0, 0, 0, 0});
        inserisciPlu("VENDPLUTEMP", {1, "MELE", {}, 0, 2.5, 3, 98765.43f, 0, 0, 0, 0});
        inserisciOp("VENDOPTEMP", {1, "ANNA", {}, 0, 2, 98765.43f, 0, 0, 0, 0, 0, 0});
        qz::REGISTRA_TOTALI();
        main = std::make_unique<qz::MENUPRINCIPALE>();
        main->resize(1600, 1150);
        main->show();
    }

    ArchivioProva db;
    std::unique_ptr<qz::MENUPRINCIPALE> main;
};

} // namespace

TEST_F(AspettoTotali, PageControlsStandFromTheTabControlsTopAndInsideThePage)
{
    for (const Caso& c : kCasi) {
        SCOPED_TRACE(c.nome);
        qz::FiltroTotali.Tipo = qz::VISTA_PLU;
        QWidget* w = main->mostraFinestra(c.finestra);
        ASSERT_TRUE(w);
        ASSERT_TRUE(cornice(w, c.esterna));
        auto* tab = w->findChild<QTabWidget*>("SSTab1");
        ASSERT_TRUE(tab);
        tab->setCurrentIndex(c.pagina);
        ASSERT_TRUE(attendiFinche([&] {
            auto* l = w->findChild<QTreeWidget*>(c.posti.back().nome);
            return l && l->isVisible();
        }));
        QCoreApplication::processEvents();
        const QRect pagina = rettangoloIn(tab->currentWidget(), tab);
        // The strip above the page is taller than the designer's, so a
        // place counted from the page's top would sink under its edge.
        EXPECT_GT(pagina.top(), 20);
        for (const Posto& p : c.posti) {
            auto* controllo = w->findChild<QWidget*>(p.nome);
            ASSERT_TRUE(controllo) << p.nome.toStdString();
            const QRect r = rettangoloIn(controllo, tab);
            EXPECT_TRUE(pagina.contains(r)) << p.nome.toStdString();
            if (p.fondo >= 0) {
                EXPECT_EQ(r.bottom() + 1, p.fondo) << p.nome.toStdString();
            } else {
                EXPECT_EQ(r.topLeft(), p.angolo) << p.nome.toStdString();
            }
            if (!qobject_cast<QTreeWidget*>(controllo)) {
                EXPECT_TRUE(didascaliaEntra(controllo)) << p.nome.toStdString();
            }
        }
        main->area()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
