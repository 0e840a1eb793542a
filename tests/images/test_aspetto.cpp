// The picture windows as the user sees them inside the main window, at
// their designed outer size and in the fonts this machine has: captions
// that fit, the buttons' colours painted, the grid at its place and the
// status bar at the bottom.
#include "helper_finestre.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <vector>

#include "f_immagini.h"
#include "f_pubblicita.h"
#include "frmtxlogo.h"
#include "layout_prova.h"
#include "menuprincipale.h"
#include "registra_immagini.h"
#include "uclistaimmaggini.h"

using namespace imgtest;
using qztest::rettangoloIn;

namespace {

struct Colore {
    int indice;
    QColor colore;
};

struct Caso {
    const char* nome;
    qz::Finestra finestra;
    QSize esterna;   // designed outer size: 12000 x 8500 and 9000 x 8500 twips
    QRect griglia;   // designed place of LISTIMG
    std::vector<Colore> colori;
};

const Caso kCasi[] = {
    {"GESTIONE IMMAGINI", qz::Finestra::F_IMMAGINI, QSize(800, 567), QRect(245, 65, 371, 346),
     {{0, QColor(199, 216, 241)}, {2, QColor(128, 255, 128)}, {1, QColor(251, 168, 168)}, {8, QColor(249, 225, 130)},
      {5, QColor(169, 239, 239)}, {9, QColor(255, 192, 255)}, {6, QColor(219, 248, 165)}, {7, QColor(254, 199, 220)}}},
    {"GESTIONE PUBBLICITA'", qz::Finestra::F_PUBBLICITA, QSize(600, 567), QRect(40, 65, 371, 286),
     {{1, QColor(219, 248, 165)}, {0, QColor(251, 168, 168)}, {2, QColor(169, 239, 239)}, {3, QColor(219, 248, 165)},
      {4, QColor(254, 199, 220)}, {5, QColor(249, 225, 130)}}},
};

class AspettoImmagini : public FinestraProva {
protected:
    void SetUp() override
    {
        FinestraProva::SetUp();
        qz::REGISTRA_IMMAGINI();
        main = std::make_unique<qz::MENUPRINCIPALE>();
        main->resize(1600, 1150);
        main->show();
    }
    void TearDown() override
    {
        main.reset();
        FinestraProva::TearDown();
    }
    // Opens the window from the main window at its designed outer size,
    // once its first scale is chosen (the listing question answered No).
    qz::FinestraImmagini* apri(const Caso& c)
    {
        db.domande.answer(qz::vbNo);
        auto* w = qobject_cast<qz::FinestraImmagini*>(main->mostraFinestra(c.finestra));
        if (!w)
            return nullptr;
        EXPECT_TRUE(qztest::cornice(w, c.esterna));
        EXPECT_TRUE(caricata(*w));
        QCoreApplication::processEvents();
        return w;
    }
    static QPushButton* cmd(qz::FinestraImmagini* w, int i)
    {
        if (auto* f = qobject_cast<qz::F_IMMAGINI*>(w))
            return f->Cmd(i);
        return qobject_cast<qz::F_PUBBLICITA*>(w)->Cmd(i);
    }
    template <typename T>
    static QList<T*> visibili(QWidget* w)
    {
        QList<T*> r;
        for (T* c : w->findChildren<T*>())
            if (c->isVisibleTo(w))
                r << c;
        return r;
    }

    std::unique_ptr<qz::MENUPRINCIPALE> main;
};

} // namespace

TEST_F(AspettoImmagini, CaptionsFitAndTheButtonsShowTheirColours)
{
    for (const Caso& c : kCasi) {
        SCOPED_TRACE(c.nome);
        qz::FinestraImmagini* w = apri(c);
        ASSERT_TRUE(w);
        for (QPushButton* b : visibili<QPushButton>(w))
            EXPECT_TRUE(qztest::didascaliaEntra(b)) << b->text().toStdString();
        for (QLabel* l : visibili<QLabel>(w))
            EXPECT_TRUE(qztest::didascaliaEntra(l)) << l->text().toStdString();
        for (const Colore& k : c.colori) {
            QPushButton* b = cmd(w, k.indice);
            // Beside the caption, halfway down the face.
            const QColor visto = qztest::colorePitturato(b, QPoint(6, b->height() / 2));
            EXPECT_TRUE(qztest::coloriSimili(visto, k.colore))
                << k.indice << ": " << visto.name().toStdString() << " for " << k.colore.name().toStdString();
        }
        // No two buttons and no two labels share a pixel.
        const QList<QPushButton*> pulsanti = visibili<QPushButton>(w);
        for (int i = 0; i < pulsanti.size(); ++i)
            for (int j = i + 1; j < pulsanti.size(); ++j)
                EXPECT_FALSE(pulsanti[i]->geometry().intersects(pulsanti[j]->geometry()))
                    << pulsanti[i]->text().toStdString() << " / " << pulsanti[j]->text().toStdString();
        const QList<QWidget*> campi = {w->TXT(0), w->TXT(1)};
        for (QLabel* l : visibili<QLabel>(w)) {
            if (l->parentWidget() != w)
                continue;
            for (QWidget* t : campi)
                EXPECT_FALSE(l->geometry().intersects(t->geometry())) << l->text().toStdString();
            for (QLabel* altra : visibili<QLabel>(w)) {
                if (altra != l && altra->parentWidget() == w) {
                    EXPECT_FALSE(l->geometry().intersects(altra->geometry())) << l->text().toStdString();
                }
            }
        }
        main->area()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AspettoImmagini, TheGridKeepsItsPlaceAndTheStatusBarStaysInSight)
{
    for (const Caso& c : kCasi) {
        SCOPED_TRACE(c.nome);
        qz::FinestraImmagini* w = apri(c);
        ASSERT_TRUE(w);
        EXPECT_EQ(rettangoloIn(w->LISTIMG(), w), c.griglia);
        // What the grid draws (its viewport and scroll bar, cut to the
        // grid's own rectangle) stays off every button.
        for (QWidget* parte : {w->LISTIMG()->P1(), static_cast<QWidget*>(w->LISTIMG()->SBAR())}) {
            if (!parte->isVisibleTo(w))
                continue;
            const QRect disegno = rettangoloIn(parte, w).intersected(c.griglia);
            for (QPushButton* b : visibili<QPushButton>(w))
                EXPECT_FALSE(disegno.intersects(b->geometry())) << b->text().toStdString();
        }

        // The status bar lies along the bottom of what the frame leaves,
        // painted apart from the window, and a status text fits it.
        QWidget* barra = w->LINFO()->parentWidget();
        EXPECT_TRUE(barra->isVisible());
        EXPECT_EQ(barra->geometry(), QRect(0, w->height() - 25, w->width(), 25));
        // Its sunken edge stands out from the window.
        const QColor fondo = qztest::colorePitturato(w, QPoint(w->width() - 3, barra->y() - 3));
        EXPECT_FALSE(qztest::coloriSimili(qztest::colorePitturato(w, QPoint(w->width() / 2, barra->y())), fondo, 8));
        // "Accendi display" on the tests' scale leaves its status text.
        QPushButton* accendi = cmd(w, qobject_cast<qz::F_IMMAGINI*>(w) ? 1 : 0);
        QTest::mouseClick(accendi, Qt::LeftButton, {}, accendi->rect().center());
        ASSERT_EQ(w->LINFO()->text(), "STOP SERVER FTP SULLA BILANCIA");
        EXPECT_TRUE(w->rect().contains(rettangoloIn(w->LINFO(), w)));
        EXPECT_TRUE(qztest::didascaliaEntra(w->LINFO()));
        main->area()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AspettoImmagini, TheLogoSizeNoteShowsBothPicturesBesideTheirSizes)
{
    qz::FrmTXLogo w(main.get());
    w.show();
    auto* nota = w.findChild<QFrame*>("NotaDimensioni");
    ASSERT_TRUE(nota);
    EXPECT_EQ(nota->geometry(), QRect(410, 365, 172, 95));
    const char* testi[3] = {"DIMENSIONI MASSIME:", "370 px", "365 px"};
    QList<QWidget*> parti;
    for (int i = 0; i < 3; ++i) {
        auto* l = nota->findChild<QLabel*>(QStringLiteral("Label3_%1").arg(i));
        ASSERT_TRUE(l) << i;
        EXPECT_EQ(l->text(), testi[i]);
        EXPECT_TRUE(qztest::didascaliaEntra(l)) << testi[i];
        parti << l;
    }
    for (int i = 0; i < 2; ++i) {
        auto* figura = nota->findChild<QLabel*>(QStringLiteral("Image1_%1").arg(i));
        ASSERT_TRUE(figura) << i;
        // A drawn picture: some dark strokes on a clear ground.
        const QImage img = figura->grab().toImage();
        int tratti = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                tratti += qGray(img.pixel(x, y)) < 100;
        EXPECT_GT(tratti, 40) << i;
        EXPECT_LT(tratti, img.width() * img.height() / 2) << i;
        parti << figura;
    }
    // Each size stands level with its picture, and nothing overlaps.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(parti[1 + i]->geometry().center().y(), parti[3 + i]->geometry().center().y()) << i;
    for (int i = 0; i < parti.size(); ++i) {
        EXPECT_TRUE(nota->contentsRect().contains(parti[i]->geometry())) << i;
        for (int j = i + 1; j < parti.size(); ++j)
            EXPECT_FALSE(parti[i]->geometry().intersects(parti[j]->geometry())) << i << " " << j;
    }
}
