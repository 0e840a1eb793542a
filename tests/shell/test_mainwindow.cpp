// The main window on a real database: caption, toolbar, menus, child
// windows, the scale requests, the settings access, SIMBAL and the closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "database.h"
#include "db.h"
#include "f_attesa.h"
#include "f_login.h"
#include "f_setting.h"
#include "ini.h"
#include "link.h"
#include "menuprincipale.h"
#include "set_info.h"
#include "startup.h"
#include "state.h"
#include "testsupport.h"

using qz::Finestra;
using qz::MENUPRINCIPALE;
using qz::Modale;

namespace {

// A child window that may refuse to close, as an editor with an unsaved record.
class Editor : public QWidget {
public:
    // Both pointers belong to the test and must stay valid until the last close. Passing rifiuta
    // as a pointer lets the test change the answer while the window is open; null means the window
    // always agrees.
    explicit Editor(const QString& nome, QStringList* chiusi, bool* rifiuta = nullptr)
        : nome_(nome), chiusi_(chiusi), rifiuta_(rifiuta)
    {
        setWindowTitle(nome);
    }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // An ignored event makes QWidget::close() return false, and the name is not recorded, so
        // chiusi lists only the windows that really closed.
        if (rifiuta_ && *rifiuta_) {
            e->ignore();
            return;
        }
        *chiusi_ << nome_;
        e->accept();
    }

private:
    QString nome_;
    QStringList* chiusi_;
    bool* rifiuta_;
};

// Used to empty the registry around each test. A window missing from this list would keep the
// factory of one test into the next.
const Finestra kTutte[] = {Finestra::BANCHI, Finestra::FBIL, Finestra::Plu, Finestra::F_RICETTE,
                           Finestra::F_TRACCIABILITA, Finestra::F_NUTRIZIONALI, Finestra::F_MERCEOLIGICI,
                           Finestra::F_VELOCE, Finestra::F_IMPORTAPLU_DANEA, Finestra::F_IMPORTAPLU,
                           Finestra::F_IMMAGINI, Finestra::F_OPERATORI, Finestra::F_PARZIALI,
                           Finestra::F_TOTALI, Finestra::F_PUBBLICITA};

// Starts the program on a new folder, logs in as administrator and lets each test open the main
// window with apri(), usually after registering the child windows it needs. The registry,
// Operatore, Connessione and StatoProgramma are global, so a test can prepare them before opening
// and read them afterwards. TearDown removes whatever windows are left, including the restart and
// login windows, which are not children of the main window.
class FinestraPrincipale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty factory stands for a window that is not built, and its menu entries stay
        // disabled until a test registers a real one.
        for (Finestra f : kTutte)
            registraFinestra(f, nullptr);
        for (Modale m : {Modale::FTX, Modale::FRX, Modale::FrmTXLogo})
            registraModale(m, nullptr);
        qz::setFineProgramma([this] { ++fine; });
        pf.write("ORBCFG.INI", "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\nCODICE_SETTING=4321\r\n");
        dom.answerFile(pf.file("ARCHIVIO.MDB"));
        ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
        // The main window takes its rights from the current operator, and the password of operator
        // 1 gives a master.
        ASSERT_TRUE(qz::VERIFICA_OPERATORE("admin1", false))
            << pf.read("LOG_TX.TXT").toStdString() << dom.asked.join("|").toStdString();
        // Only the questions are forgotten here. The file request made by the start stays in
        // fileRequests, and a later test counts it.
        dom.asked.clear();
    }
    void TearDown() override
    {
        // A test may have closed the window already; the QPointer is then null and the delete does
        // nothing. When the window still exists, deleting it skips the close event, so no editor
        // can refuse.
        delete w;
        QList<QPointer<QWidget>> finestre;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<qz::F_ATTESA*>(t) || qobject_cast<qz::F_LOGIN*>(t))
                finestre << t;
        qDeleteAll(finestre);
        // Factories registered by the tests capture their local variables by reference, and those
        // are gone by now.
        for (Finestra f : kTutte)
            registraFinestra(f, nullptr);
        for (Modale m : {Modale::FTX, Modale::FRX, Modale::FrmTXLogo})
            registraModale(m, nullptr);
        qz::CHIUDE_DB();
        qz::setFineProgramma({});
    }
    MENUPRINCIPALE* apri()
    {
        // Any earlier window must be deleted first, because w follows only the newest one.
        w = new MENUPRINCIPALE;
        w->show();
        return w;
    }
    // Menu items and toolbar buttons are both actions with object names, so one search reaches
    // either kind. An unknown name gives null.
    QAction* voce(const char* nome) const { return w->findChild<QAction*>(nome); }
    void aggiungiBilancia(int id, int banco, const QString& ip, int porta = 1001, int modello = 1)
    {
        qz::Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (?, ?, ?, ?, ?)",
                                 {id, banco, modello, porta, ip});
    }
    // Registers a modal window that records the request it was opened with.
    void registraRegistratore(Modale m, QStringList* aperture, const QString& nome)
    {
        registraModale(m, [aperture, nome](QWidget* owner, const qz::RichiestaT& richiesta) {
            *aperture << QStringLiteral("%1 %2:%3 %4 %5")
                             .arg(nome, qz::Connessione.IP, qz::Connessione.Porta)
                             .arg(richiesta.Tipo)
                             .arg(owner == MENUPRINCIPALE::istanza() ? "main" : "?");
        });
    }

    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    // Becomes null by itself when the window is destroyed, which is why the tests write w &&
    // w->isVisible() after a close.
    QPointer<MENUPRINCIPALE> w;
    int fine = 0;
};

TEST_F(FinestraPrincipale, CaptionAndToolbar)
{
    apri();
    EXPECT_EQ(w->windowTitle(), " CONFIGURATORE BILANCE ORBELA RODIDU - Versione N. 0.47 ** BETA **");
    EXPECT_EQ(w->area()->background().color(), QColor(Qt::white));

    struct Pulsante {
        const char* chiave;
        const char* suggerimento;
    };
    // A null pair marks the place of a separator. The list has 22 entries in toolbar order, and
    // the size check below must pass before the loop may index both lists.
    const Pulsante attesi[] = {
        {"GESTBANCHI", "Gestione dei banchi"}, {"BILANCIA", "Configura le bilance"}, {nullptr, nullptr},
        {"ARTICOLI", "Gestione dei PLU bilancia"}, {"RICETTE", "Ricette dei PLU"},
        {"LOTTI", "Lotti e tracciabilita'"}, {"NUTRIZIONALI", "Schede nutrizionali"},
        {"LOGHIPLU", "Gestione Immagini PLU"}, {"PUBBLICITA", "Pubblicita"}, {nullptr, nullptr},
        {"SEND", "Trasmetti alla bilancia"}, {"RECEIVE", "Riceve dati dalla bilancia"},
        {"LOGOTX", "Invia un logo grafico"}, {nullptr, nullptr},
        {"CLOSE", "Riceve totali dalle bilance"}, {"TOTALI", "Visualizza totali banco"},
        {"TOTALIOP", "Visualizza totali operatori"}, {nullptr, nullptr},
        {"VELOCE", "Cambio prezzo veloce"}, {"MONITORVEN", "Monitor vendite"}, {nullptr, nullptr},
        {"USCITA", "Uscita dal programma"}};
    const QList<QAction*> azioni = w->toolbar()->actions();
    ASSERT_EQ(azioni.size(), 22);
    for (int i = 0; i < 22; ++i) {
        SCOPED_TRACE(i + 1);
        if (!attesi[i].chiave) {
            EXPECT_TRUE(azioni[i]->isSeparator());
            continue;
        }
        EXPECT_EQ(azioni[i]->objectName(), attesi[i].chiave);
        EXPECT_EQ(azioni[i]->toolTip(), attesi[i].suggerimento);
        EXPECT_FALSE(azioni[i]->icon().isNull());
        // The buttons show an icon only, so the tooltip is the one text that tells the user what
        // they do.
        EXPECT_TRUE(azioni[i]->text().isEmpty());
    }
}

TEST_F(FinestraPrincipale, MenusAndTheirItems)
{
    apri();
    // Every title and item carries a mnemonic, none taken twice in its menu.
    auto senzaMnemonici = [](const QList<QAction*>& azioni, const char* dove) {
        QStringList r;
        // Created anew for each call, so a letter may be used again in another menu but not twice
        // in the same one.
        QSet<QChar> lettere;
        for (QAction* a : azioni) {
            QString t = a->text();
            const int i = t.indexOf('&');
            // A text passes with exactly one '&' that has a character after it: "P&LU" gives i = 1
            // and the letter L, while "PLU&" and "&P&LU" both fail.
            EXPECT_TRUE(i >= 0 && i + 1 < t.size() && t.indexOf('&', i + 1) < 0) << dove << ": " << t.toStdString();
            // EXPECT_TRUE does not stop the test, so the position is checked again before t[i + 1]
            // is read.
            if (i >= 0 && i + 1 < t.size()) {
                EXPECT_FALSE(lettere.contains(t[i + 1])) << dove << ": " << t.toStdString();
                lettere.insert(t[i + 1]);
            }
            r << t.remove('&');
        }
        return r;
    };
    EXPECT_EQ(senzaMnemonici(w->menuBar()->actions(), "bar"),
              QStringList({"BANCHI", "PLU", "OPERATORI", "TOTALI", "DATABASE", "TRASMISSIONI", "FINESTRE", "USCITA"}));
    auto vociDi = [&](const char* menu) { return senzaMnemonici(w->findChild<QMenu*>(menu)->actions(), menu); };
    EXPECT_EQ(vociDi("MnMain0"), QStringList({"LISTA BANCHI", "GESTIONE BILANCE"}));
    EXPECT_EQ(vociDi("MnMain1"),
              QStringList({"ARTICOLI", "RICETTE", "TRACCIABILITA'", "NUTRIZIONALI", "MERCEOLOGICI",
                           "CAMBIO PREZZO VELOCE", "IMPORTA PLU DA DANEA", "IMPORTA PLA DA ALTRO QZ",
                           "GESTIONE IMMAGINI DEI PLU", "ESPORTA PLU SU FILE", "SEGNA TUTTI I PLU VARIATI"}));
    EXPECT_EQ(vociDi("MnMain2"), QStringList({"ANAGRAFICA OP.", "OPERAZIONI EFFETTUATE"}));
    EXPECT_EQ(vociDi("MnMain3"), QStringList({"RICEVE TOTALI", "TOTALI PARZIALI", "VISUALIZZA TOTALI BANCO",
                                              "VISUALIZZA TOTALI OPERATORI"}));
    EXPECT_EQ(vociDi("MnMain4"), QStringList({"NUOVO DATABASE", "APRI DATABASE", "SALVA DATABASE",
                                              "AGGIORNA VER. <  0.60", "VERIFICA DATABASE"}));
    EXPECT_EQ(vociDi("MnMain5"), QStringList({"TRASMETTI ALLA BILANCIA", "RICEVE DATI DALLA BILANCIA",
                                              "INVIA IMMAGINI", "INVIA LOGO", "PUBBLICITA'"}));

    // Windows that are not built yet stay disabled, with their buttons.
    for (const char* n : {"MnBANCO0", "MnBANCO1", "MnPLU0", "MnTX0", "MnTX1", "MnTOT0", "MnTX3", "MnTOT2",
                          "GESTBANCHI", "SEND", "CLOSE", "LOGOTX"})
        EXPECT_FALSE(voce(n)->isEnabled()) << n;
    for (const char* n : {"MnPLU9", "MnPLU10", "MnOP1", "MnMain7", "USCITA", "MnDB0"})
        EXPECT_TRUE(voce(n)->isEnabled()) << n;
    // This button opens the FTX window, which is not registered here. The next two lead to the
    // settings and to SIMBAL, which need no registration.
    EXPECT_FALSE(w->info()->BINFO(3)->isEnabled());
    EXPECT_TRUE(w->info()->BINFO(4)->isEnabled());
    EXPECT_TRUE(w->info()->BINFO(5)->isEnabled());

    // "OPERAZIONI EFFETTUATE" does nothing.
    voce("MnOP1")->trigger();
    // SetUp cleared the questions, so an entry here could only come from the trigger above.
    EXPECT_TRUE(dom.asked.isEmpty());
    EXPECT_TRUE(w->area()->subWindowList().isEmpty());
}

TEST_F(FinestraPrincipale, DatabaseMenuAndOperatorsEditorOnlyForAdministrators)
{
    // Without a factory MnOP0 would be disabled for everyone, and the comparison with master would
    // prove nothing.
    registraFinestra(Finestra::F_OPERATORI, [] { return new QWidget; });
    for (int master : {1, 0}) {
        SCOPED_TRACE(master);
        // Set before apri(), because the window is expected to take its rights when it opens.
        qz::Operatore.FlgMaster = static_cast<int16_t>(master);
        apri();
        EXPECT_EQ(w->findChild<QMenu*>("MnMain4")->menuAction()->isEnabled(), master == 1);
        for (const char* n : {"MnDB0", "MnDB1", "MnDB2", "MnDB3", "MnDB4", "MnOP0"})
            EXPECT_EQ(voce(n)->isEnabled(), master == 1) << n;
        EXPECT_EQ(w->info()->BINFO(0)->isEnabled(), master == 1);
        // The editor's own working record changes Operatore: the rights stay.
        qz::Operatore.FlgMaster = static_cast<int16_t>(1 - master);
        // Registering again after the flag was turned round gives the entries a chance to be
        // worked out afresh; they must still follow the rights held at opening.
        registraFinestra(Finestra::F_OPERATORI, [] { return new QWidget; });
        EXPECT_EQ(voce("MnOP0")->isEnabled(), master == 1);
        // Also resets w to null, so the second pass starts with no main window.
        delete w;
    }
}

TEST_F(FinestraPrincipale, EachChildWindowOpensOnceAndComesToTheFront)
{
    int fatte = 0;
    // Counts how often the window is really made: opening it again from the menu or toolbar must
    // reuse the first one.
    registraFinestra(Finestra::F_RICETTE, [&] {
        ++fatte;
        auto* e = new QWidget;
        e->setWindowTitle("RICETTE");
        return e;
    });
    registraFinestra(Finestra::F_IMMAGINI, [] { return new QWidget; });
    apri();
    ASSERT_TRUE(voce("MnPLU1")->isEnabled());
    ASSERT_TRUE(voce("RICETTE")->isEnabled());
    voce("MnPLU1")->trigger();
    voce("MnPLU8")->trigger();
    EXPECT_EQ(w->area()->activeSubWindow()->widget(), w->finestra(Finestra::F_IMMAGINI));
    voce("RICETTE")->trigger();   // the toolbar button runs the same item
    EXPECT_EQ(fatte, 1);
    EXPECT_EQ(w->area()->subWindowList().size(), 2);
    EXPECT_EQ(w->area()->activeSubWindow()->widget(), w->finestra(Finestra::F_RICETTE));
    // "INVIA IMMAGINI" and the toolbar's LOGOTX open the same picture window.
    voce("LOGOTX")->trigger();
    voce("MnTX2")->trigger();
    // Two different entries lead to F_IMMAGINI, which is already open, so the count must not grow.
    EXPECT_EQ(w->area()->subWindowList().size(), 2);
    // A closed window is made anew next time.
    for (QMdiSubWindow* s : w->area()->subWindowList())
        if (s->widget() == w->finestra(Finestra::F_RICETTE))
            s->close();
    EXPECT_EQ(w->area()->subWindowList().size(), 1);
    // Qt destroys a widget released with deleteLater() only when this event is delivered. Sending
    // it by hand makes sure the old window is gone before the entry is used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    voce("MnPLU1")->trigger();
    EXPECT_EQ(fatte, 2);
}

TEST_F(FinestraPrincipale, ToolbarImagesButtonOpensThePluImport)
{
    // Both windows are registered, so either could open; the checks then show which one the button
    // reaches.
    registraFinestra(Finestra::F_IMPORTAPLU, [] { return new QWidget; });
    registraFinestra(Finestra::F_IMMAGINI, [] { return new QWidget; });
    apri();
    voce("LOGHIPLU")->trigger();
    EXPECT_NE(w->finestra(Finestra::F_IMPORTAPLU), nullptr);
    EXPECT_EQ(w->finestra(Finestra::F_IMMAGINI), nullptr);
}

TEST_F(FinestraPrincipale, TotalsViewsSetTheFilterAndShareOneWindow)
{
    registraFinestra(Finestra::F_TOTALI, [] { return new QWidget; });
    registraFinestra(Finestra::F_PARZIALI, [] { return new QWidget; });
    apri();
    voce("MnTOT2")->trigger();
    // The filter is global and the window is shared, so the entry that was used last decides which
    // totals it shows.
    EXPECT_EQ(qz::FiltroTotali.Tipo, qz::VISTA_PLU);
    voce("MONITORVEN")->trigger();
    EXPECT_EQ(w->area()->activeSubWindow()->widget(), w->finestra(Finestra::F_PARZIALI));
    voce("TOTALIOP")->trigger();
    EXPECT_EQ(qz::FiltroTotali.Tipo, qz::VISTA_OPERATORI);
    EXPECT_EQ(w->area()->activeSubWindow()->widget(), w->finestra(Finestra::F_TOTALI));
    // F_TOTALI was asked for twice and F_PARZIALI once, which makes two windows, not three.
    EXPECT_EQ(w->area()->subWindowList().size(), 2);
}

TEST_F(FinestraPrincipale, ScaleRequestsOpenOnlyForAnExistingScale)
{
    QStringList aperture;
    registraRegistratore(Modale::FTX, &aperture, "FTX");
    registraRegistratore(Modale::FRX, &aperture, "FRX");
    registraRegistratore(Modale::FrmTXLogo, &aperture, "LOGO");
    // The start has already created scale 1, so it is only given a known address here.
    qz::Archivio.DB->execute("UPDATE BILANCE SET IP = ?, Porta = ? WHERE ID = 1", {"192.168.1.50", 1001});
    aggiungiBilancia(4, 1, "127.0.0.2", 2004);
    // Scale 4 belongs to the current counter, so opening the window leaves it selected.
    qz::StatoProgramma.ATTUALEBIL = 4;
    apri();
    EXPECT_TRUE(w->info()->BINFO(3)->isEnabled());

    voce("MnTX0")->trigger();
    voce("SEND")->trigger();
    w->info()->BINFO(3)->click();
    voce("MnTX1")->trigger();
    voce("MnTOT0")->trigger();
    voce("MnTX3")->trigger();
    // Transmission and data reception use the current scale, 4, whichever of the three FTX entries
    // was used. The totals and the logo always go to scale 1, and only the totals request carries
    // type 91.
    EXPECT_EQ(aperture, QStringList({"FTX 127.0.0.2:2004 99 main", "FTX 127.0.0.2:2004 99 main",
                                     "FTX 127.0.0.2:2004 99 main", "FRX 127.0.0.2:2004 99 main",
                                     "FRX 192.168.1.50:1001 91 main", "LOGO 192.168.1.50:1001 99 main"}));

    // The current scale is gone: transmit and reception open nothing, while
    // the totals and the logo still work through scale 1.
    aperture.clear();
    qz::StatoProgramma.ATTUALEBIL = 9;
    // A marker value: a refused request must leave the connection untouched, so it has to be found
    // again afterwards.
    qz::Connessione.IP = "10.0.0.9";
    voce("MnTX0")->trigger();
    voce("MnTX1")->trigger();
    w->info()->BINFO(3)->click();
    EXPECT_TRUE(aperture.isEmpty());
    EXPECT_EQ(qz::Connessione.IP, "10.0.0.9");
    voce("MnTOT0")->trigger();
    voce("MnTX3")->trigger();
    EXPECT_EQ(aperture.size(), 2);

    // Without scale 1 the totals and the logo open nothing either.
    aperture.clear();
    // Neither the current scale nor scale 1 exists now, so no request has a target.
    qz::Archivio.DB->execute("DELETE FROM BILANCE WHERE ID = 1");
    voce("MnTOT0")->trigger();
    voce("MnTX3")->trigger();
    EXPECT_TRUE(aperture.isEmpty());
}

TEST_F(FinestraPrincipale, ScaleRequestsWaitWhileAnotherJobHoldsTheLink)
{
    QStringList aperture;
    registraRegistratore(Modale::FTX, &aperture, "FTX");
    registraRegistratore(Modale::FRX, &aperture, "FRX");
    registraRegistratore(Modale::FrmTXLogo, &aperture, "LOGO");
    qz::Archivio.DB->execute("UPDATE BILANCE SET IP = ?, Porta = ? WHERE ID = 1", {"192.168.1.50", 1001});
    apri();
    {
        // A child window's job (a totals refresh, an upload) runs on the link.
        qz::LinkJob lavoro;
        ASSERT_TRUE(lavoro.ok());
        // These values belong to the running job. An entry that loaded its own scale before
        // checking the link would redirect that job.
        qz::Connessione.IP = "10.0.0.9";
        qz::Connessione.Porta = "1009";
        for (const char* n : {"MnTX0", "MnTX1", "MnTOT0", "MnTX3"})
            voce(n)->trigger();
        w->info()->BINFO(3)->click();
        EXPECT_TRUE(aperture.isEmpty());
        EXPECT_EQ(qz::Connessione.IP, "10.0.0.9");
        EXPECT_EQ(qz::Connessione.Porta, "1009");
        // Four actions and one button make five refusals, each with its own message.
        EXPECT_EQ(dom.asked.size(), 5);
        for (const QString& d : dom.asked)
            EXPECT_EQ(d, "Collegamento occupato da un'altra operazione!");
    }
    // The job has ended: the same entries open their windows.
    for (const char* n : {"MnTX0", "MnTX1", "MnTOT0", "MnTX3"})
        voce(n)->trigger();
    EXPECT_EQ(aperture.size(), 4);
    // The address comes from scale 1 again, so the job's value was replaced as soon as a request
    // was allowed.
    EXPECT_EQ(qz::Connessione.IP, "192.168.1.50");
}

// One attempt at the keypad: the number entered, the choice it was left with, and whether the
// settings should open.
struct CasoAccesso {
    double valore;
    int scelta;
    bool apre;
};

class AccessoImpostazioni : public FinestraPrincipale, public ::testing::WithParamInterface<CasoAccesso> {};

TEST_P(AccessoImpostazioni, KeypadCodeOpensTheSettingsDialog)
{
    const CasoAccesso c = GetParam();
    apri();
    dom.answerKeypad(c.valore, c.scelta);
    QString aperta;
    // Queued before the click because a modal dialog keeps click() from returning. The timer fires
    // inside the dialog's own event loop, notes its name and closes it, which lets the test
    // continue.
    QTimer::singleShot(0, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            aperta = m->objectName();
            m->close();
        }
    });
    w->info()->BINFO(4)->click();
    // It must run before the function ends, since the lambda refers to local variables.
    QCoreApplication::processEvents();   // the check above runs even when nothing opened
    EXPECT_EQ(dom.asked, QStringList({"PASSWORD"}));
    EXPECT_EQ(aperta, c.apre ? "F_SETTING" : "");
}

// Only the CODICE_SETTING of SetUp together with choice 1 opens the dialog. The right code with
// choice 0 fails, as do 4322 and 0 with choice 1.
INSTANTIATE_TEST_SUITE_P(Tabella, AccessoImpostazioni,
                         ::testing::Values(CasoAccesso{4321, 1, true}, CasoAccesso{4322, 1, false},
                                           CasoAccesso{4321, 0, false}, CasoAccesso{0, 1, false}));

TEST_F(FinestraPrincipale, VirtualScaleStartsFromTheProgramFolderOrSaysItIsMissing)
{
    apri();
    // The new program folder holds no such file yet, so the first click can only give the message.
    w->info()->BINFO(5)->click();
    EXPECT_EQ(dom.asked, QStringList({"Programma SIMBAL non trovato!"}));

    // A stand-in for the program, which leaves a mark where it ran.
    pf.write("simbal", "#!/bin/sh\npwd > \"$(dirname \"$0\")/SIMBAL_AVVIATO\"\n");
    // The start needs the execute permission, which is set here after writing the file.
    QFile::setPermissions(pf.file("simbal"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dom.asked.clear();
    w->info()->BINFO(5)->click();
    EXPECT_TRUE(dom.asked.isEmpty());
    // The program runs on its own: wait (bounded) for its mark.
    for (int i = 0; i < 200 && !QFile::exists(pf.file("SIMBAL_AVVIATO")); ++i)
        QTest::qWait(50);
    // The loop above waits at most 200 times 50 ms, that is ten seconds, before this check fails.
    EXPECT_TRUE(QFile::exists(pf.file("SIMBAL_AVVIATO")));
    // The script wrote its working directory. canonicalPath() resolves symbolic links, so a
    // temporary folder reached through one still compares equal, and trimmed() drops the newline.
    EXPECT_EQ(QString::fromLocal8Bit(pf.read("SIMBAL_AVVIATO")).trimmed(), QDir(pf.path()).canonicalPath());
}

TEST_F(FinestraPrincipale, ClosingClosesTheChildrenInOrderThenTheDatabase)
{
    QStringList chiusi;
    // The windows are opened in this order and must close in exactly the reverse one, so closing
    // them as they were opened would fail the test.
    const std::pair<Finestra, const char*> editor[] = {
        {Finestra::F_TOTALI, "F_TOTALI"}, {Finestra::F_TRACCIABILITA, "F_TRACCIABILITA"},
        {Finestra::F_RICETTE, "F_RICETTE"}, {Finestra::FBIL, "FBIL"}, {Finestra::Plu, "Plu"},
        {Finestra::BANCHI, "BANCHI"}};
    for (const auto& e : editor) {
        // Copied into the lambda by value, because the factory runs after this loop variable has
        // gone.
        const QString nome = e.second;
        registraFinestra(e.first, [&chiusi, nome] { return new Editor(nome, &chiusi); });
    }
    apri();
    for (const auto& e : editor)
        w->mostraFinestra(e.first);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(chiusi, QStringList({"BANCHI", "Plu", "FBIL", "F_RICETTE", "F_TRACCIABILITA", "F_TOTALI"}));
    EXPECT_EQ(qz::Archivio.OP, nullptr);
    // Exactly one call: closing the children must not end the program a second time.
    EXPECT_EQ(fine, 1);
    EXPECT_EQ(MENUPRINCIPALE::istanza(), nullptr);
}

TEST_F(FinestraPrincipale, ClosingWithoutChildrenStillEndsTheProgram)
{
    apri();
    voce("USCITA")->trigger();
    // Accepts both a window that was destroyed and one that is only hidden.
    EXPECT_FALSE(w && w->isVisible());
    EXPECT_EQ(qz::Archivio.OP, nullptr);
    EXPECT_EQ(fine, 1);
}

TEST_F(FinestraPrincipale, AnEditorThatRefusesKeepsTheMainWindowAndTheDatabaseOpen)
{
    QStringList chiusi;
    // Read through the pointer at each close, so changing it later makes the open editor agree.
    bool rifiuta = true;
    registraFinestra(Finestra::Plu, [&] { return new Editor("Plu", &chiusi, &rifiuta); });
    registraFinestra(Finestra::BANCHI, [&] { return new Editor("BANCHI", &chiusi); });
    apri();
    // The test does not check whether this willing window is still open after the refusal; only
    // the main window and the database count.
    w->mostraFinestra(Finestra::BANCHI);
    w->mostraFinestra(Finestra::Plu);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(qz::Archivio.OP != nullptr);
    EXPECT_EQ(fine, 0);
    // A restart is refused the same way: no restart window appears.
    EXPECT_FALSE(w->riavvia());
    for (QWidget* t : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<qz::F_ATTESA*>(t) && t->isVisible());

    rifiuta = false;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(fine, 1);
}

TEST_F(FinestraPrincipale, ChangeOfOperatorRestartsThroughTheRestartWindow)
{
    apri();
    w->info()->BINFO(2)->click();
    EXPECT_FALSE(w && w->isVisible());
    // A restart closes the window and the database as an exit does, but must not call the end
    // callback.
    EXPECT_EQ(fine, 0);
    EXPECT_EQ(qz::Archivio.OP, nullptr);
    int attese = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<qz::F_ATTESA*>(t) && t->isVisible())
            ++attese;
    // The window's timer is not waited for here; TearDown deletes it, so the login does not appear
    // in the next test.
    EXPECT_EQ(attese, 1);
}

TEST_F(FinestraPrincipale, DatabaseAndPluMenusReachTheirProcedures)
{
    apri();
    // "ESPORTA PLU SU FILE" asks for the file (cancelled here).
    voce("MnPLU9")->trigger();
    // The start in SetUp made the first request and the export makes the second. No answer is
    // queued for it, so it counts as cancelled.
    EXPECT_EQ(dom.fileRequests.size(), 2);
    EXPECT_TRUE(dom.fileRequests.last().save);
    EXPECT_TRUE(w->isVisible());

    // "APRI DATABASE" restarts even when no file was chosen.
    voce("MnDB1")->trigger();
    EXPECT_EQ(dom.fileRequests.size(), 3);
    EXPECT_FALSE(w && w->isVisible());
    EXPECT_EQ(fine, 0);
    int attese = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<qz::F_ATTESA*>(t) && t->isVisible())
            ++attese;
    EXPECT_EQ(attese, 1);
}

TEST_F(FinestraPrincipale, OpeningMovesToTheFirstScaleOfTheCurrentCounter)
{
    // Scale 7 is on another counter, and scale 3 is added after it, so the choice of scale 1 below
    // cannot come from the order of insertion.
    aggiungiBilancia(7, 2, "10.0.0.7");
    aggiungiBilancia(3, 1, "10.0.0.3");
    qz::StatoProgramma.ATTUALEBIL = 7;   // a scale of counter 2 while counter 1 is current
    apri();
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);   // scale 1 comes first in ID order
    // The new choice is also written to the settings, so the next start finds it.
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "1");
    EXPECT_EQ(w->info()->InfoBilSel(0)->text(), " N.  1 ");
    delete w;

    // No scale on the current counter: nothing changes.
    qz::Archivio.DB->execute("UPDATE BILANCE SET NBanco = 5 WHERE NBanco = 1");
    qz::StatoProgramma.ATTUALEBIL = 7;
    apri();
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 7);
    EXPECT_EQ(w->info()->InfoBilSel(0)->text(), " N.  7 ");
    // The connection is still loaded from the scale that was kept.
    EXPECT_EQ(qz::Connessione.IP, "10.0.0.7");
}

} // namespace

// "NUOVO DATABASE", "APRI DATABASE" and the info bar's new-database button
// first close every child window: an editor that refuses leaves settings,
// database and info bar exactly as they were, and asks nothing.
TEST_F(FinestraPrincipale, ADatabaseEntryRefusedByAnEditorChangesNothing)
{
    // Another database of the program, ready to be chosen.
    const QString archivio = qz::StatoProgramma.ATTUALEDB;
    // Closed during the copy so that ALTRO.MDB is taken from a file not in use, then opened again
    // for the test.
    qz::CHIUDE_DB();
    QFile::copy(archivio, pf.file("ALTRO.MDB"));
    qz::APRE_DB();

    QStringList chiusi;
    bool rifiuta = true;
    registraFinestra(Finestra::Plu, [&] { return new Editor("Plu", &chiusi, &rifiuta); });
    apri();
    // What the questions would be answered, were they asked.
    dom.answer(qz::vbNo);                    // no copy of the old database
    // File answers are used in order. The refused entries must not take any, so this one is still
    // first when "APRI DATABASE" finally runs.
    dom.answerFile(pf.file("ALTRO.MDB"));
    dom.answerFile(pf.file("NUOVO.MDB"));
    // Drops the request made by the start, so the checks for an empty list see only what the
    // entries below ask.
    dom.fileRequests.clear();
    const std::pair<const char*, std::function<void()>> voci[] = {
        {"NUOVO DATABASE", [this] { voce("MnDB0")->trigger(); }},
        {"APRI DATABASE", [this] { voce("MnDB1")->trigger(); }},
        {"BINFO(0)", [this] { w->info()->BINFO(0)->click(); }},
    };
    for (const auto& [nome, esegui] : voci) {
        // The editor has to be open in every pass, since its refusal is what stops the entry.
        w->mostraFinestra(Finestra::Plu);
        const QByteArray ini = pf.read("ORBCFG.INI");
        const auto info = w->info()->testiStampati();
        // Only the address is kept: finding the same object afterwards shows that the database was
        // not closed and replaced.
        qz::db::Database* db = qz::Archivio.DB.get();
        esegui();
        EXPECT_TRUE(w && w->isVisible()) << nome;
        EXPECT_TRUE(dom.asked.isEmpty()) << nome;
        EXPECT_TRUE(dom.fileRequests.isEmpty()) << nome;
        EXPECT_EQ(pf.read("ORBCFG.INI"), ini) << nome;
        EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, archivio) << nome;
        EXPECT_EQ(qz::Archivio.DB.get(), db) << nome;
        EXPECT_TRUE(qz::Archivio.OP != nullptr) << nome;
        EXPECT_EQ(w->info()->testiStampati(), info) << nome;
        // The queued answer names this file, so its presence would mean the entry went on to
        // create a database.
        EXPECT_FALSE(QFileInfo::exists(pf.file("NUOVO.MDB"))) << nome;
        for (QWidget* t : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<qz::F_ATTESA*>(t) && t->isVisible()) << nome;
    }
    EXPECT_EQ(fine, 0);

    // Once the editor lets go, "APRI DATABASE" closes it, takes the chosen
    // database and restarts.
    rifiuta = false;
    voce("MnDB1")->trigger();
    // One name only: the three refusals recorded nothing, and the editor closed once.
    EXPECT_EQ(chiusi, QStringList{"Plu"});
    EXPECT_FALSE(w && w->isVisible());
    // The choice has to be in the settings file, because the restart finds its database there.
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEDB"), pf.file("ALTRO.MDB"));
    int attese = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<qz::F_ATTESA*>(t) && t->isVisible())
            ++attese;
    EXPECT_EQ(attese, 1);
}
