// Every child window of the main window, opened as a user opens it (menu,
// toolbar, info bar) inside the real main window on an X display, with an
// administrator logged in: its place and size, its controls, its captions
// and its colours, and a screenshot of each.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "colori_qt.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "set_info.h"
#include "state.h"

using qz::Finestra;

namespace {

// One parameterised test opens each window listed in kCasi by its menu item, toolbar button or
// info bar button, answers the question some of them ask, and compares the result with the look
// that attese builds for it. A case flows from the table through GetParam to the click, then to
// the lookup by Finestra value, and last to xwin::controlla. The same window may appear several
// times under different routes, and all its routes share one expected look. The question must be
// answered before the window is examined.
enum class Via { Menu, Toolbar, Info };

// One row of the table. The name serves as test name, as screenshot name and, without its route
// suffix, as the key of the expected look; the Finestra value selects the branch in attese and the
// window to wait for.
struct CasoFiglia {
    const char* nome;
    Finestra finestra;
    Via via;
    const char* comando;   // menu item or toolbar button; the info bar's button index
    const char* risposta = nullptr;   // the button that answers the question asked on opening
};

QColor colore(int32_t c) { return qz::coloreVb(c); }

// What each window must look like, from its design.
xwin::Attese attese(const CasoFiglia& c)
{
    xwin::Attese a;
    a.nome = QString::fromLatin1(c.nome);
    a.chiave = QString::fromLatin1(c.nome);
    // Names such as BANCHI_toolbar and BANCHI_infobar both reduce to the key BANCHI, while a.nome
    // keeps the full name and so stays distinct for each route. F_IMPORTAPLU_DANEA ends in none of
    // these suffixes and is left whole.
    for (const char* via : {"_toolbar", "_infobar", "_invia", "_banco", "_operatori"})
        if (a.chiave.endsWith(QLatin1String(via)))
            a.chiave.chop(int(qstrlen(via)));
    a.sfondo = colore(qz::Colori.Colore08);
    // Left, top, width and height are in twips, 1440 to the inch: at 96 dpi a width of 15000 is
    // 1000 pixels and a height of 10650 is 710.
    const auto twips = [&](int l, int t, int w, int h) { a.cornice = {l, t, w, h}; };
    // There is no default branch: a window added to kCasi without a case here would be checked
    // with the common background and the default values of Attese only.
    switch (c.finestra) {
    case Finestra::BANCHI: twips(10, 10, 15000, 11000); a.massimizza = false; break;
    case Finestra::FBIL: twips(10, 10, 15000, 10650); break;
    case Finestra::Plu:
        twips(10, 10, 15000, 10000);
        // The Enter-key picture stands inside the search hint, by "invio".
        a.sovrapposti = {{"INFO", "InfoKeyRet"}};
        break;
    case Finestra::F_RICETTE: twips(10, 10, 14000, 10000); a.massimizza = false; break;
    case Finestra::F_NUTRIZIONALI:
    case Finestra::F_TRACCIABILITA: twips(10, 10, 15000, 10650); a.massimizza = false; break;
    case Finestra::F_MERCEOLIGICI:
    case Finestra::F_VELOCE:
    case Finestra::F_OPERATORI: a.senzaLuogo = true; break;   // no size given: what the controls need
    case Finestra::F_IMPORTAPLU_DANEA:
    case Finestra::F_IMPORTAPLU: twips(10, 10, 15000, 9000); break;
    case Finestra::F_PARZIALI:
        twips(10, 10, 17000, 10000);
        // The refresh notice lies behind the tab control.
        a.sovrapposti = {{"Label1", "SSTab1"}};
        break;
    case Finestra::F_TOTALI: twips(10, 10, 15000, 10650); break;
    case Finestra::F_IMMAGINI:
        twips(20, 20, 12000, 8500);
        // Replaces the common background set before the switch; the captions listed next have
        // colours of their own.
        a.sfondo = Qt::white;
        a.colori = {{"Visualizza file sulla bilancia", QColor(199, 216, 241)},
                    {"Spegni display", QColor(128, 255, 128)},
                    {"Accendi display", QColor(251, 168, 168)},
                    {"Elimina immagini selezionate", QColor(249, 225, 130)},
                    {"Upload immagini sulla bilancia", QColor(169, 239, 239)},
                    {"Download immagini dalla bilancia", QColor(255, 192, 255)},
                    {"Seleziona tutte", QColor(219, 248, 165)},
                    {"Nessuna selezione", QColor(254, 199, 220)}};
        break;
    case Finestra::F_PUBBLICITA:
        twips(20, 20, 9000, 8500);
        a.massimizza = false;
        // A default QColor is invalid, which is not the same as black.
        a.sfondo = QColor();   // none given
        a.colori = {{"Spegni Display", QColor(219, 248, 165)},
                    {"Accendi Display", QColor(251, 168, 168)},
                    {"Upload immagini sulla bilancia", QColor(169, 239, 239)},
                    {"Seleziona tutte", QColor(219, 248, 165)},
                    {"Nessuna selezione", QColor(254, 199, 220)},
                    {"Elimina immagini selezionate", QColor(249, 225, 130)}};
        break;
    }
    return a;
}

class Figlie : public xwin::ConPrincipale<::testing::TestWithParam<CasoFiglia>> {};

TEST_P(Figlie, OpensAtItsPlaceWithEveryControlShownAndPainted)
{
    const CasoFiglia c = GetParam();
    switch (c.via) {
    case Via::Menu: xwin::clicMenu(principale, c.comando); break;
    case Via::Toolbar: xwin::clicToolbar(principale, c.comando); break;
    // For the info bar the command is a button index written as text: "1" becomes BINFO(1).
    case Via::Info: xwin::clic(principale->info()->BINFO(QByteArray(c.comando).toInt())); break;
    }
    // Fatal on timeout, because the window is dereferenced further down.
    ASSERT_TRUE(qztest::attendiFinche([&] { return principale->finestra(c.finestra) != nullptr; })) << c.nome;
    // A question asked as the window loads is answered as a user would.
    const bool chiesto = xwin::rispondiModale(c.risposta ? 3000 : 800, [&](QWidget* m) {
        // The text is read while the box is still open, since the click or close below ends it.
        const QString testo = xwin::testoModale(m);
        xwin::attendiDisegno(m);
        xwin::cattura(m).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/" + c.nome + "_domanda.png");
        // Without an expected answer the pointer stays null: the check below then fails and quotes
        // the question, and the box is closed so that the test can go on.
        QAbstractButton* b = c.risposta ? xwin::pulsante(m, QString::fromLatin1(c.risposta)) : nullptr;
        EXPECT_TRUE(b) << c.nome << " asks: " << testo.toStdString();
        if (b)
            xwin::clic(b);
        else
            m->close();
    });
    // Checked both ways: a question nobody expected fails, and so does an expected one that never
    // came.
    EXPECT_EQ(chiesto, c.risposta != nullptr) << c.nome;
    QWidget* w = principale->finestra(c.finestra);
    // The MDI area wraps each child in a QMdiSubWindow, which is the window's parent and carries
    // the frame, the position and the maximise button.
    auto* s = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->isVisible());
    xwin::controlla(w, s, attese(c));

    // Maximised and restored, it comes back where it was.
    const QRect prima = s->geometry();
    // Windows without a maximise button skip this step. The hint is read from the real window, not
    // from the massimizza value in attese.
    if (s->windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) {
        s->showMaximized();
        // The pause runs the event loop so that the resize is processed before the next change of
        // state.
        QTest::qWait(50);
        s->showNormal();
        QTest::qWait(50);
        EXPECT_EQ(s->geometry(), prima) << c.nome;
    }
}

// Rows that leave out the last field get a null risposta and must open without a question; only
// the two F_IMMAGINI rows expect one and answer "No". Names must be unique and made of letters,
// digits and underscores, because GoogleTest uses them as test names.
const CasoFiglia kCasi[] = {
    {"BANCHI", Finestra::BANCHI, Via::Menu, "MnBANCO0"},
    {"BANCHI_toolbar", Finestra::BANCHI, Via::Toolbar, "GESTBANCHI"},
    {"BANCHI_infobar", Finestra::BANCHI, Via::Info, "1"},
    {"FBIL", Finestra::FBIL, Via::Menu, "MnBANCO1"},
    {"FBIL_toolbar", Finestra::FBIL, Via::Toolbar, "BILANCIA"},
    {"Plu", Finestra::Plu, Via::Menu, "MnPLU0"},
    {"Plu_toolbar", Finestra::Plu, Via::Toolbar, "ARTICOLI"},
    {"F_RICETTE", Finestra::F_RICETTE, Via::Menu, "MnPLU1"},
    {"F_RICETTE_toolbar", Finestra::F_RICETTE, Via::Toolbar, "RICETTE"},
    {"F_TRACCIABILITA", Finestra::F_TRACCIABILITA, Via::Menu, "MnPLU2"},
    {"F_TRACCIABILITA_toolbar", Finestra::F_TRACCIABILITA, Via::Toolbar, "LOTTI"},
    {"F_NUTRIZIONALI", Finestra::F_NUTRIZIONALI, Via::Menu, "MnPLU3"},
    {"F_NUTRIZIONALI_toolbar", Finestra::F_NUTRIZIONALI, Via::Toolbar, "NUTRIZIONALI"},
    {"F_MERCEOLIGICI", Finestra::F_MERCEOLIGICI, Via::Menu, "MnPLU4"},
    {"F_VELOCE", Finestra::F_VELOCE, Via::Menu, "MnPLU5"},
    {"F_VELOCE_toolbar", Finestra::F_VELOCE, Via::Toolbar, "VELOCE"},
    {"F_IMPORTAPLU_DANEA", Finestra::F_IMPORTAPLU_DANEA, Via::Menu, "MnPLU6"},
    {"F_IMPORTAPLU", Finestra::F_IMPORTAPLU, Via::Menu, "MnPLU7"},
    {"F_IMPORTAPLU_toolbar", Finestra::F_IMPORTAPLU, Via::Toolbar, "LOGHIPLU"},
    {"F_IMMAGINI", Finestra::F_IMMAGINI, Via::Menu, "MnPLU8", "No"},
    {"F_IMMAGINI_invia", Finestra::F_IMMAGINI, Via::Menu, "MnTX2", "No"},
    {"F_OPERATORI", Finestra::F_OPERATORI, Via::Menu, "MnOP0"},
    {"F_PARZIALI", Finestra::F_PARZIALI, Via::Menu, "MnTOT1"},
    {"F_PARZIALI_toolbar", Finestra::F_PARZIALI, Via::Toolbar, "MONITORVEN"},
    {"F_TOTALI_banco", Finestra::F_TOTALI, Via::Menu, "MnTOT2"},
    {"F_TOTALI_operatori", Finestra::F_TOTALI, Via::Menu, "MnTOT3"},
    {"F_TOTALI_toolbar", Finestra::F_TOTALI, Via::Toolbar, "TOTALI"},
    {"F_PUBBLICITA", Finestra::F_PUBBLICITA, Via::Menu, "MnTX4"},
    {"F_PUBBLICITA_toolbar", Finestra::F_PUBBLICITA, Via::Toolbar, "PUBBLICITA"},
};

// The name generator makes a single row selectable, for example
// Tutte/Figlie.OpensAtItsPlaceWithEveryControlShownAndPainted/FBIL_toolbar.
INSTANTIATE_TEST_SUITE_P(Tutte, Figlie, ::testing::ValuesIn(kCasi),
                         [](const ::testing::TestParamInfo<CasoFiglia>& i) { return std::string(i.param.nome); });

} // namespace
