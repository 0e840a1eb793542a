// The login check, the login window and the restart window, on a real
// database and real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "database.h"
#include "db.h"
#include "f_attesa.h"
#include "f_login.h"
#include "ini.h"
#include "menuprincipale.h"
#include "secret.h"
#include "startup.h"
#include "state.h"
#include "testsupport.h"

namespace {

// Exercises the operator check directly and through the login and restart windows, each time on a
// new program folder. SetUp runs the whole start with known passwords, then clears the current
// operator and the recorded questions, so that what a test reads comes from its own steps. A
// successful login leaves a main window behind as a top-level widget, which is why TearDown
// searches for windows instead of relying on pointers kept by the tests. The fine counter tells a
// window that merely closed from one that ended the program.
class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback captures this fixture, so TearDown has to replace it before the object is
        // destroyed.
        qz::setFineProgramma([this] { ++fine; });
        // The installation's secrets: operators 99 and 91 share one password.
        pf.write("ORBCFG.INI", "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\n");
        // Queued before the start, which takes it as the database file.
        dom.answerFile(pf.file("ARCHIVIO.MDB"));
        ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
        // Operatore is global and would otherwise carry the login of an earlier test into this
        // one.
        qz::Operatore = {};
        dom.asked.clear();
    }
    void TearDown() override
    {
        // Windows go first: closing a main window closes the database and calls the end callback,
        // so both must still be in place.
        chiudiFinestre();
        qz::CHIUDE_DB();
        qz::setFineProgramma({});
    }
    static void chiudiFinestre()
    {
        // Popup menus are top-level too and go with their window: keep guards.
        QList<QPointer<QWidget>> finestre;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<qz::MENUPRINCIPALE*>(w) || qobject_cast<qz::F_LOGIN*>(w) ||
                qobject_cast<qz::F_ATTESA*>(w))
                finestre << w;
        for (const QPointer<QWidget>& w : finestre) {
            // Deleting a widget sends no close event, so the main window is closed explicitly to
            // run its own closing. A guard that has become null fails the cast, and deleting null
            // does nothing.
            if (auto* m = qobject_cast<qz::MENUPRINCIPALE*>(w.data()))
                m->close();
            delete w.data();
        }
    }
    static QList<QWidget*> visibili(const char* classe)
    {
        // The class is matched by its meta-object name, so callers must pass the namespace too, as
        // in "qz::F_LOGIN".
        QList<QWidget*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(classe))
                r << w;
        return r;
    }
    void aggiungiOperatore(int id, const QString& nome, const QString& parola, int master = 0)
    {
        // The digest is made from parola exactly as given. Since the login upper-cases what is
        // typed, only an upper-case parola can ever match.
        qz::Archivio.DB->execute("INSERT INTO OP (IdOp, Nome, Parola, FlgMaster) VALUES (?, ?, ?, ?)",
                                 {id, nome, qz::passwordDigest(parola), master});
    }

    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    int fine = 0;
};

// The fields idOp and nome are compared only when entra is true; refused rows leave them at 0 and
// empty.
struct CasoLogin {
    const char* digitato;
    bool entra;
    int idOp;
    const char* nome;
};

class TabellaLogin : public Login, public ::testing::WithParamInterface<CasoLogin> {};

TEST_P(TabellaLogin, TypedPasswordIsUpperCasedAndCheckedInIdOpOrder)
{
    const CasoLogin c = GetParam();
    aggiungiOperatore(5, "MINUSCOLO", "piccola");   // stored lower-case: never matches
    EXPECT_EQ(qz::VERIFICA_OPERATORE(c.digitato, false), c.entra);
    if (c.entra) {
        EXPECT_EQ(qz::Operatore.IdOp, c.idOp);
        EXPECT_EQ(qz::Operatore.Nome, c.nome);
        EXPECT_EQ(qz::Operatore.FlgMaster, 1);
        // The stored digest belongs to the upper-cased text, so the typed form has to be converted
        // before it is verified.
        EXPECT_TRUE(qz::verifyPassword(QString(c.digitato).toUpper(), qz::Operatore.Parola));
    } else {
        // SetUp left IdOp at 0; a refused password must not leave any operator behind.
        EXPECT_EQ(qz::Operatore.IdOp, 0);
    }
}

// "tecnico1" fits both 99 and 91, and the lower IdOp wins. The trailing blank in "ADMIN1 " shows
// that input is not trimmed, and both spellings of "piccola" are compared as PICCOLA, which the
// lower-case digest refuses.
INSTANTIATE_TEST_SUITE_P(Tabella, TabellaLogin,
                         ::testing::Values(CasoLogin{"admin1", true, 1, "AMMINISTRATORE"},
                                           CasoLogin{"ADMIN1", true, 1, "AMMINISTRATORE"},
                                           CasoLogin{"tecnico1", true, 91, "SINGLE TICKET"},
                                           CasoLogin{"ADMIN1 ", false, 0, ""},
                                           CasoLogin{"SBAGLIATA", false, 0, ""},
                                           CasoLogin{"", false, 0, ""},
                                           CasoLogin{"piccola", false, 0, ""},
                                           CasoLogin{"PICCOLA", false, 0, ""}));

TEST_F(Login, LastPasswordHoldsADigestOnlyWhenTicked)
{
    ASSERT_TRUE(qz::VERIFICA_OPERATORE("admin1", true));
    const QString digest = qz::LEGGI_INI("LASTPASSWORD");
    EXPECT_FALSE(digest.isEmpty());
    EXPECT_FALSE(digest.contains("ADMIN1"));
    EXPECT_TRUE(qz::verifyPassword("ADMIN1", digest));

    // A second login without the tick has to empty the digest that the first one stored, while the
    // key itself stays in the file.
    ASSERT_TRUE(qz::VERIFICA_OPERATORE("admin1", false));
    EXPECT_TRUE(qz::LEGGI_INI("LASTPASSWORD").isEmpty());
    EXPECT_TRUE(QString::fromLatin1(pf.read("ORBCFG.INI")).contains("LASTPASSWORD=\r\n"));
    EXPECT_FALSE(pf.read("LOG_OPERAZIONI.TXT").contains("LASTPASSWORD"));
}

TEST_F(Login, ReopensTheDatabaseWhenItIsClosed)
{
    qz::CHIUDE_DB();
    // A null Archivio.OP is how these tests recognise a closed database.
    ASSERT_EQ(qz::Archivio.OP, nullptr);
    EXPECT_TRUE(qz::VERIFICA_OPERATORE("admin1", false));
    EXPECT_TRUE(qz::Archivio.OP != nullptr);
}

TEST_F(Login, WindowLooksAsDrawnAndLogsInWithEnter)
{
    // Starting from a closed database means the window or the login must open it again before the
    // password can be checked.
    qz::CHIUDE_DB();
    qz::F_LOGIN* w = qz::F_LOGIN::apri();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "EFFETTUA IL LOGIN");
    EXPECT_EQ(w->size(), QSize(646, 424));
    auto* pass = w->findChild<QLineEdit*>("TXT_PASS");
    auto* ricorda = w->findChild<QCheckBox*>("Check1");
    // Stops the test here if a widget was renamed, before the null pointer is used below.
    ASSERT_TRUE(pass && ricorda);
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(pass->text().isEmpty());
    EXPECT_TRUE(ricorda->isChecked());
    EXPECT_EQ(ricorda->text(), "RICORDA ULTIMA PASSWORD");
    EXPECT_EQ(w->findChild<QPushButton*>("BT_CONFERMA")->text(), "CONFERMA");
    EXPECT_EQ(w->findChild<QPushButton*>("BT_EXIT")->text(), "ANNULLA");
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(4, 4, 26));
    EXPECT_EQ(ricorda->palette().color(QPalette::Button), QColor(4, 4, 26));

    QTest::keyClicks(pass, "admin1");
    // Return in the password box must do the same as pressing CONFERMA.
    QTest::keyClick(pass, Qt::Key_Return);

    EXPECT_TRUE(dom.asked.isEmpty());
    EXPECT_EQ(qz::Operatore.Nome, "AMMINISTRATORE");
    EXPECT_TRUE(visibili("qz::F_LOGIN").isEmpty());
    ASSERT_NE(qz::MENUPRINCIPALE::istanza(), nullptr);
    EXPECT_TRUE(qz::MENUPRINCIPALE::istanza()->isVisible());
    // The login window closes here as it does on cancel, but without ending the program.
    EXPECT_EQ(fine, 0);
}

TEST_F(Login, WrongOrEmptyPasswordShowsTheErrorAndEmptiesTheBox)
{
    qz::F_LOGIN* w = qz::F_LOGIN::apri();
    ASSERT_NE(w, nullptr);
    auto* pass = w->findChild<QLineEdit*>("TXT_PASS");
    // An empty password takes the same path as a wrong one and gets the same message. The box must
    // come back empty and enabled, ready for another try.
    for (const char* testo : {"sbagliata", ""}) {
        dom.asked.clear();
        pass->setText(testo);
        QTest::mouseClick(w->findChild<QPushButton*>("BT_CONFERMA"), Qt::LeftButton);
        EXPECT_EQ(dom.asked, QStringList({"OPERATORE NON RICONOSCIUTO!"})) << testo;
        EXPECT_TRUE(pass->text().isEmpty());
        EXPECT_TRUE(pass->isEnabled());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(qz::MENUPRINCIPALE::istanza(), nullptr);
}

TEST_F(Login, CancelClosesTheDatabaseAndEndsTheProgram)
{
    qz::F_LOGIN* w = qz::F_LOGIN::apri();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->findChild<QPushButton*>("BT_EXIT"), Qt::LeftButton);
    EXPECT_EQ(fine, 1);
    EXPECT_EQ(qz::Archivio.OP, nullptr);
    EXPECT_TRUE(visibili("qz::F_LOGIN").isEmpty());
}

TEST_F(Login, NoDatabaseChosenClosesTheLoginAndEndsTheProgram)
{
    qz::CHIUDE_DB();
    // The settings now name a file that does not exist, and no file answer is left in the queue,
    // so the request for a database is cancelled.
    qz::SCRIVI_INI("ATTUALEDB", pf.file("SPARITO.MDB"));
    EXPECT_EQ(qz::F_LOGIN::apri(), nullptr);   // the save dialog is cancelled
    EXPECT_EQ(fine, 1);
    EXPECT_TRUE(visibili("qz::F_LOGIN").isEmpty());
}

TEST_F(Login, RestartWindowShowsTheLoginAgainAfterTwoSeconds)
{
    qz::CHIUDE_DB();
    qz::F_ATTESA* a = qz::F_ATTESA::avvia();
    EXPECT_EQ(a->windowTitle(), "ATTENDERE...");
    EXPECT_LE(a->width(), 1);
    EXPECT_LE(a->height(), 1);
    ASSERT_NE(a->Timer1(), nullptr);
    EXPECT_TRUE(a->Timer1()->isActive());
    EXPECT_TRUE(a->Timer1()->isSingleShot());
    EXPECT_EQ(a->Timer1()->interval(), 2000);

    // The start made by SetUp has already logged this line, so the check below looks for one more,
    // not for a total.
    const int righeLog = pf.read("LOG_OPERAZIONI.TXT").count("* START *");
    // Called directly, so the test does not have to wait the two seconds.
    a->Timer1_Timer();   // what the timer runs when it fires
    EXPECT_EQ(visibili("qz::F_ATTESA").size(), 0);
    const QList<QWidget*> login = visibili("qz::F_LOGIN");
    ASSERT_EQ(login.size(), 1);
    EXPECT_TRUE(login[0]->findChild<QCheckBox*>("Check1")->isChecked());
    // The whole start-up ran again.
    EXPECT_EQ(pf.read("LOG_OPERAZIONI.TXT").count("* START *"), righeLog + 1);
    EXPECT_TRUE(qz::Archivio.OP != nullptr);
    EXPECT_EQ(fine, 0);
}

} // namespace

namespace {

// A database that cannot be read at login says so, with the file and the
// reason; it is never taken for a wrong password.
TEST_F(Login, ADatabaseErrorAtLoginIsNotAWrongPassword)
{
    // A copy of the path, because the second case closes the database and then sets the state
    // again from it.
    const QString db = qz::StatoProgramma.ATTUALEDB;
    qz::F_LOGIN* w = qz::F_LOGIN::apri();
    ASSERT_NE(w, nullptr);
    auto* pass = w->findChild<QLineEdit*>("TXT_PASS");

    struct Caso {
        const char* nome;
        const char* motivo;
    };
    // The order matters: dropping the column changes the file for good, while the lock goes away
    // with its connection.
    const Caso casi[] = {
        {"bloccato", "bloccato da un altro utente"},
        {"colonna tolta", "FlgMaster"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        dom.asked.clear();
        std::unique_ptr<qz::db::Database> altro = qz::db::Database::open(db);
        // Converted to QByteArray because == on two char pointers would compare addresses, not
        // text.
        if (QByteArray(c.nome) == "bloccato") {
            // The second connection keeps the exclusive lock until altro.reset(), so the login's
            // read meets a locked file.
            altro->execute("BEGIN EXCLUSIVE");
        } else {
            // Taken away by another program after the start.
            qz::CHIUDE_DB();
            // The program's own connection is closed around this change and opened again
            // afterwards, so the login finds a table that lacks the column it reads.
            altro->execute("ALTER TABLE OP DROP COLUMN FlgMaster");
            qz::StatoProgramma.ATTUALEDB = db;
            qz::APRE_DB();
        }
        QTest::keyClicks(pass, "admin1");
        QTest::mouseClick(w->findChild<QPushButton*>("BT_CONFERMA"), Qt::LeftButton);
        // Gives up the lock before the checks, so that the next case can alter the table.
        altro.reset();
        ASSERT_EQ(dom.asked.size(), 1);
        EXPECT_TRUE(dom.asked[0].startsWith("IMPOSSIBILE LEGGERE GLI OPERATORI DELL'ARCHIVIO " + db + "!\n"))
            << dom.asked[0].toStdString();
        EXPECT_TRUE(dom.asked[0].contains(c.motivo)) << dom.asked[0].toStdString();
        EXPECT_TRUE(pass->text().isEmpty());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(qz::MENUPRINCIPALE::istanza(), nullptr);
    }
}

} // namespace
