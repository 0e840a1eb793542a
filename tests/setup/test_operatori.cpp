// The operators editor on a real database: the number box, new and loaded
// operators, passwords kept as digests and never shown, the buttons, the
// list, and the entry from the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "database.h"
#include "db.h"
#include "domande_registrate.h"
#include "f_operatori.h"
#include "ini.h"
#include "menuprincipale.h"
#include "registra_banchi.h"
#include "secret.h"
#include "startup.h"
#include "state.h"
#include "testsupport.h"

using qz::F_OPERATORI;

namespace {

using setuptest::Domande;

// Fixture: a test gets its own program folder, a database created and opened in it, and a recorder
// of the prompts shown. The program's state lives in globals, so SetUp assigns the values the
// tests rely on and TearDown closes the window before the database. Tests drive the window through
// its widgets, then read the OP table directly to see what was stored.
class Operatori : public ::testing::Test {
public:
    // The order matters: the ini file and the globals are set before the database is created, and
    // the database is created before it is opened. A failed ASSERT in here makes gtest skip the
    // test body, but TearDown still runs.
    void SetUp() override
    {
        qz::IMPOSTA_COLORI();
        pf.write("ORBCFG.INI", "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\n");
        // Setting is global and would otherwise carry values over from a test run earlier in the
        // same process.
        qz::Setting = qz::SettingT{};
        qz::StatoProgramma.BANCO = 1;
        qz::StatoProgramma.ATTUALEBIL = 1;
        // The file answer is queued before CREADB runs, so that the path it asks for is already
        // waiting.
        dom.answerFile(pf.file("PROVA.MDB"));
        qz::CREADB();
        ASSERT_FALSE(qz::StatoProgramma.ATTUALEDB.isEmpty());
        qz::APRE_DB();
        ASSERT_TRUE(qz::Archivio.OP);
        // The operator who logged in.
        qz::Operatore = qz::OperatoreT{1, "AMMINISTRATORE", "digest", 1};
        // Drops whatever the creation and opening of the database recorded, so a test can compare
        // the lists exactly.
        pulisci();
    }
    void TearDown() override
    {
        // The window goes first, while the database is still open. Left to the member's
        // destructor, it would outlive the closing below.
        w.reset();
        qz::CHIUDE_DB();
    }
    // Messages, titles and icons are separate lists for the same prompts, so they are cleared
    // together. Call it just before the action under test: confirming a new number, for one,
    // leaves a notice of its own.
    void pulisci()
    {
        dom.asked.clear();
        dom.titoli.clear();
        dom.icone.clear();
    }
    // Replaces the window: the new one is built before the assignment destroys the old one. The
    // pointer returned stays owned by w and dies with the next apri() or reset().
    F_OPERATORI* apri()
    {
        w = std::make_unique<F_OPERATORI>();
        w->show();
        return w.get();
    }
    // Types into the number box digit by digit, then Enter.
    void numero(const QString& cifre, bool conferma = true)
    {
        // Real key events, not setText, so the box's own key handling decides what each character
        // does. An empty string types nothing and leaves just the Enter.
        for (QChar c : cifre)
            QTest::keyClick(w->TXT(0), c.toLatin1());
        // With conferma false the digits stay in the box unconfirmed, the state in which the
        // buttons must refuse to work.
        if (conferma)
            QTest::keyClick(w->TXT(0), Qt::Key_Return);
    }
    // Writes the row straight into the table, past the editor and its checks. With an empty parola
    // no digest is computed, which gives an operator without a password.
    void operatore(int id, const QString& nome, const QString& parola = {}, int master = 0)
    {
        qz::Archivio.DB->execute("INSERT INTO OP (IdOp, Nome, Parola, FlgMaster) VALUES (?, ?, ?, ?)",
                                 {id, nome, parola.isEmpty() ? QString() : qz::passwordDigest(parola), master});
    }
    // Columns by index: 0 IdOp, 1 Nome, 2 Parola, 3 FlgMaster. When no row matches, value(0) on
    // the empty result yields an empty list, so riga(id).isEmpty() means the operator is not
    // stored.
    QVariantList riga(int id)
    {
        return qz::Archivio.DB->select("SELECT IdOp, Nome, Parola, FlgMaster FROM OP WHERE IdOp = ?", {id}).value(0);
    }
    // Counts the table itself, not the window's figure. A new database already holds three
    // operators (1, 91 and 99), so one operatore() call makes it 4.
    int conta() { return qz::Archivio.DB->scalar("SELECT COUNT(*) FROM OP").toInt(); }

    // Members are destroyed in reverse order: the window, then the recorder, then the folder
    // holding the database and the logs.
    qztest::ProgramFolder pf;
    Domande dom;
    std::unique_ptr<F_OPERATORI> w;
};

TEST_F(Operatori, OpeningShowsOnlyTheNumberBox)
{
    apri();
    EXPECT_EQ(w->windowTitle(), "OPERATORI");
    EXPECT_TRUE(w->TXT(0)->isVisible());
    // The casts give the braced list a single element type; without them the loop could not deduce
    // one from the mixed widget classes.
    for (QWidget* x : {static_cast<QWidget*>(w->TXT(1)), static_cast<QWidget*>(w->TXT(2)),
                       static_cast<QWidget*>(w->CHK()), static_cast<QWidget*>(w->LBL(1))})
        EXPECT_FALSE(x->isVisible());
    EXPECT_EQ(w->LBL(0)->text(), "Numero Operatore:");
    // Qt shows a doubled ampersand as one, a single one being a shortcut mark; text() returns the
    // string undisplayed, with both.
    EXPECT_EQ(w->BT(1)->text(), "Salva && Duplica");
    EXPECT_EQ(w->TXT(2)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->StatusBar1()->currentMessage(), "  Operatori presenti : 3");
}

TEST_F(Operatori, ConfirmingANumber)
{
    // One number typed and what must follow: the prompts, whether an operator is shown, whether it
    // counts as new, and the name and administrator tick displayed. The last three matter only
    // when mostrato is true.
    struct Caso {
        const char* cifre;
        QStringList messaggi;
        bool mostrato;
        bool nuovo;
        QString nome;
        bool master;
    };
    // 99 passes and 100 is refused, while 007 passes with three digits too: the limit is on the
    // value, not on the length. 99 comes with the new database, so it loads without a prompt; 5
    // and 007 are free and raise the new operator notice.
    const QList<Caso> casi = {
        {"", {"CODICE ERRATO!"}, false, false, "", false},
        {"100", {"CODICE TROPPO GRANDE!"}, false, false, "", false},
        {"99", {}, true, false, "TECNICO", true},
        {"5", {"NUOVO OPERATORE!"}, true, true, "", false},
        {"007", {"NUOVO OPERATORE!"}, true, true, "", false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.cifre);
        // A fresh window per case, so that an operator shown by one case cannot affect the next.
        apri();
        pulisci();
        numero(c.cifre);
        EXPECT_EQ(dom.asked, c.messaggi);
        EXPECT_EQ(w->operatoreMostrato(), c.mostrato);
        // Refused numbers end here: an error title, an emptied box and no operator, so the field
        // checks further down do not apply.
        if (!c.mostrato) {
            EXPECT_EQ(dom.titoli, QStringList{"ERRORE"});
            EXPECT_EQ(w->TXT(0)->text(), "");
            // The next digit starts afresh.
            numero("3", false);
            EXPECT_EQ(w->TXT(0)->text(), "3");
            continue;
        }
        EXPECT_EQ(w->nuovoOperatore(), c.nuovo);
        EXPECT_EQ(w->TXT(1)->text(), c.nome);
        EXPECT_EQ(w->TXT(2)->text(), "");   // a stored password is never shown
        EXPECT_EQ(w->CHK()->isChecked(), c.master);
        EXPECT_TRUE(w->TXT(1)->isVisible());
        EXPECT_TRUE(w->CHK()->isVisible());
        if (c.nuovo) {
            EXPECT_EQ(dom.titoli, QStringList{"AVVISO"});
        }
    }
}

// Backspace does not remove one digit: 45 becomes 0, not 4. Zero can then be confirmed as a new
// number, and it is the save that refuses it, so the three original rows remain.
TEST_F(Operatori, BackspaceShowsZeroAndOperatorZeroIsNeverStored)
{
    apri();
    numero("45", false);
    EXPECT_EQ(w->TXT(0)->text(), "45");
    // A letter is ignored and leaves the digits as they were.
    QTest::keyClick(w->TXT(0), 'x');
    EXPECT_EQ(w->TXT(0)->text(), "45");
    QTest::keyClick(w->TXT(0), Qt::Key_Backspace);
    EXPECT_EQ(w->TXT(0)->text(), "0");
    // Down confirms the number just as Enter does.
    QTest::keyClick(w->TXT(0), Qt::Key_Down);
    EXPECT_TRUE(w->nuovoOperatore());
    EXPECT_EQ(w->numeroConfermato(), 0);
    pulisci();
    w->TXT(1)->setText("ZERO");
    w->BT(0)->click();
    EXPECT_EQ(dom.asked, QStringList{"Codice non inserito!"});
    EXPECT_EQ(conta(), 3);
}

TEST_F(Operatori, PasswordsAreStoredAsDigestsOfTheUpperCasedText)
{
    apri();
    numero("5");
    w->TXT(1)->setText("Mario Rossi");
    w->TXT(2)->setText("segreto");
    w->CHK()->setChecked(true);
    // Number 5 is new, so its notice has to be cleared before checking that the save itself asks
    // nothing.
    pulisci();
    w->BT(0)->click();
    EXPECT_TRUE(dom.asked.isEmpty()) << dom.asked.join("|").toStdString();
    QVariantList r = riga(5);
    EXPECT_EQ(r.value(1).toString(), "Mario Rossi");
    const QString digest = r.value(2).toString();
    EXPECT_TRUE(digest.startsWith("PBKDF2$"));
    // The box received lower case, yet the digest matches the upper-cased text: the conversion
    // happens before hashing.
    EXPECT_TRUE(qz::verifyPassword("SEGRETO", digest));
    EXPECT_EQ(r.value(3).toInt(), 1);
    // A successful save also leaves the operator, which is why the next number can be typed at
    // once.
    EXPECT_FALSE(w->operatoreMostrato());
    EXPECT_EQ(w->StatusBar1()->currentMessage(), "  Operatori presenti : 4");
    // The login takes it, typed in any case.
    EXPECT_TRUE(qz::VERIFICA_OPERATORE("Segreto", false));
    EXPECT_EQ(qz::Operatore.IdOp, 5);

    // Loaded again: the box is empty, and saving without typing keeps the digest.
    numero("5");
    EXPECT_EQ(w->TXT(2)->text(), "");
    w->TXT(1)->setText("Mario Bianchi");
    w->BT(0)->click();
    r = riga(5);
    EXPECT_EQ(r.value(1).toString(), "Mario Bianchi");
    // Comparing the digest string itself, rather than verifying the password, proves the column
    // was left alone and not hashed again.
    EXPECT_EQ(r.value(2).toString(), digest);

    // A typed password replaces it.
    numero("5");
    w->TXT(2)->setText("nuova");
    w->BT(0)->click();
    EXPECT_TRUE(qz::verifyPassword("NUOVA", riga(5).value(2).toString()));
    EXPECT_FALSE(qz::verifyPassword("SEGRETO", riga(5).value(2).toString()));

    // Nothing in clear reached the logs.
    for (const char* log : {"LOG_TX.TXT", "LOG_OPERAZIONI.TXT"}) {
        // The log is upper-cased first, so one search finds the password both as typed and as
        // converted.
        const QByteArray t = pf.read(log).toUpper();
        EXPECT_FALSE(t.contains("SEGRETO")) << log;
        EXPECT_FALSE(t.contains("NUOVA")) << log;
    }
}

TEST_F(Operatori, ANewOperatorWithoutPasswordNeverLogsIn)
{
    apri();
    numero("6");
    w->TXT(1)->setText("SENZA");
    w->BT(0)->click();
    EXPECT_EQ(riga(6).value(2).toString(), "");
    // The stored password is empty and so is the one offered; the two must not count as a match.
    EXPECT_FALSE(qz::VERIFICA_OPERATORE("", false));
}

TEST_F(Operatori, APasswordLongerThanTenIsRefusedAndNothingIsStored)
{
    apri();
    numero("5");
    w->TXT(1)->setText("LUNGA");
    // Eleven characters, one over the limit. The box itself takes up to 20, so the refusal comes
    // at the save, with the database's too-long error number in the title.
    w->TXT(2)->setText("ABCDEFGHIJK");
    pulisci();
    w->BT(0)->click();
    ASSERT_EQ(dom.asked.size(), 1);
    EXPECT_TRUE(dom.asked.first().startsWith("ERRORE!\r\n"));
    EXPECT_EQ(dom.titoli.first(), QString("ERR N.%1").arg(qz::db::ErrTooLong));
    EXPECT_TRUE(riga(5).isEmpty());
    EXPECT_TRUE(pf.read("LOG_TX.TXT").contains("ERRORE |"));
    // The failure is logged, but the rejected password must not appear in the entry.
    EXPECT_FALSE(pf.read("LOG_TX.TXT").contains("ABCDEFGHIJK"));
}

// One character more than each box takes is typed: 38 gives 37 in the name, 21 gives 20 in the
// password.
TEST_F(Operatori, BoxesTakeTheirLengths)
{
    apri();
    numero("5");
    QTest::keyClicks(w->TXT(1), QString(38, 'N'));
    EXPECT_EQ(w->TXT(1)->text().size(), 37);
    QTest::keyClicks(w->TXT(2), QString(21, 'p'));
    EXPECT_EQ(w->TXT(2)->text().size(), 20);
}

// The 37 character limit holds for typing and not for loading. QLineEdit's maxLength also cuts
// text set by code, so applying it before the load would shorten this name, and the next save
// would store the cut version.
TEST_F(Operatori, AStoredNameLongerThanTheTypingLimitIsShownAndKeptWhole)
{
    const QString lungo = "Maria Antonietta Esposito Della Valle Di Sopra";   // 46 characters
    ASSERT_GT(lungo.size(), 37);
    operatore(7, lungo, "segreto");
    apri();
    numero("7");
    EXPECT_EQ(w->TXT(1)->text(), lungo);
    QTest::keyClick(w->TXT(1), 'X');
    EXPECT_EQ(w->TXT(1)->text(), lungo);
    w->BT(0)->click();
    EXPECT_EQ(riga(7).value(1).toString(), lungo);
    // Shortened below the limit, the box takes characters again.
    numero("7");
    w->TXT(1)->setText("Maria");
    w->TXT(1)->end(false);
    QTest::keyClick(w->TXT(1), 'X');
    EXPECT_EQ(w->TXT(1)->text(), "MariaX");
}

TEST_F(Operatori, DeleteRules)
{
    operatore(5, "CINQUE");
    struct Caso {
        const char* cifre;
        QString messaggio;
        QString titolo;
        int restano;
    };
    // The cases share one database, so the counts add up in order: four rows at the start, two
    // refusals that keep 4, then 3, 2 and 1. Operator 1 can go because 99, an administrator too,
    // is still there; moving the rows changes the results.
    const QList<Caso> casi = {
        {"99", "Questo operatore non può essere cancellato!", "AVVISO", 4},
        {"8", "Impossibile ora. Nuova scheda!", "ERRORE", 4},
        {"5", "", "", 3},
        {"1", "", "", 2},
        {"91", "", "", 1},
    };
    apri();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.cifre);
        numero(c.cifre);
        pulisci();
        w->BT(3)->click();
        EXPECT_EQ(dom.asked, c.messaggio.isEmpty() ? QStringList{} : QStringList{c.messaggio});
        if (!c.titolo.isEmpty()) {
            EXPECT_EQ(dom.titoli, QStringList{c.titolo});
        }
        EXPECT_EQ(conta(), c.restano);
        // A refused delete keeps the operator in the window, so it has to be left before the next
        // number is typed. A delete that worked needs no such step.
        if (!c.messaggio.isEmpty())
            w->BT(2)->click();
    }
    EXPECT_EQ(w->StatusBar1()->currentMessage(), "  Operatori presenti : 1");
}

// A delete the database refuses: the user reads why, the operator stays.
TEST_F(Operatori, ADeleteTheDatabaseRefusesIsShown)
{
    operatore(5, "CINQUE");
    // The trigger makes SQLite abort the delete with a known text, which can then be looked for in
    // the prompt and the log.
    qz::Archivio.DB->execute("CREATE TRIGGER FERMO BEFORE DELETE ON OP BEGIN SELECT RAISE(ABORT, 'bloccato'); END");
    apri();
    numero("5");
    pulisci();
    w->BT(3)->click();
    EXPECT_EQ(dom.asked, QStringList{"OPERAZIONE NON RIUSCITA\nErrore del database: bloccato"});
    EXPECT_EQ(dom.titoli, QStringList{"ERRORE"});
    EXPECT_EQ(riga(5).value(1).toString(), "CINQUE");
    // The log entry takes one line: the prompt's line break appears there as a colon and a space.
    EXPECT_TRUE(pf.read("LOG_TX.TXT").contains("ERRORE |OPERAZIONE NON RIUSCITA: Errore del database: bloccato|"));
}

// The operators' table gone under the open window (another program's
// change): the number confirmed loads nothing and the user is told why.
TEST_F(Operatori, AnOperatorThatCannotBeReadIsShown)
{
    operatore(5, "CINQUE");
    apri();
    // Renamed after the window opened, so opening succeeds and the first read to fail is the one
    // made on confirming the number.
    qz::Archivio.DB->execute("ALTER TABLE OP RENAME TO OP_ALTRO");
    pulisci();
    numero("5");
    ASSERT_EQ(dom.asked.size(), 1);
    EXPECT_TRUE(dom.asked[0].startsWith("OPERATORE N. 5 NON LETTO\n")) << dom.asked[0].toStdString();
    EXPECT_EQ(dom.titoli, QStringList{"ERRORE"});
    EXPECT_TRUE(pf.read("LOG_TX.TXT").contains("ERRORE |OPERATORE N. 5 NON LETTO: "));
    EXPECT_TRUE(w->TXT(1)->text().isEmpty());
    // Nothing confirmed: a save is refused before it reaches the database.
    pulisci();
    w->BT(0)->click();
    EXPECT_EQ(dom.asked.value(0), "Codice non inserito!");
}

TEST_F(Operatori, ANumberNotConfirmedIsNeverWritten)
{
    operatore(5, "CINQUE", "CINQUE");
    apri();
    // Typed after opening, not confirmed.
    numero("7", false);
    w->BT(0)->click();
    EXPECT_EQ(dom.asked, QStringList{"Codice non inserito!"});
    // Typed over a loaded operator's number.
    numero("5");
    w->TXT(1)->setText("ALTRO");
    // Editing the number box withdraws the confirmation of 5. Otherwise the buttons would act on
    // operator 5 while the box reads 6.
    QTest::keyClick(w->TXT(0), Qt::Key_Backspace);
    numero("6", false);
    pulisci();
    // Save, save and duplicate, and delete must all refuse. value(0) gives an empty string if
    // nothing was asked, so a missing prompt fails the check instead of reading past the list.
    for (int b : {0, 1, 3}) {
        w->BT(b)->click();
        EXPECT_EQ(dom.asked.value(0), "Codice non inserito!") << b;
        pulisci();
    }
    EXPECT_EQ(conta(), 4);
    EXPECT_EQ(riga(5).value(1).toString(), "CINQUE");
    EXPECT_TRUE(riga(6).isEmpty());
}

TEST_F(Operatori, SaveAndDuplicateMakesACopyStoredByTheNextSave)
{
    // Fills 2 to 7 beside the existing 1, 91 and 99. The copy must then get 8, the first free
    // number, and not one derived from the highest, 99.
    for (int id = 2; id <= 7; ++id)
        operatore(id, QString("OP%1").arg(id), id == 5 ? "CINQUE" : QString(), id == 5 ? 1 : 0);
    apri();
    numero("5");
    w->TXT(1)->setText("QUINTO");
    pulisci();
    w->BT(1)->click();
    EXPECT_TRUE(dom.asked.isEmpty()) << dom.asked.join("|").toStdString();
    // The first half of the button: the source is saved under its new name, its password kept
    // since the box was empty.
    EXPECT_EQ(riga(5).value(1).toString(), "QUINTO");
    EXPECT_TRUE(qz::verifyPassword("CINQUE", riga(5).value(2).toString()));
    EXPECT_EQ(w->TXT(0)->text(), "8");
    EXPECT_TRUE(w->nuovoOperatore());
    EXPECT_TRUE(w->operatoreMostrato());
    EXPECT_EQ(w->TXT(1)->text(), "QUINTO");
    // The copy shows no password and no administrator right.
    EXPECT_TRUE(w->TXT(2)->text().isEmpty());
    EXPECT_FALSE(w->CHK()->isChecked());
    // The copy exists in the window alone until the next save.
    EXPECT_TRUE(riga(8).isEmpty());

    // Saved as it is, it cannot log in: the source's password finds the source.
    w->BT(0)->click();
    QVariantList copia = riga(8);
    EXPECT_EQ(copia.value(1).toString(), "QUINTO");
    EXPECT_EQ(copia.value(3).toInt(), 0);
    EXPECT_FALSE(qz::verifyPassword("CINQUE", copia.value(2).toString()));
    // Both rows now bear the same name, but the password still leads to 5 and not to the copy.
    EXPECT_TRUE(qz::VERIFICA_OPERATORE("cinque", false));
    EXPECT_EQ(qz::Operatore.IdOp, 5);

    // A password typed and the right ticked for the copy are its own.
    numero("5");
    w->BT(1)->click();
    EXPECT_EQ(w->TXT(0)->text(), "9");
    w->TXT(2)->setText("nove");
    w->CHK()->setChecked(true);
    w->BT(0)->click();
    copia = riga(9);
    EXPECT_EQ(copia.value(3).toInt(), 1);
    EXPECT_TRUE(qz::verifyPassword("NOVE", copia.value(2).toString()));
}

TEST_F(Operatori, AFailedSaveKeepsEveryValueShown)
{
    operatore(5, "CINQUE", "CINQUE", 1);
    apri();
    // Both saving buttons go through the same failure. For the duplicate it also shows that no
    // copy is started: the number stays 5 and the operator is not new.
    for (int bottone : {0, 1}) {   // "Salva", "Salva && Duplica"
        SCOPED_TRACE(bottone);
        numero("5");
        w->TXT(1)->setText("QUINTO");
        w->TXT(2)->setText("ABCDEFGHIJK");   // longer than a password may be
        w->CHK()->setChecked(false);
        pulisci();
        w->BT(bottone)->click();
        ASSERT_EQ(dom.asked.size(), 1);
        EXPECT_TRUE(dom.asked.first().startsWith("ERRORE!\r\n"));
        EXPECT_EQ(riga(5).value(1).toString(), "CINQUE");
        EXPECT_EQ(conta(), 4);
        EXPECT_TRUE(w->operatoreMostrato());
        EXPECT_EQ(w->TXT(0)->text(), "5");
        EXPECT_EQ(w->TXT(1)->text(), "QUINTO");
        EXPECT_EQ(w->TXT(2)->text(), "ABCDEFGHIJK");
        EXPECT_FALSE(w->CHK()->isChecked());
        EXPECT_FALSE(w->nuovoOperatore());
        // Corrected, it saves the operator shown.
        w->TXT(2)->setText("CORTA");
        w->BT(0)->click();
        EXPECT_EQ(riga(5).value(1).toString(), "QUINTO");
        EXPECT_EQ(riga(5).value(3).toInt(), 0);
        EXPECT_EQ(conta(), 4);
        w->BT(2)->click();
        // Puts the name back for the second round, which again expects CINQUE after the failed
        // save. The password and the administrator flag are not restored, and no check in the loop
        // needs them to be.
        qz::Archivio.DB->execute("UPDATE OP SET Nome = 'CINQUE' WHERE IdOp = 5");
    }
}

TEST_F(Operatori, TheLastAdministratorKeepsTheRight)
{
    // Takes the right from 99 as well, leaving operator 1 as the single administrator.
    qz::Archivio.DB->execute("UPDATE OP SET FlgMaster = 0 WHERE IdOp <> 1");
    const QString tolto = "Ultimo amministratore: il diritto non può essere tolto!";
    const QString cancellato = "Ultimo amministratore: non può essere cancellato!";
    apri();
    // Unticked and saved, unticked and duplicated, deleted: refused, the
    // row as it was and the window still showing the operator.
    struct Caso {
        int bottone;
        bool spunta;
        QString messaggio;
    } casi[] = {{0, false, tolto}, {1, false, tolto}, {3, true, cancellato}};
    // The name is changed along with the tick so that a partial save would show: the row must keep
    // its old name while the window keeps CAPO. The delete case leaves the box ticked, so the
    // refusal is due to the deletion alone.
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.bottone);
        numero("1");
        w->TXT(1)->setText("CAPO");
        w->CHK()->setChecked(c.spunta);
        pulisci();
        w->BT(c.bottone)->click();
        EXPECT_EQ(dom.asked, QStringList{c.messaggio});
        EXPECT_EQ(dom.titoli, QStringList{"AVVISO"});
        EXPECT_EQ(riga(1).value(3).toInt(), 1);
        EXPECT_NE(riga(1).value(1).toString(), "CAPO");
        EXPECT_EQ(conta(), 3);
        EXPECT_TRUE(w->operatoreMostrato());
        EXPECT_EQ(w->TXT(1)->text(), "CAPO");
        EXPECT_EQ(w->CHK()->isChecked(), c.spunta);
        w->BT(2)->click();
    }

    // Kept ticked, the last administrator saves as any operator.
    numero("1");
    w->TXT(1)->setText("CAPO");
    pulisci();
    w->BT(0)->click();
    EXPECT_TRUE(dom.asked.isEmpty());
    EXPECT_EQ(riga(1).value(1).toString(), "CAPO");

    // With a second administrator the first may lose the right; the second
    // is then the last one.
    operatore(5, "CINQUE", "CINQUE", 1);
    numero("1");
    w->CHK()->setChecked(false);
    pulisci();
    w->BT(0)->click();
    EXPECT_TRUE(dom.asked.isEmpty());
    EXPECT_EQ(riga(1).value(3).toInt(), 0);
    // Operator 1 has just lost the right, so 5 is now the last administrator and cannot be
    // deleted; 1, an ordinary operator by now, can, and the count falls from 4 to 3.
    numero("5");
    w->BT(3)->click();
    EXPECT_EQ(dom.asked, QStringList{cancellato});
    EXPECT_EQ(conta(), 4);
    w->BT(2)->click();
    numero("1");
    w->BT(3)->click();
    EXPECT_EQ(conta(), 3);
}

TEST_F(Operatori, TheList)
{
    operatore(5, "CINQUE");
    apri();
    w->BT(4)->click();
    ASSERT_TRUE(w->LISTA());
    QStringList righe;
    for (int i = 0; i < w->LISTA()->count(); ++i)
        righe << w->LISTA()->item(i)->text();
    // Rows come in number order, with the number right-aligned in five columns and two spaces
    // before the name.
    EXPECT_EQ(righe, QStringList({"    1  AMMINISTRATORE", "    5  CINQUE", "   91  SINGLE TICKET", "   99  TECNICO"}));
    // Lista again closes it.
    w->BT(4)->click();
    EXPECT_FALSE(w->LISTA());
    // A double click loads the operator.
    w->BT(4)->click();
    // The signal is emitted directly, with no mouse event. Row 1 is the second one, operator 5,
    // and loading it closes the list.
    emit w->LISTA()->itemDoubleClicked(w->LISTA()->item(1));
    EXPECT_FALSE(w->LISTA());
    EXPECT_TRUE(w->operatoreMostrato());
    EXPECT_EQ(w->TXT(0)->text(), "5");
    EXPECT_EQ(w->TXT(1)->text(), "CINQUE");
    EXPECT_TRUE(dom.asked.isEmpty());

    // With no operator counted.
    qz::Archivio.DB->execute("DELETE FROM OP");
    // The window is opened again on the emptied table, so its count starts from zero; the button
    // then gives a message in place of a list.
    w.reset();
    apri();
    w->BT(4)->click();
    EXPECT_EQ(dom.asked, QStringList{"Nessun operatore inserito!"});
    EXPECT_FALSE(w->LISTA());
}

TEST_F(Operatori, KeysMoveBetweenTheFields)
{
    apri();
    // focusWidget() reports the focus of the active window, so the window has to be active before
    // the moves are checked.
    QApplication::setActiveWindow(w.get());
    numero("5");
    EXPECT_EQ(QApplication::focusWidget(), w->TXT(1));
    QTest::keyClick(w->TXT(1), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->TXT(2));
    QTest::keyClick(w->TXT(2), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w->CHK());
    // Down goes round the fields without returning to the number: name, password, check box, name
    // again. The number box is reached with Up from the name.
    QTest::keyClick(w->CHK(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w->TXT(1));
    QTest::keyClick(w->TXT(1), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w->TXT(0));
    w->TXT(2)->setFocus();
    QTest::keyClick(w->TXT(2), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w->TXT(1));
    // The focused box has a yellow background and the one just left is back to white.
    EXPECT_EQ(w->TXT(1)->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(w->TXT(2)->palette().color(QPalette::Base), QColor(255, 255, 255));
}

// Saving a loaded operator and a new one must not touch the global record of who is logged in; the
// editor's operator and the session's are separate.
TEST_F(Operatori, TheLoggedInOperatorIsLeftAlone)
{
    apri();
    numero("99");
    w->BT(0)->click();
    numero("5");
    w->TXT(1)->setText("ALTRO");
    w->BT(0)->click();
    EXPECT_EQ(qz::Operatore.IdOp, 1);
    EXPECT_EQ(qz::Operatore.Nome, "AMMINISTRATORE");
    EXPECT_EQ(qz::Operatore.FlgMaster, 1);
}

TEST_F(Operatori, OpenedFromTheMainWindowOnlyForAnAdministrator)
{
    // Registers the windows that the main window can open; the registrations are global and are
    // undone at the end of the test.
    qz::REGISTRA_BANCHI();
    for (int master : {1, 0}) {
        SCOPED_TRACE(master);
        qz::Operatore.FlgMaster = static_cast<int16_t>(master);
        auto m = std::make_unique<qz::MENUPRINCIPALE>();
        m->show();
        QAction* voce = m->findChild<QAction*>("MnOP0");
        ASSERT_TRUE(voce);
        EXPECT_EQ(voce->isEnabled(), master == 1);
        // Qt ignores trigger() on a disabled action, so this proves the menu route only. The
        // mostraFinestra call below asks for the window directly and must be refused as well when
        // master is 0.
        voce->trigger();
        QWidget* f = m->finestra(qz::Finestra::F_OPERATORI);
        EXPECT_EQ(f != nullptr, master == 1);
        EXPECT_EQ(m->mostraFinestra(qz::Finestra::F_OPERATORI) != nullptr, master == 1);
        if (f) {
            EXPECT_TRUE(qobject_cast<F_OPERATORI*>(f));
        }
        // Destroys the main window before the next round changes the operator's right and builds
        // another.
        m.reset();
    }
    // Null entries replace the registrations, so they do not carry over to later tests in the same
    // process.
    qz::registraFinestra(qz::Finestra::BANCHI, nullptr);
    qz::registraFinestra(qz::Finestra::F_OPERATORI, nullptr);
}

} // namespace
