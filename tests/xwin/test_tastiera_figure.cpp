// Pictures chosen with the keyboard alone, on a real X display: a cell of
// the article editor's picture grid, the scale editor's picture and the
// logo to send; and the article editor marks one control at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "db.h"
#include "fbil.h"
#include "finestre.h"
#include "frmtxlogo.h"
#include "giro_tastiera.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "plu.h"
#include "state.h"
#include "tasti.h"
#include "uclistaimmaggini.h"

using qz::Finestra;

namespace {

using namespace giro;

bool giallo(const QLineEdit* t)
{
    return t->palette().color(QPalette::Base) == QColor(255, 255, 0)
           || t->styleSheet().contains(QStringLiteral("rgb(255, 255, 0)"));
}

// After one Tab: every yellow box but the one with the focus.
void altriGialli(QWidget* w, QStringList& doppi)
{
    xwin::tasto(w, Qt::Key_Tab);
    QWidget* fuoco = QApplication::focusWidget();
    for (QLineEdit* t : w->findChildren<QLineEdit*>())
        if (t->isVisible() && t != fuoco && giallo(t))
            doppi << QStringLiteral("%1 yellow with the focus on %2").arg(nome(t), nome(fuoco));
}

class FigureTastiera : public xwin::ConPrincipale<> {
protected:
    // A small picture file in the program folder.
    QString figura()
    {
        const QString f = ambiente->cartella.file("FIGURA.BMP");
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 30));
        EXPECT_TRUE(img.save(f, "BMP"));
        return f;
    }

    // The article editor with article 7 loaded by its code and Enter.
    qz::Plu* articolo()
    {
        qz::Archivio.DB->execute(QStringLiteral("DELETE FROM \"PLU_001\""));
        qz::Archivio.DB->execute(QStringLiteral("INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo, GGScad, FormatoBCR, "
                                                "Lotto) VALUES (7, 'MELE', 1.5, 3, '0', '0')"));
        auto* p = qobject_cast<qz::Plu*>(tasti::apri(Finestra::Plu, "MnPLU0"));
        if (!p)
            return nullptr;
        xwin::tasto(p, Qt::Key_7);
        xwin::tasto(p, Qt::Key_Return);
        EXPECT_EQ(p->TXT(1)->text(), "MELE");
        return p;
    }
};

TEST_F(FigureTastiera, APictureIsStoredIntoACellOfTheArticleGrid)
{
    const QString file = figura();
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM \"IMGART_001\""));
    qz::Plu* p = articolo();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(tasti::tabFino(p, p->BT(2)));
    xwin::tasto(p, Qt::Key_Return);
    auto* griglia = qobject_cast<qz::UcListaImmaggini*>(p->LISTIMG());
    ASSERT_TRUE(griglia && griglia->isVisible());

    // Tab reaches the grid; the arrows walk its cells.
    for (int i = 0; i < 60 && !griglia->isAncestorOf(QApplication::focusWidget()); ++i)
        xwin::tasto(p, Qt::Key_Tab);
    ASSERT_TRUE(griglia->isAncestorOf(QApplication::focusWidget())) << "Tab never reaches the picture grid";
    ASSERT_EQ(QApplication::focusWidget(), griglia->IMG(1));
    const QImage spento = xwin::cattura(griglia->IMG(6));
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left})
        xwin::tasto(p, k);
    ASSERT_EQ(QApplication::focusWidget(), griglia->IMG(6));
    xwin::attendiDisegno(p);
    EXPECT_TRUE(segnato(griglia->IMG(6), xwin::cattura(griglia->IMG(6)), spento)) << "the focused cell shows no mark";
    xwin::cattura(p).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/Plu_griglia_fuoco.png");

    // Enter asks for the file, typed; the picture is stored as number 6.
    EXPECT_TRUE(tasti::conFile([&] { xwin::tasto(p, Qt::Key_Return); }, file));
    EXPECT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM \"IMGART_001\" WHERE Cod = 6")).toInt(), 1);
    EXPECT_TRUE(griglia->haMiniatura(6));
    // Back from the dialog the cell still holds the focus.
    xwin::attiva(principale);
    ASSERT_EQ(QApplication::focusWidget(), griglia->IMG(6));

    // Far down the grid scrolls to the cell that takes the focus.
    for (int i = 0; i < 20; ++i)
        xwin::tasto(p, Qt::Key_Down);
    QLabel* giu = griglia->IMG(86);
    ASSERT_EQ(QApplication::focusWidget(), giu);
    const QRect vista(griglia->P1()->mapToGlobal(QPoint(0, 0)), griglia->P1()->size());
    EXPECT_TRUE(vista.contains(QRect(giu->mapToGlobal(QPoint(0, 0)), giu->size()))) << "the focused cell is out of sight";
}

TEST_F(FigureTastiera, TheScalePictureIsChosenFromItsPage)
{
    const QString file = figura();
    auto* f = qobject_cast<qz::FBIL*>(tasti::apri(Finestra::FBIL, "MnBANCO1"));
    ASSERT_NE(f, nullptr);
    xwin::conModale([&] { f->SELEZIONA_BILANCIA(1); }, [](QWidget* m) { xwin::tasto(m, Qt::Key_Return); });
    xwin::attiva(principale);
    QAbstractButton* pagina = xwin::pulsante(f, QStringLiteral("Pubblicita'"));
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(tasti::tabFino(f, pagina));
    xwin::tasto(f, Qt::Key_Return);
    ASSERT_TRUE(f->IMMAGINE()->isVisible());
    // In reading order: the picture stands left of "Cancella Immagine".
    ASSERT_TRUE(tasti::tabFino(f, pagina));
    xwin::tasto(f, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f->IMMAGINE()) << "the first Tab from the page button misses the picture";
    ASSERT_TRUE(tasti::tabFino(f, f->IMMAGINE())) << "Tab never reaches the picture";
    xwin::attendiDisegno(f);
    xwin::cattura(f).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/FBIL_immagine_fuoco.png");
    EXPECT_TRUE(tasti::conFile([&] { xwin::tasto(f, Qt::Key_Return); }, file));
    EXPECT_FALSE(f->IMMAGINE()->disegno().isNull());
}

TEST_F(FigureTastiera, TheLogoIsChosenAndInviaIsReached)
{
    const QString file = figura();
    bool scelta = false, invia = false;
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnTX3"); }, [&](QWidget* m) {
        auto* logo = qobject_cast<qz::FrmTXLogo*>(m);
        ASSERT_NE(logo, nullptr);
        xwin::attendiDisegno(logo);
        xwin::attiva(logo);
        QWidget* cornice = logo->BMP()->parentWidget();
        if (tasti::tabFino(logo, cornice, 20)) {
            xwin::attendiDisegno(logo);
            xwin::cattura(logo).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/FrmTXLogo_cornice_fuoco.png");
            scelta = tasti::conFile([&] { xwin::tasto(logo, Qt::Key_Return); }, file);
            xwin::attiva(logo);
            invia = logo->CmdTX()->isEnabled() && tasti::tabFino(logo, logo->CmdTX(), 20);
            EXPECT_EQ(logo->logo().width(), qz::FrmTXLogo::LarghezzaLogo);
        }
        logo->reject();
    }));
    EXPECT_TRUE(scelta) << "the picture frame is never reached or asks for no file";
    EXPECT_TRUE(invia) << "\"Invia\" cannot be reached once the picture is chosen";
}

// Every step of a Tab walk over each page of a loaded article: only the
// control that holds the focus is yellow.
TEST_F(FigureTastiera, TheArticleEditorMarksOneControlAtATime)
{
    qz::Plu* p = articolo();
    ASSERT_NE(p, nullptr);
    QStringList doppi;
    for (int pagina : {0, 1, 2}) {
        ASSERT_TRUE(tasti::tabFino(p, p->BT(pagina)));
        xwin::tasto(p, Qt::Key_Return);
        for (int i = 0; i < 45; ++i)
            altriGialli(p, doppi);
    }
    doppi.removeDuplicates();
    EXPECT_EQ(doppi.join("; ").toStdString(), "");

    // From the picture number Tab goes on, and digits typed then leave it.
    ASSERT_TRUE(tasti::tabFino(p, p->BT(2)));
    xwin::tasto(p, Qt::Key_Return);
    ASSERT_TRUE(tasti::tabFino(p, p->TXT(18)));
    const QString prima = p->TXT(18)->text();
    xwin::tasto(p, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), p->TXT(18));
    EXPECT_FALSE(giallo(p->TXT(18)));
    xwin::tasto(p, Qt::Key_5);
    EXPECT_EQ(p->TXT(18)->text(), prima);
}

// The same rule in the other editors, with a record loaded: a Tab walk
// leaves one yellow box at most, the one that holds the focus.
struct CasoSegno {
    const char* nome;
    Finestra finestra;
    const char* voce;
};

class SegnoTastiera : public xwin::ConPrincipale<::testing::TestWithParam<CasoSegno>> {};

TEST_P(SegnoTastiera, ATabWalkLeavesOneYellowBox)
{
    const CasoSegno c = GetParam();
    QWidget* w = tasti::apri(c.finestra, c.voce);
    ASSERT_NE(w, nullptr) << c.nome;
    // Record 1 by its code and Enter; a question about a new one is answered.
    xwin::conModale([&] {
        xwin::tasto(w, Qt::Key_1);
        xwin::tasto(w, Qt::Key_Return);
    }, [](QWidget* m) { xwin::tasto(m, Qt::Key_Return); });
    xwin::attiva(principale);
    QStringList doppi;
    for (int i = 0; i < 60; ++i)
        altriGialli(w, doppi);
    doppi.removeDuplicates();
    EXPECT_EQ(doppi.join("; ").toStdString(), "") << c.nome;
}

const CasoSegno kSegni[] = {
    {"FBIL", Finestra::FBIL, "MnBANCO1"},
    {"F_OPERATORI", Finestra::F_OPERATORI, "MnOP0"},
    {"F_RICETTE", Finestra::F_RICETTE, "MnPLU1"},
    {"F_TRACCIABILITA", Finestra::F_TRACCIABILITA, "MnPLU2"},
    {"F_NUTRIZIONALI", Finestra::F_NUTRIZIONALI, "MnPLU3"},
    {"F_MERCEOLIGICI", Finestra::F_MERCEOLIGICI, "MnPLU4"},
};

INSTANTIATE_TEST_SUITE_P(Editori, SegnoTastiera, ::testing::ValuesIn(kSegni),
                         [](const ::testing::TestParamInfo<CasoSegno>& i) { return std::string(i.param.nome); });

} // namespace
