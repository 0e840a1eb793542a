// The windows driven from the keyboard alone, on a real X display: Tab and
// Shift+Tab walk every control of a window, each command and page button
// among them, every control shows that it holds the focus, Enter presses
// the focused button, and a whole article edit needs no mouse.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "banchi.h"
#include "db.h"
#include "fbil.h"
#include "fmain.h"
#include "giro_tastiera.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "plu.h"
#include "state.h"

using qz::Finestra;

namespace {

using namespace giro;

struct CasoEditor {
    const char* nome;
    Finestra finestra;
    const char* voce;   // menu item that opens it
};

class Tastiera : public xwin::ConPrincipale<::testing::TestWithParam<CasoEditor>> {};

TEST_P(Tastiera, TabAndShiftTabReachEveryCommandAndEveryControlShowsTheFocus)
{
    const CasoEditor c = GetParam();
    xwin::clicMenu(principale, c.voce);
    ASSERT_TRUE(qztest::attendiFinche([&] { return principale->finestra(c.finestra) != nullptr; })) << c.nome;
    QWidget* w = principale->finestra(c.finestra);
    xwin::attendiDisegno(w);
    xwin::attiva(principale);
    ASSERT_TRUE(qztest::attendiFinche([&] { return QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()); }))
        << c.nome << ": opens with the focus on " << nome(QApplication::focusWidget()).toStdString();
    ASSERT_FALSE(comandiVisibili(w).isEmpty());

    const Giro avanti = giraConTab(w, Qt::Key_Tab);
    controllaGiro(w, avanti, c.nome);
    // Tab follows the window as it reads: rows from the top, left to right.
    EXPECT_EQ(controCorrente(w, avanti.visti).join("; ").toStdString(), "") << c.nome;
    controllaGiro(w, giraConTab(w, Qt::Key_Backtab), c.nome);

    // A screenshot with the first command button focused.
    xwin::tasto(w, Qt::Key_Tab);
    for (int i = 0; i < 40 && !comando(QApplication::focusWidget()); ++i)
        xwin::tasto(w, Qt::Key_Tab);
    xwin::attendiDisegno(w);
    xwin::cattura(w).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/" + c.nome + "_fuoco.png");
}

const CasoEditor kEditori[] = {
    {"Plu", Finestra::Plu, "MnPLU0"},
    {"F_RICETTE", Finestra::F_RICETTE, "MnPLU1"},
    {"F_TRACCIABILITA", Finestra::F_TRACCIABILITA, "MnPLU2"},
    {"F_NUTRIZIONALI", Finestra::F_NUTRIZIONALI, "MnPLU3"},
    {"F_MERCEOLIGICI", Finestra::F_MERCEOLIGICI, "MnPLU4"},
    {"F_VELOCE", Finestra::F_VELOCE, "MnPLU5"},
    {"FBIL", Finestra::FBIL, "MnBANCO1"},
    {"BANCHI", Finestra::BANCHI, "MnBANCO0"},
    {"F_OPERATORI", Finestra::F_OPERATORI, "MnOP0"},
};

INSTANTIATE_TEST_SUITE_P(Editori, Tastiera, ::testing::ValuesIn(kEditori),
                         [](const ::testing::TestParamInfo<CasoEditor>& i) { return std::string(i.param.nome); });

// Tab until the focus reaches `dove`, as a user does; false when it never does.
bool tabFino(QWidget* finestra, QWidget* dove)
{
    for (int i = 0; i < 80 && QApplication::focusWidget() != dove; ++i)
        xwin::tasto(finestra, Qt::Key_Tab);
    return QApplication::focusWidget() == dove;
}

class TastieraPlu : public xwin::ConPrincipale<> {};

TEST_F(TastieraPlu, AnArticleIsLoadedEditedOnTwoPagesAndSavedWithTheKeyboardAlone)
{
    qz::Archivio.DB->execute(QStringLiteral(
        "INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo, GGScad, FormatoBCR, Lotto) VALUES (7, 'MELE', 1.5, 3, '0', '0')"));
    xwin::clicMenu(principale, "MnPLU0");
    ASSERT_TRUE(qztest::attendiFinche([] { return principale->finestra(Finestra::Plu) != nullptr; }));
    auto* p = qobject_cast<qz::Plu*>(principale->finestra(Finestra::Plu));
    ASSERT_NE(p, nullptr);
    xwin::attendiDisegno(p);
    xwin::attiva(principale);
    ASSERT_TRUE(qztest::attendiFinche([&] { return QApplication::focusWidget() == p->TXT(0); }));

    // The code, Enter: the article on page "Generali".
    xwin::tasto(p, Qt::Key_7);
    xwin::tasto(p, Qt::Key_Return);
    ASSERT_EQ(p->TXT(1)->text(), "MELE");
    ASSERT_EQ(QApplication::focusWidget(), p->TXT(1));

    // Every button of the loaded article is reached, the page buttons among them.
    const Giro g = giraConTab(p);
    controllaGiro(p, g, "Plu");
    for (int i = 0; i <= 10; ++i)
        EXPECT_TRUE(g.visti.contains(p->BT(i))) << p->BT(i)->text().toStdString();
    // In the order the window reads: the code and the description, the page
    // buttons, the page's fields, then the command rows left to right.
    QList<QWidget*> attesi = {p->TXT(0), p->TXT(1), p->BT(0), p->BT(1), p->BT(2), p->TXT(2), p->TXT(3), p->TXT(4)};
    for (int i : {3, 4, 5, 6, 7, 10, 9, 8})
        attesi.append(p->BT(i));
    QList<QWidget*> ordine;
    for (QWidget* v : g.visti)
        if (attesi.contains(v))
            ordine.append(v);
    const qsizetype da = ordine.indexOf(p->TXT(0));
    ASSERT_GE(da, 0);
    std::rotate(ordine.begin(), ordine.begin() + da, ordine.end());
    QStringList visto, atteso;
    for (QWidget* v : ordine)
        visto << nome(v);
    for (QWidget* v : attesi)
        atteso << nome(v);
    EXPECT_EQ(visto.join(", ").toStdString(), atteso.join(", ").toStdString());

    // The price: cleared and typed.
    ASSERT_TRUE(tabFino(p, p->TXT(4)));
    xwin::tasto(p, Qt::Key_Backspace);
    for (Qt::Key k : {Qt::Key_2, Qt::Key_5, Qt::Key_0})
        xwin::tasto(p, k);

    // Page "Etichetta" with Enter on its button; the days of expiry there.
    ASSERT_TRUE(tabFino(p, p->BT(1)));
    xwin::tasto(p, Qt::Key_Return);
    ASSERT_TRUE(p->TXT(12)->isVisible());
    ASSERT_TRUE(tabFino(p, p->TXT(12)));
    xwin::tasto(p, Qt::Key_Backspace);
    xwin::tasto(p, Qt::Key_9);

    // "Salva" with Enter.
    ASSERT_TRUE(tabFino(p, p->BT(3)));
    xwin::tasto(p, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), p->TXT(0));
    EXPECT_TRUE(p->TXT(1)->text().isEmpty());
    EXPECT_DOUBLE_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT Prezzo FROM \"PLU_001\" WHERE Cod = 7")).toDouble(), 2.5);
    EXPECT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT GGScad FROM \"PLU_001\" WHERE Cod = 7")).toInt(), 9);
    EXPECT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT Descrizione1 FROM \"PLU_001\" WHERE Cod = 7")).toString(), "MELE");

    // Esc leaves the editor as "Esci" does.
    xwin::tasto(p, Qt::Key_Escape);
    EXPECT_TRUE(qztest::attendiFinche([] { return principale->finestra(Finestra::Plu) == nullptr; }));
}

// A loaded record, page by page: Tab reads each page from the top, left to
// right, and reaches the page's own boxes.
class TastieraPagine : public xwin::ConPrincipale<> {};

QWidget* apriConFuoco(Finestra f, const char* voce)
{
    xwin::clicMenu(xwin::Principale::principale, voce);
    if (!qztest::attendiFinche([&] { return xwin::Principale::principale->finestra(f) != nullptr; }))
        return nullptr;
    QWidget* w = xwin::Principale::principale->finestra(f);
    xwin::attendiDisegno(w);
    xwin::attiva(xwin::Principale::principale);
    qztest::attendiFinche([&] { return QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()); });
    return w;
}

// Opens each page with Enter on its button and walks it.
void leggiPagine(QWidget* w, const QList<QAbstractButton*>& pagine, const QList<QWidget*>& raggiunti, const char* chi)
{
    QList<QWidget*> visti;
    for (QAbstractButton* p : pagine) {
        ASSERT_NE(p, nullptr) << chi;
        ASSERT_TRUE(tabFino(w, p)) << chi << ": " << nome(p).toStdString();
        xwin::tasto(w, Qt::Key_Return);
        xwin::attendiDisegno(w);
        const Giro g = giraConTab(w);
        EXPECT_TRUE(g.bloccato.isEmpty()) << chi << ": Tab stays in " << g.bloccato.toStdString();
        EXPECT_EQ(controCorrente(w, g.visti).join("; ").toStdString(), "") << chi << ", page " << nome(p).toStdString();
        visti += g.visti;
    }
    for (QWidget* r : raggiunti)
        EXPECT_TRUE(visti.contains(r)) << chi << ": " << nome(r).toStdString() << " never takes the focus";
}

TEST_F(TastieraPagine, ACounterLoadedFromItsListWithEnterReadsInOrderOnEveryPage)
{
    auto* b = qobject_cast<qz::BANCHI*>(apriConFuoco(Finestra::BANCHI, "MnBANCO0"));
    ASSERT_NE(b, nullptr);
    auto* lista = b->findChild<QTreeWidget*>(QStringLiteral("LISTA"));
    ASSERT_NE(lista, nullptr);
    // A second counter with "Nuovo banco", then the last row of the list with Enter.
    ASSERT_TRUE(tabFino(b, xwin::pulsante(b, QStringLiteral("Nuovo banco"))));
    xwin::tasto(b, Qt::Key_Return);
    ASSERT_GE(lista->topLevelItemCount(), 2);
    const QString ultimo = lista->topLevelItem(lista->topLevelItemCount() - 1)->text(1);
    ASSERT_TRUE(tabFino(b, lista));
    xwin::tasto(b, Qt::Key_End);
    xwin::tasto(b, Qt::Key_Return);
    ASSERT_TRUE(b->TXT(0)->isVisible());
    EXPECT_EQ(b->TXT(0)->text().toStdString(), ultimo.toStdString());
    leggiPagine(b, {b->BT(0), b->BT(1), b->BT(2)}, {b->TXT(0), b->TXT(1), b->TXT(8), b->TXT(9), b->TXT(20)}, "BANCHI");
}

TEST_F(TastieraPagine, ALoadedScaleReadsInOrderOnEveryPage)
{
    auto* f = qobject_cast<qz::FBIL*>(apriConFuoco(Finestra::FBIL, "MnBANCO1"));
    ASSERT_NE(f, nullptr);
    xwin::conModale([&] { f->SELEZIONA_BILANCIA(1); }, [](QWidget* m) { xwin::tasto(m, Qt::Key_Return); });
    xwin::attiva(principale);
    QList<QAbstractButton*> pagine;
    for (const char* t : {"Intestazione", "Corpo Scontrino", "Opzioni", "Testi Fissi"})
        pagine << xwin::pulsante(f, QString::fromLatin1(t));
    leggiPagine(f, pagine, {f->TXT(1), f->TXT(2)}, "FBIL");
}

TEST_F(TastieraPagine, ALoadedSheetReadsInOrder)
{
    const std::pair<Finestra, const char*> schede[] = {{Finestra::F_TRACCIABILITA, "MnPLU2"},
                                                       {Finestra::F_NUTRIZIONALI, "MnPLU3"}};
    for (const auto& [f, voce] : schede) {
        QWidget* w = apriConFuoco(f, voce);
        ASSERT_NE(w, nullptr) << voce;
        xwin::tasto(w, Qt::Key_1);
        xwin::conModale([&] { xwin::tasto(w, Qt::Key_Return); }, [](QWidget* m) { xwin::tasto(m, Qt::Key_Return); });
        xwin::attiva(principale);
        QWidget* riga = w->findChild<QWidget*>(QStringLiteral("TXT41"));
        ASSERT_TRUE(riga && riga->isVisible()) << voce;
        const Giro g = giraConTab(w);
        controllaGiro(w, g, voce);
        EXPECT_TRUE(g.visti.contains(riga)) << voce;
        EXPECT_EQ(controCorrente(w, g.visti).join("; ").toStdString(), "") << voce;
        svuota();
    }
}

class TastieraRicetta : public xwin::ConPrincipale<> {};

TEST_F(TastieraRicetta, ALoadedRecipeTakesItsFontListAndGridIntoTheTabWalk)
{
    xwin::clicMenu(principale, "MnPLU1");
    ASSERT_TRUE(qztest::attendiFinche([] { return principale->finestra(Finestra::F_RICETTE) != nullptr; }));
    QWidget* w = principale->finestra(Finestra::F_RICETTE);
    xwin::attendiDisegno(w);
    xwin::attiva(principale);
    ASSERT_TRUE(qztest::attendiFinche([&] { return QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()); }));
    xwin::tasto(w, Qt::Key_1);
    // A new recipe: its notice is closed with Enter too.
    const bool avviso = xwin::conModale([&] { xwin::tasto(w, Qt::Key_Return); },
                                        [](QWidget* m) { xwin::tasto(m, Qt::Key_Return); });
    EXPECT_TRUE(avviso);
    xwin::attiva(principale);
    QWidget* font = w->findChild<QWidget*>(QStringLiteral("BOX0"));
    ASSERT_TRUE(font && font->isVisible());
    const Giro g = giraConTab(w);
    controllaGiro(w, g, "F_RICETTE");
    EXPECT_TRUE(g.visti.contains(font));
    EXPECT_EQ(controCorrente(w, g.visti).join("; ").toStdString(), "");
}

class TastieraSimbal : public xwin::ConPrincipale<> {};

TEST_F(TastieraSimbal, EveryControlIsReachedEnterStartsTheListenerAndTheLongestStatusFits)
{
    simbal::FMAIN f;
    f.show();
    xwin::attendiDisegno(&f);
    xwin::attiva(&f);
    f.PORTA->setFocus();
    f.STORICO->setPlainText(QStringLiteral("RIGA\n").repeated(40));
    Giro g = giraConTab(&f);
    controllaGiro(&f, g, "SIMBAL");
    EXPECT_TRUE(g.visti.contains(f.STORICO));
    f.STORICO->setFocus();
    xwin::attendiDisegno(&f);
    xwin::cattura(&f).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/SIMBAL_fuoco.png");

    // Enter on the focused "AVVIA" starts listening.
    f.PORTA->setText(QString::number(20000 + QCoreApplication::applicationPid() % 20000));
    ASSERT_TRUE(tabFino(&f, f.CmdGO));
    xwin::tasto(&f, Qt::Key_Return);
    EXPECT_TRUE(f.inAscolto()) << f.AVVISO->text().toStdString();
    ASSERT_TRUE(tabFino(&f, f.CmdSTOP));
    xwin::tasto(&f, Qt::Key_Enter);
    EXPECT_FALSE(f.inAscolto());

    // The longest status shows whole: its first and last columns stay background.
    f.AVVISO->setText(QStringLiteral("CONNESSIONE DA 255.255.255.255 RIFIUTATA: TROPPE CONNESSIONI"));
    xwin::attendiDisegno(&f);
    const QImage avviso = xwin::cattura(f.AVVISO);
    const QRgb sfondo = avviso.pixel(0, 0);
    int inchiostro = 0;
    for (int y = 0; y < avviso.height(); ++y)
        for (int x = 0; x < avviso.width(); ++x) {
            const bool bordo = x < 3 || x >= avviso.width() - 3;
            if (avviso.pixel(x, y) != sfondo) {
                ++inchiostro;
                EXPECT_FALSE(bordo) << "status cut at x " << x;
                if (bordo)
                    return;
            }
        }
    EXPECT_GT(inchiostro, 0);

    // The history's scroll bar shows a handle: its top, where the handle
    // stands, differs from its empty groove further down.
    QScrollBar* barra = f.STORICO->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    barra->setValue(0);
    xwin::attendiDisegno(&f);
    const QImage b = xwin::cattura(barra);
    const int x = b.width() / 2;
    QStyleOptionSlider o;
    o.initFrom(barra);
    o.orientation = Qt::Vertical;
    o.minimum = barra->minimum();
    o.maximum = barra->maximum();
    o.sliderPosition = o.sliderValue = barra->value();
    o.singleStep = barra->singleStep();
    o.pageStep = barra->pageStep();
    const QRect maniglia = barra->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, barra);
    const QRect solco = barra->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarAddPage, barra);
    ASSERT_TRUE(maniglia.isValid() && solco.isValid());
    EXPECT_NE(b.pixel(x, maniglia.center().y()), b.pixel(x, solco.center().y())) << "no handle seen";
}

} // namespace
