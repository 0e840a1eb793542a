// A shop's first day with the keyboard alone, on a real X display: the login,
// stray Enter presses in the main window, the menus by their letters, the
// editors closed with Esc and Ctrl+F4, an article added, a transmission and
// the database check, each step a key of a recorded script and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "copione_tastiera.h"
#include "db.h"
#include "f_login.h"
#include "frmcheckdb.h"
#include "giro_tastiera.h"
#include "helper_xwin.h"
#include "ini.h"
#include "menuprincipale.h"
#include "plu.h"
#include "registra_finestre.h"
#include "set_info.h"
#include "state.h"

using qz::Finestra;
using copione::Passo;

namespace {

qz::MENUPRINCIPALE* principale() { return qz::MENUPRINCIPALE::istanza(); }

bool principaleAttiva()
{
    qz::MENUPRINCIPALE* m = principale();
    if (!m || !m->isVisible() || QApplication::activeModalWidget())
        return false;
    if (!m->isActiveWindow())
        xwin::attiva(m);
    return m->isActiveWindow();
}

bool menuAperto(const char* nome)
{
    QMenu* m = principale() ? principale()->findChild<QMenu*>(QLatin1String(nome)) : nullptr;
    return m && m->isVisible();
}

// The child window shown, with the keyboard inside it.
bool apertaConFuoco(Finestra f)
{
    QWidget* w = principale() ? principale()->finestra(f) : nullptr;
    QWidget* fuoco = QApplication::focusWidget();
    return w && w->isVisible() && fuoco && w->isAncestorOf(fuoco);
}

bool chiusa(Finestra f) { return principale() && !principale()->finestra(f); }

void tabFino(QWidget* finestra, QWidget* dove)
{
    for (int i = 0; i < 80 && QApplication::focusWidget() != dove; ++i)
        xwin::tasto(finestra, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dove) << giro::nome(dove).toStdString();
}

// The focus shows on a control the user can use: visible, enabled, framed
// when it is a command.
void fuocoVisibile(QWidget* finestra, const char* dove)
{
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr) << dove << ": no control holds the focus";
    EXPECT_TRUE(finestra->isAncestorOf(f)) << dove << ": the focus is on " << giro::nome(f).toStdString();
    EXPECT_TRUE(f->isVisible() && f->isEnabled()) << dove << ": " << giro::nome(f).toStdString();
    if (giro::comando(f)) {
        auto* cornice = f->findChild<QWidget*>(QStringLiteral("CorniceFuoco"), Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(cornice && cornice->isVisible()) << dove << ": " << giro::nome(f).toStdString() << " unframed";
    }
}

class Giornata : public ::testing::Test {
protected:
    void SetUp() override
    {
        ambiente_ = std::make_unique<xwin::Ambiente>(false);
        archivio_ = qz::LEGGI_INI(QStringLiteral("ATTUALEDB"));
        // Scale 1 offline, the counter's first scale.
        auto db = qz::db::Database::open(archivio_);
        db->execute("UPDATE BILANCE SET IP = '127.0.0.1', Porta = 1001 WHERE ID = 1");
        db->execute("UPDATE BANCHI SET IDBIL01 = 1, FLGTUTTE = 0 WHERE IdBanco = 1");
        db.reset();
        qz::REGISTRA_FINESTRE();
        file_ = QDir(ambiente_->cartella.path()).entryList(QDir::Files);
        file_.removeAll(QStringLiteral("ORBCFG.INI"));
        login_ = qz::F_LOGIN::apri();
        ASSERT_NE(login_, nullptr);
        xwin::attendiDisegno(login_);
        xwin::attiva(login_);
    }
    void TearDown() override
    {
        if (QWidget* m = QApplication::activeModalWidget())
            m->close();
        if (qz::MENUPRINCIPALE* m = principale()) {
            for (QWidget* s : m->area()->subWindowList())
                s->close();
            m->close();
            delete m;
        }
        ambiente_.reset();
    }
    // The database named and open is the one of the start, and the program
    // folder holds no new database.
    void stessoArchivio(const char* dopo)
    {
        EXPECT_EQ(qz::LEGGI_INI(QStringLiteral("ATTUALEDB")), archivio_) << dopo;
        EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, archivio_) << dopo;
        EXPECT_TRUE(qz::Archivio.DB) << dopo;
        QStringList ora = QDir(ambiente_->cartella.path()).entryList(QDir::Files);
        ora.removeAll(QStringLiteral("ORBCFG.INI"));
        for (const QString& f : ora)
            EXPECT_TRUE(file_.contains(f) || !f.endsWith(QStringLiteral(".MDB"), Qt::CaseInsensitive))
                << dopo << ": new file " << f.toStdString();
    }

    std::unique_ptr<xwin::Ambiente> ambiente_;
    QString archivio_;
    QStringList file_;
    qz::F_LOGIN* login_ = nullptr;
};

const Passo accesso = {"password and Enter", {}, "'admin1' enter"};

} // namespace

// A new user taps Enter while looking for what to do: nothing replaces the
// shop's database. The main window opens with no command under the focus;
// one Tabbed to "nuovo database" asks first, and Enter there answers "Annulla".
TEST_F(Giornata, StrayEntersAfterTheLoginChangeNoDatabase)
{
    QList<Passo> passi = {accesso};
    Passo pronta{"the main window is up", principaleAttiva, "", "giornata_00_accesso", [] {
        QWidget* f = QApplication::focusWidget();
        EXPECT_FALSE(giro::comando(f)) << "the first focus is on " << giro::nome(f).toStdString();
    }};
    passi << pronta;
    for (int i = 0; i < 6; ++i)
        passi << Passo{"a stray Enter", [] { return principale() != nullptr; }, "enter"};
    ASSERT_TRUE(copione::recita(passi));
    QTest::qWait(2500);
    ASSERT_NE(principale(), nullptr) << "the main window closed";
    EXPECT_TRUE(principale()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    stessoArchivio("six Enters");

    // On the button itself, Enter asks, and Enter again leaves all as it was.
    QString domanda;
    passi = {
        {"Tab to nuovo database", principaleAttiva, "", "", [] {
             tabFino(principale(), principale()->info()->BINFO(0));
         }},
        {"Enter on it", {}, "enter"},
        {"Enter on the question", [&] {
             QWidget* m = QApplication::activeModalWidget();
             if (m)
                 domanda = xwin::testoModale(m);
             return m != nullptr;
         }, "enter", "giornata_00_nuovo_database"},
        {"the question is gone", [] { return QApplication::activeModalWidget() == nullptr; }, ""},
    };
    ASSERT_TRUE(copione::recita(passi));
    QTest::qWait(2500);
    EXPECT_TRUE(domanda.contains("copia di backup")) << domanda.toStdString();
    ASSERT_NE(principale(), nullptr) << "the main window closed";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    stessoArchivio("Enter on nuovo database");
}

// The whole first day, keys only.
TEST_F(Giornata, AFirstDayWithTheKeyboardAlone)
{
    auto plu = [] { return qobject_cast<qz::Plu*>(principale()->finestra(Finestra::Plu)); };
    auto modale = [] { return QApplication::activeModalWidget(); };
    auto testoMess = [](QWidget* m) {
        auto* l = m ? m->findChild<QLabel*>(QStringLiteral("MESS")) : nullptr;
        return l ? l->text() : QString();
    };
    const QList<Passo> passi = {
        accesso,
        {"the main window is up", principaleAttiva, "", "giornata_01_principale"},
        // The counters: Alt+B, L; Esc closes them.
        {"Alt+B", principaleAttiva, "alt+b"},
        {"LISTA BANCHI", [] { return menuAperto("MnMain0"); }, "l"},
        {"Esc closes the counters", [] { return apertaConFuoco(Finestra::BANCHI); }, "esc", "giornata_02_banchi"},
        // The operators: Alt+O, A; Ctrl+F4 closes them.
        {"Alt+O", [] { return chiusa(Finestra::BANCHI) && principaleAttiva(); }, "alt+o"},
        {"ANAGRAFICA OP.", [] { return menuAperto("MnMain2"); }, "a"},
        {"Ctrl+F4 closes the operators", [] { return apertaConFuoco(Finestra::F_OPERATORI); }, "ctrl+f4",
         "giornata_03_operatori"},
        // F10 opens the first menu, Right the next one, A the articles.
        {"F10", [] { return chiusa(Finestra::F_OPERATORI) && principaleAttiva(); }, "f10"},
        {"Right to PLU", [] { return menuAperto("MnMain0"); }, "right"},
        {"ARTICOLI", [] { return menuAperto("MnMain1"); }, "a", "giornata_04_menu_plu"},
        // A new article: code, Enter, description, price, Salva.
        {"a new code", [&] { return apertaConFuoco(Finestra::Plu) && QApplication::focusWidget() == plu()->TXT(0); },
         "'21' enter"},
        {"OK on ARTICOLO NUOVO!", [] { return QApplication::activeModalWidget() != nullptr; }, "enter"},
        {"its description", [&] {
             if (!principaleAttiva())
                 return false;
             return QApplication::focusWidget() == plu()->TXT(1);
         }, "'PANE COMUNE'"},
        {"to the price", {}, "", "", [&] { tabFino(plu(), plu()->TXT(4)); }},
        {"the price", {}, "backspace '250'"},
        {"to Salva", {}, "", "giornata_05_articolo", [&] { tabFino(plu(), plu()->BT(3)); }},
        {"Salva", {}, "enter", "", [] {
             const auto r = qz::Archivio.DB->select("SELECT Descrizione1, Prezzo FROM \"PLU_001\" WHERE Cod = 21");
             ASSERT_EQ(r.size(), 1);
             EXPECT_EQ(r[0][0].toString(), "PANE COMUNE");
             EXPECT_DOUBLE_EQ(r[0][1].toDouble(), 2.5);
         }},
        {"Esc leaves the editor", [&] { return QApplication::focusWidget() == plu()->TXT(0); }, "esc"},
        // The articles to the scale: Alt+R, T, the first kind button, Enter.
        {"Alt+R", [] { return chiusa(Finestra::Plu) && principaleAttiva(); }, "alt+r"},
        {"TRASMETTI ALLA BILANCIA", [] { return menuAperto("MnMain5"); }, "t"},
        {"to Invia PLU", [&] { return modale() && modale()->isVisible(); }, "", "", [&] {
             tabFino(modale(), xwin::pulsante(modale(), "Invia PLU"));
         }},
        {"Invia PLU", {}, "enter"},
        {"the run ends", [&] { return testoMess(modale()) == "Invio terminato"; }, "", "giornata_06_trasmissione",
         [&] { fuocoVisibile(modale(), "after the transmission"); }},
        {"Esc closes it", {}, "esc"},
        // The database check: Alt+D, V; Enter on "Chiudi" once it ends.
        {"Alt+D", [&] { return !modale() && principaleAttiva(); }, "alt+d"},
        {"VERIFICA DATABASE", [] { return menuAperto("MnMain4"); }, "v"},
        {"the check ends", [&] {
             auto* c = qobject_cast<qz::FrmCHECKDB*>(modale());
             return c && c->finito();
         }, "", "giornata_07_verifica", [&] {
             auto* c = qobject_cast<qz::FrmCHECKDB*>(modale());
             ASSERT_NE(c, nullptr);
             EXPECT_FALSE(c->bottoneStop()->isVisible());
             EXPECT_EQ(QApplication::focusWidget(), c->bottoneChiudi());
             EXPECT_EQ(c->messaggio(), "Completato! Errori trovati = 0");
         }},
        {"Chiudi", {}, "enter"},
        // The end of the day: Alt+U.
        {"USCITA", [&] { return !modale() && principaleAttiva(); }, "alt+u", "giornata_08_fine"},
        {"the program ends", [] { return principale() == nullptr; }, ""},
    };
    EXPECT_TRUE(copione::recita(passi));
}
