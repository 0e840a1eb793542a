// The counters editor's operations on a real database: loading, saving,
// new and deleted counters, the change of the current counter with the
// compaction, the hand-over to the transmit window, and the scale rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QFileInfo>
#include <functional>
#include <memory>

#include "banchi.h"
#include "database.h"
#include "db.h"
#include "domande_registrate.h"
#include "ftx.h"
#include "ini.h"
#include "link.h"
#include "state.h"
#include "testsupport.h"

using qz::BANCHI;

namespace {

using setuptest::Domande;

// What a transmit window opened under an action was handed and did.
struct Trasmissione {
    // Stays false when the action opens no transmit window; the other fields then keep their
    // defaults, with -1 marking a request that was not seen.
    bool aperta = false;
    int16_t tipo = -1;
    int16_t dest = -1;
    QString ip, porta;
    qz::FTX::Esito esito = qz::FTX::Esito::Nessuno;
    QString mess;              // the window's message line at the end
    QList<QByteArray> coda;    // what was queued for the scale
};

// Each test gets its own program folder and a newly created database, with counter 1 and scale 1
// current. A scale is tied to a counter in two independent ways: NBanco in its own row says whom
// it belongs to, and the counter's IDBIL01 to IDBIL08 say in which slot it is listed. The helpers
// set the two separately, because several tests need them to disagree.
class Banchi : public ::testing::Test {
public:
    void SetUp() override
    {
        qz::IMPOSTA_COLORI();
        pf.write("ORBCFG.INI", "PASSWORD_OP99=Tecnico1\r\nPASSWORD_OP1=Admin1\r\n");
        // The program's state is global and outlives a test, so it is put back to known values
        // before anything reads it.
        qz::Setting = qz::SettingT{};
        qz::StatoProgramma.BANCO = 1;
        qz::StatoProgramma.ATTUALEBIL = 1;
        // The file name has to be queued before CREADB, which asks for it. The ASSERTs that follow
        // end the test early if no database results, since everything after relies on Archivio.DB.
        dom.answerFile(pf.file("PROVA.MDB"));
        qz::CREADB();
        ASSERT_FALSE(qz::StatoProgramma.ATTUALEDB.isEmpty());
        qz::APRE_DB();
        ASSERT_TRUE(qz::Archivio.DB);
        qz::SCRIVI_INI("BANCO", "1");
        qz::SCRIVI_INI("ATTUALEBIL", "1");
        // Drops what the set-up itself recorded, so a test sees just the questions it caused.
        pulisci();
    }
    void TearDown() override
    {
        // The window goes before the database it works on is closed.
        w.reset();
        qz::CHIUDE_DB();
    }
    void pulisci()
    {
        // Clears the records of what was asked. It queues and removes no answers, so tests call it
        // first and queue their answers afterwards.
        dom.asked.clear();
        dom.titoli.clear();
        dom.icone.clear();
    }
    void esegui(const QString& sql, const QVariantList& p = {}) { qz::Archivio.DB->execute(sql, p); }
    QVariant valore(const QString& sql, const QVariantList& p = {}) { return qz::Archivio.DB->scalar(sql, p); }

    void bilancia(int id, int banco, const QString& ip, int modello = 1, int porta = 1001)
    {
        // Sets NBanco alone. The scale appears in a row of the window once slot() or banco() puts
        // its number into an IDBIL column.
        esegui("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (?, ?, ?, ?, ?)",
               {id, banco, modello, porta, ip});
    }
    // A counter with its tables and the given scales in slots 1, 2, ...
    void banco(int n, const QString& descrizione, const QList<int>& bilance = {})
    {
        // Slots beyond the given list are stored as 0, which means free. The values are bound in
        // the same order in which the loop adds the column names: {2, 3} fills IDBIL01 and IDBIL02
        // and leaves 0 in IDBIL03 to IDBIL08.
        QVariantList p{n, descrizione};
        QString sql = "INSERT INTO BANCHI (IdBanco, Descrizione";
        QString segni = "?, ?";
        for (int k = 1; k <= 8; ++k) {
            sql += QString(", IDBIL%1").arg(k, 2, 10, QChar('0'));
            segni += ", ?";
            p << (k <= bilance.size() ? bilance.at(k - 1) : 0);
        }
        esegui(sql + ") VALUES (" + segni + ")", p);
        // The row alone is not enough: changing to a counter opens its own tables, such as PLU_002
        // for counter 2.
        qz::CREA_TABELLE_BANCO(static_cast<int16_t>(n));
    }
    void slot(int banco, int k, int id)
    {
        // A column name cannot be a bound parameter, so it is built into the text, with k from 1
        // to 8 padded to two digits. Nothing checks here that the scale exists, which tests use
        // for slots that point nowhere.
        esegui(QString("UPDATE BANCHI SET IDBIL%1 = ? WHERE IdBanco = ?").arg(k, 2, 10, QChar('0')), {id, banco});
    }
    BANCHI* apri()
    {
        // The new window is built before the assignment destroys the previous one. Tests that need
        // the old one gone first call w.reset() themselves. It is shown because isVisible() is
        // false for any child of a hidden window.
        w = std::make_unique<BANCHI>();
        w->show();
        return w.get();
    }
    QStringList righeLista() const
    {
        QStringList r;
        for (int i = 0; i < w->LISTA()->topLevelItemCount(); ++i)
            r << w->LISTA()->topLevelItem(i)->text(0) + ":" + w->LISTA()->topLevelItem(i)->text(1);
        return r;
    }
    void clickLista(int numero)
    {
        for (int i = 0; i < w->LISTA()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = w->LISTA()->topLevelItem(i);
            if (it->text(0) == QString::number(numero)) {
                // Selecting a row in code does not emit itemClicked, so the signal is sent by hand
                // after the selection is set, in the state a real click would leave.
                w->LISTA()->clearSelection();
                it->setSelected(true);
                emit w->LISTA()->itemClicked(it, 0);
                return;
            }
        }
        ADD_FAILURE() << "no row " << numero;
    }
    QStringList fileCartella() const
    {
        // Hidden files are included so that a temporary file with a leading dot is noticed too,
        // and the name order makes two listings comparable.
        return QDir(pf.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QByteArray impronta() const
    {
        // A hash over the whole database file: any changed byte shows, even one that no query in
        // the test would look at.
        QFile f(qz::StatoProgramma.ATTUALEDB);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    QString logOperazioni() const { return QString::fromLatin1(pf.read("LOG_OPERAZIONI.TXT")); }
    QString logTx() const { return QString::fromLatin1(pf.read("LOG_TX.TXT")); }

    // Runs the action; a transmit window that opens under it is left to
    // finish its work, then closed.
    Trasmissione conTrasmissione(const std::function<void()>& azione)
    {
        Trasmissione r;
        QTimer t;
        t.setInterval(5);
        // The action blocks inside the modal window, whose own event loop keeps this timer firing.
        // Without the timer nothing would close the window and azione() would not return.
        QObject::connect(&t, &QTimer::timeout, [&] {
            auto* f = qobject_cast<qz::FTX*>(QApplication::activeModalWidget());
            if (!f)
                return;
            // The request and the connection are taken once, at the first tick that sees the
            // window, because Connessione is global and describes the link just for that moment.
            if (!r.aperta) {
                r.aperta = true;
                r.tipo = f->richiesta().Tipo;
                r.dest = f->richiesta().IdBilDest;
                r.ip = qz::Connessione.IP;
                r.porta = qz::Connessione.Porta;
            }
            // Both conditions are needed: before the first run starts nothing is in progress
            // either, so inCorso() alone would close the window too early. The queue is read while
            // the window is still open; reject() then lets azione() return.
            if (f->corseFinite() > 0 && !f->inCorso()) {
                r.esito = f->esito();
                r.mess = f->MESS()->text();
                for (const QVariantList& riga :
                     qz::Archivio.DB->select("SELECT Testo FROM MESSTX ORDER BY Idmess"))
                    r.coda << qz::queueBytes(riga.value(0).toString());
                f->reject();
            }
        });
        t.start();
        azione();
        t.stop();
        return r;
    }

    // Members are destroyed in reverse order, so the window goes first, then the scripted answers
    // and last the folder holding the database.
    qztest::ProgramFolder pf;
    Domande dom;
    std::unique_ptr<BANCHI> w;
};

TEST_F(Banchi, OpeningListsEveryCounterAndShowsTheCurrentOne)
{
    banco(3, "SALUMERIA");
    banco(4, "PESCHERIA");
    bilancia(2, 3, "192.168.1.50");
    slot(3, 1, 2);
    qz::StatoProgramma.BANCO = 3;

    apri();
    EXPECT_EQ(w->windowTitle(), "GESTIONE BANCHI DA LAVORO");
    EXPECT_EQ(righeLista(), QStringList({"1:BANCO N.1", "3:SALUMERIA", "4:PESCHERIA"}));
    ASSERT_EQ(w->LISTA()->selectedItems().size(), 1);
    // Counter 3 is the second row, index 1: the selection follows the position in the list and not
    // the counter's number.
    EXPECT_EQ(w->LISTA()->indexOfTopLevelItem(w->LISTA()->selectedItems().first()), 1);
    EXPECT_EQ(w->dati().IdBanco, 3);
    EXPECT_EQ(qz::DatiBanco.IdBanco, 3);
    EXPECT_EQ(w->TXT(0)->text(), "SALUMERIA");
    EXPECT_TRUE(w->TXT(0)->isVisible());
    EXPECT_EQ(w->PaginaCorrente(), 1);
    EXPECT_TRUE(w->FlgCaricato());
    EXPECT_EQ(w->TipoInvio(), 0);
    EXPECT_FALSE(w->BT(24)->isVisible());
    EXPECT_EQ(w->StatusBar1()->currentMessage(), "  Banchi presenti : 3");
    // Row k of the scales uses label 23 + k, so slot 1 is LBL(24). It shows scale 2 because slot 1
    // of counter 3 holds that number.
    EXPECT_EQ(w->LBL(24)->text(), " BILANCIA N. 2    IP = 192.168.1.50    PORT = 1001");
    EXPECT_TRUE(dom.asked.isEmpty());
}

TEST_F(Banchi, NewCounterTakesTheFirstFreeNumberWithDefaultsAndTables)
{
    banco(2, "DUE");
    banco(5, "CINQUE");
    apri();
    // Counters 1, 2 and 5 exist, so the new one must fill the gap at 3 and not follow the highest
    // number.
    w->BT(30)->click();

    EXPECT_TRUE(dom.asked.isEmpty());
    const QList<QVariantList> r = qz::Archivio.DB->select("SELECT * FROM BANCHI WHERE IdBanco = 3");
    ASSERT_EQ(r.size(), 1);
    const QList<qz::db::Column> cols = qz::Archivio.DB->columns("BANCHI");
    // The whole row is checked against the table's own column list, so a column without a sensible
    // default fails by name. For NomeOP01 mid(6) gives "01", toInt() drops the zero and the
    // expected text is OP.1.
    for (int i = 0; i < cols.size(); ++i) {
        const QString n = cols.at(i).name;
        const QVariant v = r.first().at(i);
        if (n == "IdBanco") {
            EXPECT_EQ(v.toInt(), 3);
        }
        else if (n == "Descrizione")
            EXPECT_EQ(v.toString(), "BANCO N.3");
        else if (n.startsWith("NomeOP"))
            EXPECT_EQ(v.toString(), "OP." + QString::number(n.mid(6).toInt())) << n.toStdString();
        else
            EXPECT_EQ(v.toDouble(), 0.0) << n.toStdString();
    }
    for (const char* t : {"PLU_003", "RICETTE_003", "NUTRIZIONALI_003", "TRACCIABILITA_003", "CATEGORIE_003",
                          "IMGART_003"})
        EXPECT_TRUE(qz::Archivio.DB->hasTable(t)) << t;
    EXPECT_EQ(righeLista(), QStringList({"1:BANCO N.1", "2:DUE", "3:BANCO N.3", "5:CINQUE"}));
    EXPECT_EQ(w->StatusBar1()->currentMessage(), "  Banchi presenti : 4");
    // Creating a counter must not make it current: the program state, the window and the stored
    // setting all stay on 1.
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
    EXPECT_EQ(w->dati().IdBanco, 1);
    EXPECT_EQ(qz::LEGGI_INI("BANCO"), "1");
}

TEST_F(Banchi, SaveWritesTheCounterShownAndKeepsTheSlotsAsStored)
{
    banco(2, "DUE", {0});
    bilancia(5, 2, "10.0.0.5");
    apri();
    clickLista(2);
    EXPECT_EQ(w->TXT(0)->text(), "DUE");
    EXPECT_EQ(w->StatusBar1()->currentMessage(), "  Banchi presenti : 2");
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);   // a list click shows, it does not change

    w->TXT(0)->setText("GASTRONOMIA");
    w->CHK()->setChecked(true);
    w->BT(1)->click();
    for (int k = 1; k <= 8; ++k)
        w->TXT(k)->setText(QString("NOME%1").arg(k));
    // The tare page. TXT(9) to TXT(20) stand for Tara01 to Tara12, as TXT(1) to TXT(8) stand for
    // the operator names on the page before.
    w->BT(2)->click();
    w->TXT(9)->setText("250");
    w->TXT(20)->setText("1000");
    // Another window changes the slots and reloads the shared record meanwhile.
    slot(2, 3, 5);
    // DatiBanco is shared by the whole program. Resetting it here proves that the save takes the
    // counter and its values from the window's own record; otherwise counter 1 would be
    // overwritten.
    qz::DatiBanco = qz::DatiBancoT{};
    qz::DatiBanco.IdBanco = 1;

    w->BT(21)->click();
    EXPECT_TRUE(dom.asked.isEmpty()) << dom.asked.join("|").toStdString();
    const QVariantList r = qz::Archivio.DB
                               ->select("SELECT Descrizione, NomeOP01, NomeOP08, Tara01, Tara12, FLGTUTTE, IDBIL03 "
                                        "FROM BANCHI WHERE IdBanco = 2")
                               .value(0);
    EXPECT_EQ(r.value(0).toString(), "GASTRONOMIA");
    EXPECT_EQ(r.value(1).toString(), "NOME1");
    EXPECT_EQ(r.value(2).toString(), "NOME8");
    EXPECT_EQ(r.value(3).toDouble(), 250.0);
    EXPECT_EQ(r.value(4).toDouble(), 1000.0);
    EXPECT_EQ(r.value(5).toInt(), 1);
    // The slot changed behind the window's back must still hold 5: a save that wrote back the
    // slots it had loaded would set it to 0 again.
    EXPECT_EQ(r.value(6).toInt(), 5);
    EXPECT_EQ(valore("SELECT Descrizione FROM BANCHI WHERE IdBanco = 1").toString(), "BANCO N.1");
    // Then the current counter on the first page.
    EXPECT_EQ(w->dati().IdBanco, 1);
    // After a save the window returns to the current counter, and PaginaCorrente() is -1 although
    // the first page's boxes are visible. On opening the same page counts as 1.
    EXPECT_EQ(w->PaginaCorrente(), -1);
    EXPECT_EQ(w->TXT(0)->text(), "BANCO N.1");
    EXPECT_TRUE(w->TXT(0)->isVisible());
}

// A tare box is read back in the locale's form like every other number:
// group separators dropped, the decimal separator as the point.
TEST_F(Banchi, TaresAreReadInTheLocaleForm)
{
    // In this form the point groups and the comma separates decimals: "1.000,5" loses its point
    // and becomes 1000.5, and "1.500" is 1500 and not one and a half. Blanks around the number are
    // ignored, and empty or unreadable text is stored as 0.
    const std::pair<const char*, double> casi[] = {
        {"1.000,5", 1000.5}, {"2,5", 2.5}, {" 40 ", 40}, {"", 0}, {"abc", 0}, {"1.500", 1500},
    };
    for (const auto& [testo, atteso] : casi) {
        SCOPED_TRACE(testo);
        apri();
        w->BT(2)->click();
        w->TXT(9)->setText(QString::fromLatin1(testo));
        w->BT(21)->click();
        EXPECT_DOUBLE_EQ(valore("SELECT Tara01 FROM BANCHI WHERE IdBanco = 1").toDouble(), atteso);
    }
}

TEST_F(Banchi, PagesNeverShownKeepTheStoredValuesThroughASave)
{
    esegui("UPDATE BANCHI SET NomeOP05 = ?, Tara07 = ?, FLGTUTTE = 1 WHERE IdBanco = 1", {"LUCIA", 2.5});
    // One page is opened per round and saved at once. Boxes of pages that were not shown have not
    // been filled, so a save that read them would replace LUCIA and 2.5 with blanks and zeros.
    for (int pagina : {1, 2, 3}) {
        SCOPED_TRACE(pagina);
        apri();
        w->BT(pagina - 1)->click();
        w->BT(21)->click();
        const QVariantList r =
            qz::Archivio.DB->select("SELECT NomeOP05, Tara07, FLGTUTTE, Descrizione FROM BANCHI WHERE IdBanco = 1")
                .value(0);
        EXPECT_EQ(r.value(0).toString(), "LUCIA");
        EXPECT_FLOAT_EQ(r.value(1).toFloat(), 2.5f);
        EXPECT_EQ(r.value(2).toInt(), 1);
        EXPECT_EQ(r.value(3).toString(), "BANCO N.1");
        w.reset();
    }
}

TEST_F(Banchi, ANameTooLongForItsColumnStoresNothingAndSaysSo)
{
    apri();
    w->TXT(0)->setText("NUOVA DESCRIZIONE");
    w->BT(1)->click();
    w->TXT(3)->setText("ABCDEFGHIJK");   // eleven characters, the column holds ten
    w->BT(21)->click();

    // The box and its limit are named, not the database's error.
    ASSERT_EQ(dom.asked.size(), 1);
    EXPECT_EQ(dom.asked.first(), "Nome operatore 3 troppo lungo: al massimo 10 caratteri!");
    EXPECT_EQ(dom.titoli.first(), "AVVISO");
    EXPECT_EQ(dom.icone.first(), 3);
    // The save is all or nothing: the description was short enough, but it is not stored either
    // when another box fails.
    EXPECT_EQ(valore("SELECT Descrizione FROM BANCHI WHERE IdBanco = 1").toString(), "BANCO N.1");
    EXPECT_EQ(valore("SELECT NomeOP03 FROM BANCHI WHERE IdBanco = 1").toString(), "OP.3");
    // The boxes keep what was typed.
    EXPECT_EQ(w->TXT(3)->text(), "ABCDEFGHIJK");
    EXPECT_EQ(w->PaginaCorrente(), 2);
    // The window's record already has the new description although the database does not, so
    // shortening the name and saving again would lose nothing typed.
    EXPECT_EQ(w->dati().Descrizione, "NUOVA DESCRIZIONE");
}

TEST_F(Banchi, SavingACounterWhoseRowIsGoneWritesNothingAndShowsTheCurrentOne)
{
    banco(2, "DUE");
    apri();
    clickLista(2);
    w->BT(1)->click();
    w->TXT(1)->setText("LUCIA");
    // Another window deletes the counter shown meanwhile.
    esegui("DELETE FROM BANCHI WHERE IdBanco = 2");
    // The save must neither bring the deleted row back nor fall through to counter 1, whose first
    // operator is checked for that reason.
    w->BT(21)->click();
    EXPECT_TRUE(dom.asked.isEmpty()) << dom.asked.join("|").toStdString();
    EXPECT_EQ(valore("SELECT COUNT(*) FROM BANCHI WHERE IdBanco = 2").toInt(), 0);
    EXPECT_EQ(valore("SELECT NomeOP01 FROM BANCHI WHERE IdBanco = 1").toString(), "OP.1");
    EXPECT_EQ(w->dati().IdBanco, 1);
    EXPECT_EQ(w->PaginaCorrente(), -1);
    EXPECT_EQ(w->TXT(0)->text(), "BANCO N.1");
    EXPECT_TRUE(w->TXT(0)->isVisible());
    EXPECT_EQ(righeLista(), QStringList({"1:BANCO N.1"}));
}

TEST_F(Banchi, CancelRestoresTheStoredValuesOfTheCurrentCounter)
{
    banco(2, "DUE");
    apri();
    clickLista(2);
    w->TXT(0)->setText("CAMBIATO");
    // Cancel drops the typed text and also returns to the current counter 1, not to the stored
    // values of counter 2, which was just being looked at.
    w->BT(22)->click();
    EXPECT_EQ(w->dati().IdBanco, 1);
    EXPECT_EQ(w->TXT(0)->text(), "BANCO N.1");
    EXPECT_EQ(valore("SELECT Descrizione FROM BANCHI WHERE IdBanco = 2").toString(), "DUE");
}

TEST_F(Banchi, DeletingACounter)
{
    // mostrato is the counter shown when delete is pressed and corrente tells whether counter 2 is
    // also made current first; risposte are consumed in the order of domande.
    struct Caso {
        const char* nome;
        int mostrato;
        bool corrente;
        QList<int> risposte;
        QStringList domande;
        bool cancellato;
    };
    const QList<Caso> casi = {
        {"primo", 1, false, {qz::vbOK}, {"Primo banco non eliminabile!"}, false},
        {"no", 2, false, {qz::vbOK, qz::vbNo}, {"Attenzione perderai tutti i dati di quel banco!", "Cancello il banco?"}, false},
        {"altro", 2, false, {qz::vbOK, qz::vbYes, qz::vbOK},
         {"Attenzione perderai tutti i dati di quel banco!", "Cancello il banco?", "Banco Cancellato!"}, true},
        {"corrente", 2, true, {qz::vbOK, qz::vbYes, qz::vbOK},
         {"Attenzione perderai tutti i dati di quel banco!", "Cancello il banco?", "Banco Cancellato!"}, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The cases share one database, so each starts by removing what the last one left. Counter
        // 2 is still there after a refused deletion, and its PLU_002 table is the sign that it
        // must be dropped before being made again.
        esegui("DELETE FROM BILANCE WHERE ID <> 1");
        if (qz::Archivio.DB->hasTable("PLU_002"))
            qz::ELIMINA_BANCO(2);
        // Scales 2 and 3 sit in slots 1 and 2 and scale 4 in slot 5, on the two sides of the limit
        // that the deletion applies. All three belong to counter 2, so it can be made current.
        banco(2, "DUE", {2, 3, 0, 0, 4});
        bilancia(2, 2, "10.0.0.2");
        bilancia(3, 2, "10.0.0.3");
        bilancia(4, 2, "10.0.0.4");
        if (c.corrente) {
            ASSERT_TRUE(BANCHI::CAMBIA_BANCO(2));
            ASSERT_EQ(qz::StatoProgramma.BANCO, 2);
        }
        apri();
        if (c.mostrato == 2)
            clickLista(2);
        pulisci();
        for (int r : c.risposte)
            dom.answer(r);
        w->BT(23)->click();
        EXPECT_EQ(dom.asked, c.domande);
        EXPECT_EQ(valore("SELECT COUNT(*) FROM BANCHI WHERE IdBanco = 2").toInt(), c.cancellato ? 0 : 1);
        EXPECT_EQ(qz::Archivio.DB->hasTable("PLU_002"), !c.cancellato);
        if (c.cancellato) {
            // Scales of slots 1 to 4 go; slot 5 stays; the pictures' table stays.
            EXPECT_EQ(valore("SELECT COUNT(*) FROM BILANCE WHERE ID IN (2, 3)").toInt(), 0);
            EXPECT_EQ(valore("SELECT COUNT(*) FROM BILANCE WHERE ID = 4").toInt(), 1);
            EXPECT_TRUE(qz::Archivio.DB->hasTable("IMGART_002"));
            EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
            EXPECT_EQ(qz::LEGGI_INI("BANCO"), "1");
            EXPECT_EQ(righeLista(), QStringList({"1:BANCO N.1"}));
            // Just when the deleted counter was the current one does counter 1 have to take over,
            // and that change leaves its line in the operations log.
            if (c.corrente) {
                EXPECT_TRUE(logOperazioni().contains("Passa al banco 1"));
            }
        }
        w.reset();
        if (c.corrente && !c.cancellato)
            BANCHI::CAMBIA_BANCO(1);
    }
}

// A deletion the database refuses says why; the counter and its tables stay.
TEST_F(Banchi, ADeletionTheDatabaseRefusesSaysWhy)
{
    banco(2, "DUE");
    // The trigger makes the database itself refuse the row, with a text that must come through in
    // the message. Since PLU_002 is still there afterwards, a refused row must not cost the
    // counter its tables.
    esegui("CREATE TRIGGER FERMO BEFORE DELETE ON BANCHI BEGIN SELECT RAISE(ABORT, 'banco in uso'); END");
    apri();
    clickLista(2);
    pulisci();
    for (int r : {qz::vbOK, qz::vbYes, qz::vbOK})
        dom.answer(r);
    w->BT(23)->click();
    ASSERT_EQ(dom.asked.size(), 3);
    EXPECT_EQ(dom.asked[2], "Impossibile cancellare il banco!\nErrore del database: banco in uso");
    EXPECT_EQ(valore("SELECT COUNT(*) FROM BANCHI WHERE IdBanco = 2").toInt(), 1);
    EXPECT_TRUE(qz::Archivio.DB->hasTable("PLU_002"));
}

TEST_F(Banchi, TheCurrentCounterIsNotDeletedWhenCounterOneCannotTakeOver)
{
    banco(2, "DUE", {2});
    bilancia(2, 2, "10.0.0.2");
    esegui("UPDATE BILANCE SET NBanco = 2 WHERE ID = 1");   // counter 1 keeps no scale
    // Scale 1 has just been moved to counter 2, so counter 1 has no scale and cannot become
    // current. Deleting the current counter needs that change to succeed first.
    ASSERT_TRUE(BANCHI::CAMBIA_BANCO(2));
    apri();
    pulisci();
    for (int r : {qz::vbOK, qz::vbYes, qz::vbOK})
        dom.answer(r);
    w->BT(23)->click();
    EXPECT_EQ(dom.asked, QStringList({"Attenzione perderai tutti i dati di quel banco!", "Cancello il banco?",
                                      "IMPOSSIBILE SELEZIONARE UN BANCO SENZA BILANCE!"}));
    EXPECT_EQ(valore("SELECT COUNT(*) FROM BANCHI WHERE IdBanco = 2").toInt(), 1);
    EXPECT_TRUE(qz::Archivio.DB->hasTable("PLU_002"));
    EXPECT_EQ(qz::StatoProgramma.BANCO, 2);
    // The failed hand-over must also leave the article table open on counter 2; a table closed or
    // switched halfway would break the rest of the program.
    ASSERT_TRUE(qz::Archivio.PLU);
    EXPECT_EQ(qz::Archivio.PLU->table(), "PLU_002");
}

TEST_F(Banchi, ChangingTheCurrentCounterCompactsAndReopensOnItsTables)
{
    banco(2, "DUE");
    bilancia(9, 2, "10.0.0.9");
    bilancia(7, 2, "10.0.0.7");
    // A row to look up after the change: finding code 42 shows that the compacted copy carries the
    // data and that the open table is counter 2's.
    esegui("INSERT INTO PLU_002 (Cod, Descrizione1) VALUES (?, ?)", {42, "SALAME"});
    const QStringList prima = fileCartella();

    ASSERT_TRUE(BANCHI::CAMBIA_BANCO(2));
    EXPECT_TRUE(dom.asked.isEmpty()) << dom.asked.join("|").toStdString();
    EXPECT_EQ(qz::StatoProgramma.BANCO, 2);
    // Scale 9 was inserted before scale 7, so getting 7 shows that the choice goes by number and
    // not by order of insertion.
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 7);   // the counter's first scale by number
    EXPECT_EQ(qz::LEGGI_INI("BANCO"), "2");
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "7");
    EXPECT_TRUE(logOperazioni().contains("Passa al banco 2"));
    ASSERT_TRUE(qz::Archivio.PLU);
    EXPECT_EQ(qz::Archivio.PLU->table(), "PLU_002");
    EXPECT_TRUE(qz::Archivio.PLU->seek(42));
    // The file was replaced by its compacted copy: nothing temporary stays.
    EXPECT_EQ(fileCartella(), prima);
    EXPECT_TRUE(qz::db::looksLikeDatabase(qz::StatoProgramma.ATTUALEDB));
}

TEST_F(Banchi, ACounterChangeThatCannotBeDoneChangesNothing)
{
    struct Caso {
        const char* nome;
        std::function<void(Banchi&)> prepara;
        int16_t banco;
        QString messaggio;
        int icona;
    };
    // The cases build on one another and their order matters. Listing scale 5 in a slot does not
    // count, since no row of BILANCE belongs to counter 2. The second case then empties BILANCE,
    // and the third adds a scale for a counter 8 that has no row.
    const QList<Caso> casi = {
        {"senza bilance", [](Banchi& t) { t.banco(2, "DUE", {5}); }, 2,
         "IMPOSSIBILE SELEZIONARE UN BANCO SENZA BILANCE!", 1},
        {"nessuna bilancia", [](Banchi& t) { t.esegui("DELETE FROM BILANCE"); }, 1, "NESSUNA BILANCIA PRESENTE!", 3},
        {"banco inesistente", [](Banchi& t) { t.bilancia(6, 8, "10.0.0.6"); }, 8, "BANCO NON TROVATO!", 3},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara(*this);
        // Taken after the case's own changes, so the comparison covers just what CAMBIA_BANCO
        // does. A refused change may write neither to the database nor to the settings.
        const QByteArray file = impronta();
        const QByteArray ini = pf.read("ORBCFG.INI");
        pulisci();
        EXPECT_FALSE(BANCHI::CAMBIA_BANCO(c.banco));
        EXPECT_EQ(dom.asked, QStringList{c.messaggio});
        EXPECT_EQ(dom.titoli, QStringList{"QZ"});
        EXPECT_EQ(dom.icone, QList<int>{c.icona});
        EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
        EXPECT_EQ(pf.read("ORBCFG.INI"), ini);
        EXPECT_EQ(impronta(), file);
        EXPECT_EQ(qz::Archivio.PLU->table(), "PLU_001");
    }
}

TEST_F(Banchi, SelectingTheShownCounterAsksEvenWhenItIsCurrent)
{
    banco(2, "DUE");
    bilancia(3, 2, "10.0.0.3");
    apri();
    dom.answer(qz::vbNo);
    w->BT(31)->click();
    EXPECT_EQ(dom.asked, QStringList{"PASSO DAL BANCO BANCO N.1 al Banco BANCO N.1?"});
    EXPECT_EQ(dom.titoli, QStringList{"QZ"});
    EXPECT_FALSE(logOperazioni().contains("Passa al banco"));

    pulisci();
    dom.answer(qz::vbYes);
    w->BT(31)->click();
    // Answering yes for the counter that is already current still carries out the change, and the
    // log line is the evidence.
    EXPECT_TRUE(logOperazioni().contains("Passa al banco 1"));
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);

    clickLista(2);
    pulisci();
    dom.answer(qz::vbYes);
    w->BT(31)->click();
    EXPECT_EQ(dom.asked, QStringList{"PASSO DAL BANCO BANCO N.1 al Banco DUE?"});
    EXPECT_EQ(qz::StatoProgramma.BANCO, 2);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 3);
}

TEST_F(Banchi, TransmitTaresSavesFirstAndHandsTheTareRequestToScaleOne)
{
    // The address and port are stored in the scale's row, not in Connessione, so finding them in
    // the transmit window shows that they were loaded from the database.
    esegui("UPDATE BILANCE SET IP = ?, Porta = ? WHERE ID = 1", {"127.0.0.1", 1234});
    apri();
    w->BT(2)->click();
    EXPECT_EQ(w->TipoInvio(), qz::TIPO_TARE);
    EXPECT_EQ(w->BT(24)->text(), "Trasmetti Tare");
    EXPECT_TRUE(w->BT(24)->isVisible());
    w->TXT(9)->setText("150");
    dom.answer(qz::vbYes);   // save first
    dom.answer(qz::vbYes);   // go on

    const Trasmissione t = conTrasmissione([&] { w->BT(24)->click(); });
    // The window opens after the save, so what it reads from the database is already the new tare.
    EXPECT_EQ(valore("SELECT Tara01 FROM BANCHI WHERE IdBanco = 1").toDouble(), 150.0);
    ASSERT_TRUE(t.aperta);
    EXPECT_EQ(t.tipo, qz::TIPO_TARE);
    EXPECT_EQ(t.dest, 1);
    EXPECT_EQ(t.ip, "127.0.0.1");
    EXPECT_EQ(t.porta, "1234");
    EXPECT_EQ(t.esito, qz::FTX::Esito::NullaDaInviare);
    EXPECT_EQ(t.mess, "Non c'e' nulla da inviare!");
    EXPECT_EQ(dom.asked, QStringList({"Salvo prima di inviare?", "Procedo con l'invio?"}));
    EXPECT_EQ(w->PaginaCorrente(), -1);
    EXPECT_TRUE(w->TXT(0)->isVisible());
}

TEST_F(Banchi, TransmitOperatorsSendsTheSavedNames)
{
    esegui("UPDATE BILANCE SET IP = ? WHERE ID = 1", {"127.0.0.1"});
    apri();
    w->BT(1)->click();
    EXPECT_EQ(w->BT(24)->text(), "Trasmetti Operatori");
    w->TXT(1)->setText("MARIO");
    dom.answer(qz::vbYes);
    dom.answer(qz::vbYes);
    const Trasmissione t = conTrasmissione([&] { w->BT(24)->click(); });
    ASSERT_TRUE(t.aperta);
    EXPECT_EQ(t.tipo, qz::TIPO_OPERATORI);
    EXPECT_EQ(t.esito, qz::FTX::Esito::Completo);
    // The eight names of scale 1's counter, as stored by the save.
    ASSERT_EQ(t.coda.size(), 8);
    EXPECT_TRUE(t.coda.at(0).contains("MARIO"));
    EXPECT_TRUE(t.coda.at(1).contains("OP.2"));
    EXPECT_EQ(valore("SELECT NomeOP01 FROM BANCHI WHERE IdBanco = 1").toString(), "MARIO");
}

TEST_F(Banchi, TransmitWithoutScaleOneOpensNothing)
{
    esegui("DELETE FROM BILANCE WHERE ID = 1");
    // The counter still has a scale, number 2, but the request goes to scale 1 or nowhere: there
    // is no fallback to another scale.
    bilancia(2, 1, "127.0.0.1");
    apri();
    w->BT(1)->click();
    dom.answer(qz::vbNo);
    dom.answer(qz::vbYes);
    const Trasmissione t = conTrasmissione([&] { w->BT(24)->click(); });
    EXPECT_FALSE(t.aperta);
    EXPECT_EQ(dom.asked, QStringList({"Salvo prima di inviare?", "Procedo con l'invio?"}));
}

TEST_F(Banchi, CopyAddressTakesTheNextFreeNumber)
{
    bilancia(2, 1, "192.168.1.101");
    bilancia(3, 1, "192.168.1.102");
    bilancia(4, 1, "ABC2");
    bilancia(5, 1, "abc1");   // another address: addresses compare exactly
    bilancia(6, 1, "10.1.1.254");
    struct Caso {
        QString sorgente;
        QString atteso;
        bool esaurito;   // no free address left within 1-254
    };
    const QList<Caso> casi = {
        {"192.168.1.100", "192.168.1.103", false},
        {"192.168.1.253", "192.168.1.254", false},
        {"192.168.1.254", "", true},
        {"192.168.1.255", "", true},
        {"10.1.1.253", "", true},
        {"10.0.0.32767", "", true},
        {"10.0.0.99999999", "", true},
        {"  10.0.0.5 ", "10.0.0.6", false},
        {"ABC", "ABC1", false},
        {"192.168.1.", "", false},
        {"192.168.1.x", "", false},
    };
    for (const Caso& c : casi) {
        // The flag starts as the opposite of what is expected, so a call that left it unwritten
        // would fail.
        bool esaurito = !c.esaurito;
        EXPECT_EQ(BANCHI::INDIRIZZO_COPIA(c.sorgente, &esaurito), c.atteso) << c.sorgente.toStdString();
        EXPECT_EQ(esaurito, c.esaurito) << c.sorgente.toStdString();
    }
}

TEST_F(Banchi, ACopyWithoutAFreeAddressOrNumberWritesNothingAndSaysSo)
{
    struct Caso {
        const char* nome;
        QString ip;        // of the source, scale 2
        int altra;         // another scale's number, 0 none
        QString messaggio; // empty: the copy is made
        int copia;         // the copy's number
        QString ipCopia;
    };
    // Scale numbers end at 2000 and a copy takes the highest number plus one: 1999 gives 2000,
    // while 2000 is refused although lower numbers are free. Addresses end at .254, so a source at
    // .253 can still be copied and one at .254 cannot.
    const QList<Caso> casi = {
        {"ultimo indirizzo", "192.168.1.253", 0, "", 3, "192.168.1.254"},
        {"254", "192.168.1.254", 0, "Nessun indirizzo IP libero per la copia!", 0, ""},
        {"255", "192.168.1.255", 0, "Nessun indirizzo IP libero per la copia!", 0, ""},
        {"ultimo numero", "10.0.0.2", 1999, "", 2000, "10.0.0.3"},
        {"oltre 2000", "10.0.0.2", 2000, "Nessun numero di bilancia libero per la copia!", 0, ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        esegui("DELETE FROM BILANCE WHERE ID <> 1");
        bilancia(2, 1, c.ip, 3);   // model 3 reads "Nuova": the copy buttons work
        slot(1, 2, 2);
        // Slot 3 is freed in each round because a successful copy takes it, and the checks below
        // read it to see whether this round's copy was attached.
        slot(1, 3, 0);
        if (c.altra)
            bilancia(c.altra, 2, "10.9.9.9");
        apri();
        const int prima = valore("SELECT COUNT(*) FROM BILANCE").toInt();
        pulisci();
        dom.answer(qz::vbYes);
        w->DUPLICA(2)->click();
        if (c.messaggio.isEmpty()) {
            EXPECT_EQ(dom.asked, QStringList{"CREO UNA COPIA DELLA BILANCIA?"});
            EXPECT_EQ(valore("SELECT IP FROM BILANCE WHERE ID = ?", {c.copia}).toString(), c.ipCopia);
            EXPECT_EQ(valore("SELECT IDBIL03 FROM BANCHI WHERE IdBanco = 1").toInt(), c.copia);
        } else {
            EXPECT_EQ(dom.asked, QStringList({"CREO UNA COPIA DELLA BILANCIA?", c.messaggio}));
            EXPECT_EQ(valore("SELECT COUNT(*) FROM BILANCE").toInt(), prima);
            EXPECT_EQ(valore("SELECT IDBIL03 FROM BANCHI WHERE IdBanco = 1").toInt(), 0);
            // The limit has to be found before the number is computed, and not by way of an
            // overflow error that ends up in the log.
            EXPECT_FALSE(logTx().contains("Overflow"));
        }
        w.reset();
    }
}

TEST_F(Banchi, DuplicateCopiesTheScaleWithANewNumberAndAddress)
{
    esegui("UPDATE BILANCE SET TestiFissi05 = ?, Barcode = ?, Modello = 3 WHERE ID = 1", {"ETA'", "2CCCCC1TTTTT"});
    // Scales 1, 2 and 7 exist, so the copy becomes 8: it follows the highest number and does not
    // fill the gap at 3, unlike new counters.
    bilancia(2, 1, "192.168.1.101");
    bilancia(7, 1, "192.168.1.102");
    slot(1, 2, 2);
    esegui("INSERT INTO IMGBIL (Cod, Pagina, Numero, Secondi, FlgAbilita, Img) VALUES (1, 0, 0, 0, 0, ?)",
           {QByteArray("BM")});
    apri();
    EXPECT_EQ(w->BT(4)->text(), "Nuova");   // model 3
    EXPECT_TRUE(w->DUPLICA(1)->isEnabled());

    dom.answer(qz::vbYes);
    w->DUPLICA(1)->click();
    EXPECT_EQ(dom.asked, QStringList{"CREO UNA COPIA DELLA BILANCIA?"});
    const QList<QVariantList> sorgente = qz::Archivio.DB->select("SELECT * FROM BILANCE WHERE ID = 1");
    const QList<QVariantList> copia = qz::Archivio.DB->select("SELECT * FROM BILANCE WHERE ID = 8");
    ASSERT_EQ(copia.size(), 1);
    const QList<qz::db::Column> cols = qz::Archivio.DB->columns("BILANCE");
    // The copy is compared column by column with its source, so a column added to the table later
    // is covered as well. Just ID and IP may differ.
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.at(i).name == "ID") {
            EXPECT_EQ(copia.first().at(i).toInt(), 8);
        }
        else if (cols.at(i).name == "IP")
            EXPECT_EQ(copia.first().at(i).toString(), "192.168.1.103");
        else
            EXPECT_EQ(copia.first().at(i), sorgente.first().at(i)) << cols.at(i).name.toStdString();
    }
    // The picture stored for scale 1 belongs to that scale alone; the copy starts without
    // pictures.
    EXPECT_EQ(valore("SELECT COUNT(*) FROM IMGBIL WHERE Cod = 8").toInt(), 0);
    EXPECT_EQ(valore("SELECT IDBIL03 FROM BANCHI WHERE IdBanco = 1").toInt(), 8);
    // IDBIL is indexed by slot number from 1, so index 3 is column IDBIL03, and its label is
    // LBL(23 + 3).
    EXPECT_EQ(w->dati().IDBIL[3], 8);
    EXPECT_TRUE(w->LBL(26)->isVisible());
    EXPECT_EQ(w->LBL(26)->text(), " BILANCIA N. 8    IP = 192.168.1.103    PORT = 1001");

    // No: nothing.
    pulisci();
    dom.answer(qz::vbNo);
    w->DUPLICA(1)->click();
    // The four scales are 1, 2 and 7 plus the copy 8 made above.
    EXPECT_EQ(valore("SELECT COUNT(*) FROM BILANCE").toInt(), 4);
}

TEST_F(Banchi, ADuplicateWithEveryslotTakenIsStoredButInNoSlot)
{
    QList<int> otto{1};
    for (int id = 2; id <= 8; ++id) {
        bilancia(id, 1, QString("10.0.0.%1").arg(id), 2);
        otto << id;
    }
    for (int k = 1; k <= 8; ++k)
        slot(1, k, otto.at(k - 1));
    apri();
    EXPECT_TRUE(w->DUPLICA(2)->isEnabled());   // model 2 reads "Nuova"
    dom.answer(qz::vbYes);
    w->DUPLICA(2)->click();
    EXPECT_EQ(valore("SELECT IP FROM BILANCE WHERE ID = 9").toString(), "10.0.0.9");
    for (int k = 1; k <= 8; ++k)
        EXPECT_NE(valore(QString("SELECT IDBIL%1 FROM BANCHI WHERE IdBanco = 1").arg(k, 2, 10, QChar('0'))).toInt(),
                  9);
}

TEST_F(Banchi, AttachingAScaleTakesTheFirstFreeSlotOfItsCounterOnly)
{
    // Counter 2 holds scale 3 in slot 2; counter 3 is full; counter 4 is empty.
    banco(2, "DUE", {0, 3, 0});
    banco(3, "TRE", {11, 12, 13, 14, 15, 16, 17, 18});
    banco(4, "QUATTRO");
    EXPECT_EQ(BANCHI::TROVA_BANCO(3), 2);
    EXPECT_EQ(BANCHI::TROVA_BANCO(15), 3);
    EXPECT_EQ(BANCHI::TROVA_BANCO(40), 0);

    struct Caso {
        const char* nome;
        int id, banco;
        int bancoAtteso, slotAtteso;   // where the scale stands after, slot 0: in none
    };
    // The rows depend on one another. Counter 2 starts as 0, 3, 0: scale 20 takes slot 1, so scale
    // 21 has to skip scale 3 and lands in slot 3. Scale 3 already has a place and stays there,
    // although counter 4 is asked for and empty.
    const QList<Caso> casi = {
        {"first free slot", 20, 2, 2, 1},
        {"next free slot", 21, 2, 2, 3},
        {"already in a counter", 3, 4, 2, 2},
        {"counter full", 22, 3, 0, 0},
        {"counter missing", 23, 9, 0, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BANCHI::ASSEGNA_BILANCIA(static_cast<int16_t>(c.id), static_cast<int16_t>(c.banco));
        EXPECT_EQ(BANCHI::TROVA_BANCO(static_cast<int16_t>(c.id)), c.bancoAtteso);
        int trovato = 0;
        // The search is skipped when no counter is expected, leaving 0 as the slot found.
        for (int k = 1; k <= 8 && c.bancoAtteso; ++k)
            if (valore(QString("SELECT IDBIL%1 FROM BANCHI WHERE IdBanco = ?").arg(k, 2, 10, QChar('0')),
                       {c.bancoAtteso})
                    .toInt() == c.id)
                trovato = k;
        EXPECT_EQ(trovato, c.slotAtteso);
    }
    // Scale 3 must be listed once in all: attaching it to counter 4 may not leave it in two
    // counters.
    EXPECT_EQ(valore("SELECT COUNT(*) FROM BANCHI WHERE IDBIL01 = 3 OR IDBIL02 = 3 OR IDBIL03 = 3").toInt(), 1);
}

TEST_F(Banchi, ScaleRowsShowTheirScalesAndAllowACopyOnlyBesideAFreeRow)
{
    struct Caso {
        const char* nome;
        QList<int> slot;
        bool vuota;
        QStringList didascalie;
        QList<bool> etichette;
        bool copia;
    };
    // A row is free when its slot holds 0 and also when it names a scale without a record, like 9
    // in the third case. One free row enables the copy buttons of all four rows. With no scale in
    // the database the rows show a neutral caption and copying is off, since there is nothing to
    // copy.
    const QList<Caso> casi = {
        {"slot 2 vuoto", {1, 0, 3, 4}, false, {"VESTRA", "Nuova", "VESTRA", "VESTRA"}, {true, false, true, true}, true},
        {"quattro VESTRA", {1, 2, 3, 4}, false, {"VESTRA", "VESTRA", "VESTRA", "VESTRA"}, {true, true, true, true},
         false},
        {"bilancia mancante", {1, 2, 3, 9}, false, {"VESTRA", "VESTRA", "VESTRA", "Nuova"}, {true, true, true, false},
         true},
        {"nessuna bilancia", {1, 2, 3, 4}, true, {"Bilancia", "Bilancia", "Bilancia", "Bilancia"},
         {false, false, false, false}, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        esegui("DELETE FROM BILANCE");
        if (!c.vuota)
            for (int id = 1; id <= 4; ++id)
                bilancia(id, 1, QString("10.0.0.%1").arg(id));
        // The slots keep their numbers from the previous round, so all four are set again before
        // the window reads them.
        for (int k = 1; k <= 4; ++k)
            slot(1, k, c.slot.at(k - 1));
        apri();
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(w->BT(i + 3)->text(), c.didascalie.at(i - 1)) << i;
            EXPECT_TRUE(w->BT(i + 3)->isVisible());
            EXPECT_EQ(w->LBL(i + 23)->isVisible(), c.etichette.at(i - 1)) << i;
            EXPECT_EQ(w->SELEZIONA(i)->isVisible(), c.etichette.at(i - 1)) << i;
            EXPECT_EQ(w->DUPLICA(i)->isEnabled(), c.copia) << i;
        }
        w.reset();
    }
}

TEST_F(Banchi, MakingAScaleOfAnotherCounterCurrent)
{
    banco(2, "DUE");
    bilancia(5, 2, "10.0.0.5");
    bilancia(6, 2, "10.0.0.6");
    slot(1, 2, 6);   // listed by counter 1, belonging to counter 2
    apri();

    dom.answer(qz::vbNo);
    w->SELEZIONA(2)->click();
    EXPECT_EQ(dom.asked, QStringList{"PASSO DAL BANCO BANCO N.1 al Banco DUE?"});
    // The two changes are separate: refusing the other counter keeps counter 1 current, but scale
    // 6 is made current all the same, along with its address.
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 6);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "6");
    EXPECT_EQ(qz::Connessione.IP, "10.0.0.6");

    pulisci();
    dom.answer(qz::vbYes);
    w->SELEZIONA(2)->click();
    EXPECT_EQ(qz::StatoProgramma.BANCO, 2);
    EXPECT_EQ(qz::LEGGI_INI("BANCO"), "2");
    // Counter 2's first scale is 5, and a change of counter picks the first one by itself. Still
    // being on 6 shows that the chosen scale is put back after the change.
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 6);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "6");

    // Scale 1 now belongs to a counter that is not current.
    pulisci();
    dom.answer(qz::vbNo);
    w->SELEZIONA(1)->click();
    EXPECT_EQ(dom.asked, QStringList{"PASSO DAL BANCO DUE al Banco BANCO N.1?"});
    EXPECT_EQ(qz::StatoProgramma.BANCO, 2);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
}

TEST_F(Banchi, WhileAnotherJobHoldsTheLinkTransmitAndTheScaleRowsChangeNothing)
{
    esegui("UPDATE BILANCE SET IP = ? WHERE ID = 1", {"127.0.0.1"});
    bilancia(3, 1, "10.0.0.3");
    slot(1, 2, 3);
    qz::SCRIVI_INI("ATTUALEBIL", "1");
    apri();
    w->BT(1)->click();   // page "Operatori"
    w->TXT(1)->setText("MARIO");
    const QByteArray ini = pf.read("ORBCFG.INI");
    struct Caso {
        const char* nome;
        std::function<void()> premi;
    };
    const QList<Caso> casi = {
        {"Trasmetti Operatori", [&] { w->BT(24)->click(); }},
        {"SELEZIONA", [&] { w->SELEZIONA(2)->click(); }},
        {"riga", [&] { w->BT(5)->click(); }},
    };
    // Holds the link until the end of the test, so the three actions below each meet it occupied.
    qz::LinkJob altro;
    ASSERT_TRUE(altro.ok());
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Marker values that belong to no scale: an action that loaded a scale's address before
        // finding the link busy would replace them.
        qz::Connessione.IP = "10.9.9.9";
        qz::Connessione.Porta = "1234";
        pulisci();
        // The yes answers are there in case a question does come: an action that asked before
        // checking the link would go ahead and be noticed by the checks below.
        dom.answer(qz::vbYes);
        dom.answer(qz::vbYes);
        const Trasmissione t = conTrasmissione(c.premi);
        EXPECT_FALSE(t.aperta);
        EXPECT_EQ(dom.asked, QStringList{"Collegamento occupato da un'altra operazione!"});
        EXPECT_EQ(qz::Connessione.IP, "10.9.9.9");
        EXPECT_EQ(qz::Connessione.Porta, "1234");
        EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
        EXPECT_EQ(pf.read("ORBCFG.INI"), ini);
        // The busy link must be noticed before the save that transmitting offers, so the typed
        // name is not stored.
        EXPECT_EQ(valore("SELECT NomeOP01 FROM BANCHI WHERE IdBanco = 1").toString(), "OP.1");
        // Brings the operators page back if an action left it, so that the next round starts from
        // the same page.
        if (w->PaginaCorrente() != 2)
            w->BT(1)->click();
    }
}

TEST_F(Banchi, AFailedCompactionLeavesThePreviousCounterCurrent)
{
    banco(2, "DUE");
    bilancia(7, 2, "10.0.0.7");
    esegui("INSERT INTO PLU_002 (Cod, Descrizione1) VALUES (?, ?)", {42, "SALAME"});
    qz::APRE_DB();   // the opening's upgrade of the new tables is done
    const QByteArray ini = pf.read("ORBCFG.INI");
    pulisci();
    {
        // The compacted copy cannot grow past half the database's size.
        qztest::FileSizeLimit limite(static_cast<rlim_t>(QFileInfo(qz::StatoProgramma.ATTUALEDB).size() / 2));
        EXPECT_FALSE(BANCHI::CAMBIA_BANCO(2));
    }
    ASSERT_EQ(dom.asked.size(), 1);
    EXPECT_TRUE(dom.asked.first().startsWith("Impossibile passare al banco 2!\n"));
    EXPECT_EQ(dom.titoli, QStringList{"ERRORE"});
    EXPECT_EQ(qz::StatoProgramma.BANCO, 1);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
    // The new counter may be recorded in the settings just after the compaction has worked.
    // Otherwise the next start would open on counter 2 although the change had failed.
    EXPECT_EQ(pf.read("ORBCFG.INI"), ini);
    ASSERT_TRUE(qz::Archivio.PLU) << logTx().toStdString();
    // The database has to be closed for its file to be replaced, so after a failure it must be
    // opened again on the previous counter's tables.
    EXPECT_EQ(qz::Archivio.PLU->table(), "PLU_001");
    EXPECT_EQ(qz::StatoProgramma.ATTUALEDB, pf.file("PROVA.MDB"));

    // Once the file can be written the change goes through.
    pulisci();
    EXPECT_TRUE(BANCHI::CAMBIA_BANCO(2));
    EXPECT_EQ(qz::LEGGI_INI("BANCO"), "2");
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "7");
    EXPECT_EQ(qz::Archivio.PLU->table(), "PLU_002");
    EXPECT_TRUE(qz::Archivio.PLU->seek(42));
}

TEST_F(Banchi, HiddenLogBoxTakesLines)
{
    apri();
    w->ADD_LOG("UNO");
    w->ADD_LOG("DUE");
    // Empty parts are skipped so that the check holds whether the line end comes before or after
    // each line.
    EXPECT_EQ(w->LOG()->toPlainText().split(QChar('\n'), Qt::SkipEmptyParts), QStringList({"UNO", "DUE"}));
    EXPECT_FALSE(w->LOG()->isVisible());
}

} // namespace
