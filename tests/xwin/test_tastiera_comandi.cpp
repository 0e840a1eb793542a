// The main window's commands from the keyboard, on a real X display: the
// menu bar shows where the keyboard is and opens by its letters and F10,
// child windows close with Esc and Ctrl+F4, the database check says what it
// would blank before it does, and a control holds the focus after a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include "copione_tastiera.h"
#include "db.h"
#include "frmcheckdb.h"
#include "giro_tastiera.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "state.h"

using qz::Finestra;

namespace {

class TastieraComandi : public xwin::ConPrincipale<> {
protected:
    void SetUp() override
    {
        xwin::attiva(principale);
        principale->area()->setFocus();
    }
    void TearDown() override
    {
        if (QWidget* p = QApplication::activePopupWidget())
            p->close();
        xwin::ConPrincipale<>::TearDown();
    }
    static QMenu* menu(const char* nome) { return principale->findChild<QMenu*>(QLatin1String(nome)); }
    static void premi(const char* tasti)
    {
        for (const QString& t : copione::gettoniDi(QString::fromLatin1(tasti))) {
            copione::premi(t);
            QCoreApplication::processEvents();
        }
    }
};

// Pixels of the rectangle plainly changed between two captures.
int cambiati(const QImage& a, const QImage& b, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) >= 60)
                ++n;
        }
    return n;
}

} // namespace

TEST_F(TastieraComandi, AltAndF10ShowWhereTheKeyboardIsOnTheMenuBarAndLettersOpenTheMenus)
{
    QMenuBar* barra = principale->menuBar();
    xwin::attendiDisegno(barra);
    const QImage prima = xwin::cattura(barra);
    const QList<QAction*> titoli = barra->actions();

    // Alt: the first title is the active one, and shows it.
    premi("alt");
    ASSERT_TRUE(copione::entro(8000, [&] { return barra->activeAction() == titoli.value(0); }));
    xwin::attendiDisegno(barra);
    const QImage alt = xwin::cattura(barra);
    alt.save(copione::cartella() + "/menu_alt.png");
    const QRect primo = barra->actionGeometry(titoli[0]);
    EXPECT_GE(cambiati(prima, alt, primo), primo.width() * primo.height() / 3) << "the active title looks as before";
    // Tab walks the titles, a second Alt leaves the bar as it was.
    premi("tab");
    EXPECT_EQ(barra->activeAction(), titoli.value(1));
    premi("backtab");
    EXPECT_EQ(barra->activeAction(), titoli.value(0));
    premi("alt");
    EXPECT_TRUE(copione::entro(8000, [&] { return barra->activeAction() == nullptr; }));

    // F10 opens the first menu; Esc closes it.
    premi("f10");
    ASSERT_TRUE(copione::entro(8000, [&] { return menu("MnMain0")->isVisible(); }));
    xwin::attendiDisegno(menu("MnMain0"));
    xwin::cattura(principale).save(copione::cartella() + "/menu_f10.png");
    premi("esc esc");
    EXPECT_TRUE(copione::entro(8000, [&] { return !menu("MnMain0")->isVisible(); }));

    // Each menu opens by its title's letter, each item runs by its own.
    struct Caso {
        const char* tasti;
        const char* menu;
        const char* voce;   // the item's letter
        Finestra finestra;
    };
    const Caso casi[] = {
        {"alt+b", "MnMain0", "g", Finestra::FBIL},
        {"alt+p", "MnMain1", "m", Finestra::F_MERCEOLIGICI},
        {"alt+t", "MnMain3", "p", Finestra::F_PARZIALI},
        {"alt+r", "MnMain5", "p", Finestra::F_PUBBLICITA},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tasti);
        xwin::attiva(principale);
        premi(c.tasti);
        ASSERT_TRUE(copione::entro(8000, [&] { return menu(c.menu)->isVisible(); }));
        xwin::attendiDisegno(menu(c.menu));
        xwin::cattura(principale).save(copione::cartella() + "/menu_lettere_" + c.menu + ".png");
        premi(c.voce);
        EXPECT_TRUE(copione::entro(8000, [&] { return principale->finestra(c.finestra) != nullptr; }));
        svuota();
    }
}

// Every child window closes from the keyboard, as with its close box; once
// the last has gone no command button holds the focus.
TEST_F(TastieraComandi, EscAndCtrlF4CloseChildWindowsAndTheFocusLeavesNoCommandUnderEnter)
{
    struct Caso {
        const char* voce;
        Finestra finestra;
        const char* tasto;
    };
    const Caso casi[] = {
        {"MnOP0", Finestra::F_OPERATORI, "esc"},    {"MnOP0", Finestra::F_OPERATORI, "ctrl+f4"},
        {"MnBANCO0", Finestra::BANCHI, "esc"},      {"MnBANCO0", Finestra::BANCHI, "ctrl+f4"},
        {"MnPLU4", Finestra::F_MERCEOLIGICI, "esc"}, {"MnTOT2", Finestra::F_TOTALI, "ctrl+f4"},
        {"MnBANCO1", Finestra::FBIL, "esc"},        {"MnPLU1", Finestra::F_RICETTE, "esc"},
        {"MnPLU2", Finestra::F_TRACCIABILITA, "esc"}, {"MnPLU3", Finestra::F_NUTRIZIONALI, "ctrl+f4"},
        {"MnPLU5", Finestra::F_VELOCE, "esc"},      {"MnTOT1", Finestra::F_PARZIALI, "esc"},
        {"MnPLU8", Finestra::F_IMMAGINI, "esc"},    {"MnTX4", Finestra::F_PUBBLICITA, "ctrl+f4"},
        {"MnPLU6", Finestra::F_IMPORTAPLU_DANEA, "esc"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.voce) + " " + c.tasto);
        QWidget* w = xwin::apriDaMenu(principale, c.voce, c.finestra);
        ASSERT_NE(w, nullptr);
        xwin::attiva(principale);
        ASSERT_TRUE(copione::entro(8000, [&] { return QApplication::focusWidget() && w->isAncestorOf(QApplication::focusWidget()); }));
        premi(c.tasto);
        EXPECT_TRUE(copione::entro(8000, [&] { return principale->finestra(c.finestra) == nullptr; }));
        EXPECT_TRUE(copione::entro(8000, [&] { return principale->area()->subWindowList().isEmpty(); }));
        QTest::qWait(100);
        QWidget* f = QApplication::focusWidget();
        EXPECT_FALSE(giro::comando(f)) << "the focus went to " << giro::nome(f).toStdString();
    }
}

// The check lists what it would blank, with the article and its text, and
// asks once: Enter answers "NO" and keeps it. Once it ends, "Interrompi" is
// gone and "Chiudi" holds the focus.
TEST_F(TastieraComandi, TheDatabaseCheckNamesTheTextItWouldBlankAndNoKeepsIt)
{
    const QString plu = qz::Archivio.PLU->table();
    qz::Archivio.DB->execute("DELETE FROM \"" + plu + "\" WHERE Cod = 501");
    qz::Archivio.DB->execute("INSERT INTO \"" + plu + "\" (Cod, Descrizione1, Prezzo, FormatoBCR, Lotto) "
                             "VALUES (501, ?, 1, '0', '0')", {QString::fromUtf8("ALTA QUALITÀ")});
    struct Caso {
        const char* risposta;   // keys on the question
        const char* testo;      // what Descrizione1 holds afterwards
    };
    const Caso casi[] = {{"enter", "ALTA QUALITÀ"}, {"tab enter", " "}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.risposta);
        QString domanda, elenco, stato;
        bool stop = true;
        QWidget* fuoco = nullptr;
        QPushButton* chiudi = nullptr;
        auto check = [] { return qobject_cast<qz::FrmCHECKDB*>(QApplication::activeModalWidget()); };
        const QList<copione::Passo> passi = {
            {"Alt+D", {}, "alt+d"},
            {"VERIFICA DATABASE", [&] { return menu("MnMain4")->isVisible(); }, "v"},
            {"the question", [&] {
                 QWidget* m = QApplication::activeModalWidget();
                 return m && m->isVisible() && !qobject_cast<qz::FrmCHECKDB*>(m);
             }, c.risposta, "verifica_domanda"},
            {"the end", [&] { return check() && check()->finito(); }, "", "verifica_fine", [&] {
                 stop = check()->bottoneStop()->isVisible();
                 fuoco = QApplication::focusWidget();
                 chiudi = check()->bottoneChiudi();
                 if (auto* e = check()->findChild<QPlainTextEdit*>(QStringLiteral("ELENCO")))
                     elenco = e->toPlainText();
                 stato = check()->messaggio();
             }},
            {"Enter on Chiudi", {}, "enter"},
            {"closed", [] { return QApplication::activeModalWidget() == nullptr; }, ""},
        };
        // The question's text, read while it shows.
        QTimer spia;
        QObject::connect(&spia, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && !qobject_cast<qz::FrmCHECKDB*>(m) && domanda.isEmpty())
                domanda = xwin::testoModale(m);
        });
        spia.start(50);
        xwin::attiva(principale);
        EXPECT_TRUE(copione::recita(passi));
        spia.stop();
        const QString riga = plu + QString::fromUtf8(" PLU 501 Descrizione1: \"ALTA QUALITÀ\" -> \" \"");
        EXPECT_TRUE(domanda.contains(riga)) << domanda.toStdString();
        EXPECT_TRUE(elenco.contains(riga)) << elenco.toStdString();
        EXPECT_FALSE(stop) << "Interrompi still shown";
        EXPECT_EQ(fuoco, chiudi) << giro::nome(fuoco).toStdString();
        EXPECT_TRUE(stato.startsWith("Completato! Errori trovati = 1")) << stato.toStdString();
        EXPECT_EQ(qz::Archivio.DB->scalar("SELECT Descrizione1 FROM \"" + plu + "\" WHERE Cod = 501").toString(),
                  QString::fromUtf8(c.testo));
    }
    qz::Archivio.DB->execute("DELETE FROM \"" + plu + "\" WHERE Cod = 501");
}

// After a transmission or a reception ends, a control of the window holds
// the focus and shows it.
TEST_F(TastieraComandi, AfterARunEndsAControlHoldsTheVisibleFocus)
{
    struct Caso {
        const char* voce;
        const char* pulsante;
        const char* schermata;
    };
    const Caso casi[] = {
        {"MnTX0", "Invia PLU", "fuoco_dopo_trasmissione"},
        {"MnTX0", "Invia Dati Bilancia", "fuoco_dopo_trasmissione_bilancia"},
        {"MnTOT0", "Parziali Banco", "fuoco_dopo_ricezione"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.pulsante);
        bool aperta = false;
        QString fuoco;          // the control holding the focus, when usable
        bool segnato = false;
        EXPECT_TRUE(xwin::conModale([&] { xwin::clicMenu(principale, c.voce); }, [&](QWidget* m) {
            aperta = true;
            xwin::attendiDisegno(m);
            xwin::attiva(m);
            QAbstractButton* b = xwin::pulsante(m, c.pulsante);
            ASSERT_NE(b, nullptr);
            for (int i = 0; i < 60 && QApplication::focusWidget() != b; ++i)
                xwin::tasto(m, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), b);
            // Enter on the button; a question before the run answered "yes".
            QTimer si;
            QObject::connect(&si, &QTimer::timeout, [m] {
                QWidget* q = QApplication::activeModalWidget();
                if (q && q != m && q->isVisible())
                    xwin::tasto(q, Qt::Key_Return);
            });
            si.start(100);
            auto* stop = m->findChild<QPushButton*>(QStringLiteral("BT_STOP"));
            QTimer::singleShot(0, [m] { xwin::tasto(m, Qt::Key_Return); });
            EXPECT_TRUE(copione::entro(5000, [&] { return stop->isVisible(); })) << "no run started";
            EXPECT_TRUE(copione::entro(15000, [&] { return !stop->isVisible() && QApplication::activeModalWidget() == m; }));
            si.stop();
            // No window manager gives the window back the keyboard after a question.
            xwin::attiva(m);
            QTest::qWait(200);
            xwin::attendiDisegno(m);
            xwin::cattura(m).save(copione::cartella() + "/" + c.schermata + ".png");
            QWidget* f = QApplication::focusWidget();
            if (f && m->isAncestorOf(f) && f->isVisible() && f->isEnabled())
                fuoco = giro::nome(f);
            if (f && giro::comando(f)) {
                auto* cornice = f->findChild<QWidget*>(QStringLiteral("CorniceFuoco"), Qt::FindDirectChildrenOnly);
                segnato = cornice && cornice->isVisible();
            } else {
                segnato = f != nullptr;
            }
            xwin::tasto(m, Qt::Key_Escape);
        }));
        ASSERT_TRUE(aperta);
        EXPECT_FALSE(fuoco.isEmpty()) << "no control of the window holds the focus";
        EXPECT_TRUE(segnato) << fuoco.toStdString() << " shows no focus";
        EXPECT_TRUE(copione::entro(8000, [] { return QApplication::activeModalWidget() == nullptr; }));
    }
}
