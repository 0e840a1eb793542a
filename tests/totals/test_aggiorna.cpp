// "Aggiorna" of the partial totals window against the tests' own scale on
// 127.0.0.2: the 2009 read requests, the answers kept and stored, the lists
// reloaded, a scale unreachable, offline, silent, dropping or answering
// late, a busy link, and a close or a second "Aggiorna" during a refresh.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "database.h"
#include "db.h"
#include "f_parziali.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "helper_totali.h"
#include "link.h"
#include "parziali.h"
#include "state.h"

using namespace qztest;
using qz::F_PARZIALI;

namespace {

QByteArray richiesta(int sub, int n) { return QByteArray("\x18") + char(sub) + QByteArray::number(n).rightJustified(6, '0') + "R\r\n"; }

class Aggiorna : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        qz::StatoProgramma.BANCO = 1;
        qz::Connessione = qz::ConnessioneT{};
        db.aggiorna("BANCHI", "IdBanco", 1, {{"NomeOP03", "MARIA"}});
        inserisciPlu("VENDPLUTEMP", {99, "VECCHIO", {}, 0, 1, 1, 1, 0, 0, 0, 0});
        inserisciOp("VENDOPTEMP", {5, "VECCHIO", {}, 0, 1, 1, 0, 0, 0, 0, 0, 0});
        scala.setScript([this](int n, const QByteArray& m) {
            QMutexLocker l(&mutex);
            if (muta)
                return AzioneScala::nessuna();
            if (chiudiDa >= 0 && n >= chiudiDa)
                return AzioneScala::chiudi();
            return AzioneScala::ritardata(ritardi.value(m, 0), risposte.value(m, QByteArrayLiteral("E2\r\n")));
        });
        ASSERT_TRUE(scala.avvia());
        scala.punta();
    }
    void rispondi(const QByteArray& m, const QByteArray& r)
    {
        QMutexLocker l(&mutex);
        risposte.insert(m, r);
    }
    std::unique_ptr<F_PARZIALI> apri()
    {
        auto w = std::make_unique<F_PARZIALI>();
        w->impostaPausa(0);
        w->show();
        EXPECT_TRUE(qztest::attendiFinche([&] { return w->caricamenti() >= 2; }));
        return w;
    }
    static bool aggiorna(F_PARZIALI& w)
    {
        const int prima = w.aggiornamentiFiniti();
        w.BT(2)->click();
        return qztest::attendiFinche([&] { return w.aggiornamentiFiniti() > prima && !w.aggiornamentoInCorso(); });
    }
    static bool linkLibero()
    {
        qz::LinkJob prova;
        return prova.ok();
    }

    // The lists still show the totals from before the refresh.
    static void totaliPrecedenti(const F_PARZIALI& w)
    {
        EXPECT_EQ(tabella("SELECT Cod FROM VENDPLUTEMP"), QStringList{"99"});
        EXPECT_EQ(tabella("SELECT IdOp FROM VENDOPTEMP"), QStringList{"5"});
        EXPECT_EQ(colonna(w.LISTA(0), 0), QStringList{"0099"});
        EXPECT_FALSE(w.SSTab1()->isHidden());
    }

    ArchivioProva db;
    FakeScale scala;
    QMutex mutex;
    QMap<QByteArray, QByteArray> risposte;
    QMap<QByteArray, int> ritardi;   // ms before the answer
    bool muta = false;               // never answers
    int chiudiDa = -1;               // drops the connection at this message
};

} // namespace

TEST_F(Aggiorna, ReadsEveryPluAndOperatorAndReplacesThePartialTotals)
{
    rispondi(richiesta(2, 3), recordPlu(3, "ARANCE", 2, 400, 0, 0, 0, 0, 1500) + "\r\n");
    rispondi(richiesta(2, 17), recordPlu(17, "MELE GOLDEN", 4, 1000, 1, 50, 1, 50, 1500) + "\r\n");
    rispondi(richiesta(2, 4), "E4\r\n");                                        // kept, adds nothing
    rispondi(richiesta(2, 5), "E1" + recordPlu(5, "X", 1, 100) + "\r\n");       // skipped
    rispondi(richiesta(2, 6), QByteArray("\0\0", 2) + "junk\r\n");              // skipped
    rispondi(richiesta(2, 7), recordPlu(7, "SENZA VENDITE", 0, 100) + "\r\n");  // kept, not stored
    rispondi(richiesta(2, 2000), recordPlu(2000, "ALTRO CODICE", 1, 250) + "\r\n");
    rispondi(richiesta(1, 3), recordOperatore(3, 5, 4000, 0, 0, 1, 200, 1, 100, 3700, 5) + "\r\n");
    rispondi(richiesta(1, 9), recordOperatore(9, 2, 600, 1, 100) + "\r\n");

    auto w = apri();
    db.domande.asked.clear();
    EXPECT_EQ(colonna(w->LISTA(0), 0), QStringList{"0099"});
    // While the refresh runs the tab control is hidden and the notice shows.
    bool nascosto = false;
    QTimer guarda;
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        if (w->aggiornamentoInCorso() && w->SSTab1()->isHidden() && w->Label1()->isVisible())
            nascosto = true;
    });
    guarda.start(0);
    ASSERT_TRUE(aggiorna(*w));
    guarda.stop();
    EXPECT_TRUE(nascosto);
    EXPECT_FALSE(w->SSTab1()->isHidden());

    // 2009 requests, one at a time, PLU 1 to 2000 then operators 1 to 9.
    const QList<QByteArray> m = scala.messaggi();
    ASSERT_EQ(m.size(), qz::RICHIESTE_PARZIALI);
    EXPECT_EQ(m.at(0), QByteArray::fromHex("1802303030303031520D0A"));
    EXPECT_EQ(m.at(16), QByteArray::fromHex("1802303030303137520D0A"));
    EXPECT_EQ(m.at(1999), richiesta(2, 2000));
    EXPECT_EQ(m.at(2002), QByteArray::fromHex("1801303030303033520D0A"));
    EXPECT_EQ(m.at(2008), richiesta(1, 9));
    EXPECT_EQ(scala.connessioni(), 1);

    // The old totals are gone; the stored code is the record's own.
    EXPECT_EQ(tabella("SELECT Cod, Descrizione1, Qta, NumOP, TotOP, NumST, TotST, NumSC, TotSC FROM VENDPLUTEMP ORDER BY Id"),
              QStringList({"3|ARANCE          |1.5|2|4|0|0|0|0", "17|MELE GOLDEN     |1.5|4|10|1|0.5|1|0.5",
                           "2000|ALTRO CODICE    |0|1|2.5|0|0|0|0"}));
    EXPECT_EQ(tabella("SELECT IdOp, NomeOP, NumOP, TotOP, TotGEN, Scontrini FROM VENDOPTEMP ORDER BY Id"),
              QStringList({"3|MARIA               |5|40|37|5", "9|SINGLE TICKET       |2|6|0|0"}));

    // The queue keeps every request; the answers accepted, whole.
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM MESSRX").toLongLong(), qz::RICHIESTE_PARZIALI);
    QStringList conRisposta;
    for (const QVariantList& r : qz::Archivio.DB->select(
             "SELECT Testo, Risposta FROM MESSRX WHERE Risposta IS NOT NULL AND Risposta <> '' ORDER BY Idmess"))
        conRisposta << QString::fromLatin1(qz::queueBytes(r.at(0).toString()).mid(2, 6)) + "=" +
                           QString::fromLatin1(qz::queueBytes(r.at(1).toString()).left(7));
    EXPECT_EQ(conRisposta, QStringList({"000003=00003AR", "000007=00007SE", "000017=00017ME",
                                        "002000=02000AL", "000003=0000000", "000009=0000000"}));

    EXPECT_EQ(db.domande.asked, QStringList());
    EXPECT_EQ(w->StatusBar1()->currentMessage(), "Totali parziali aggiornati.");
    // After a refresh the PLU list is in amount order.
    EXPECT_EQ(colonna(w->LISTA(0), 0), QStringList({"0017", "0003", "2000"}));
    EXPECT_EQ(w->LBL_TOTG(0)->text(), "15,50");
    EXPECT_EQ(colonna(w->LISTA(1), 1), QStringList({"MARIA          ", "SINGLE TICKET  "}));
    EXPECT_TRUE(linkLibero());
    // Every request and answer is in the trace log.
    EXPECT_EQ(db.righeLogTx().count(QByteArray("TX |[24][2]000017R[13][10]|")), 1);
}

// A scale that cannot be read leaves the previous totals and says why.
TEST_F(Aggiorna, AnUnreachableOfflineOrSilentScaleKeepsThePreviousTotalsAndSaysSo)
{
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* messaggio;
    } casi[] = {
        {"irraggiungibile",
         [] {
             qz::Connessione.IP = "127.0.0.2";
             qz::Connessione.Porta = QString::number(FakeScale::portaLibera());
         },
         "Bilancia non raggiungibile: i totali parziali non sono stati aggiornati!"},
        {"fuori linea", [] { qz::Connessione.IP = "127.0.0.1"; },
         "Bilancia non in linea (indirizzo 127.0.0.1): i totali parziali non sono stati aggiornati!"},
        {"muta",
         [this] {
             scala.punta();
             QMutexLocker l(&mutex);
             muta = true;
         },
         "La bilancia non risponde: i totali parziali non sono stati aggiornati!"},
        {"chiude subito",
         [this] {
             scala.punta();
             QMutexLocker l(&mutex);
             muta = false;
             chiudiDa = 0;
         },
         "Connessione con la bilancia persa: i totali parziali non sono stati aggiornati!"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        auto w = apri();
        db.domande.asked.clear();
        ASSERT_TRUE(aggiorna(*w));
        EXPECT_EQ(db.domande.asked, QStringList{c.messaggio});
        EXPECT_EQ(w->StatusBar1()->currentMessage(), c.messaggio);
        totaliPrecedenti(*w);
        EXPECT_TRUE(linkLibero());
    }
    EXPECT_LE(scala.messaggi().size(), 2);
}

TEST_F(Aggiorna, AScaleThatDropsAfterThreeAnswersGivesAPartialRefreshShownAsPartial)
{
    rispondi(richiesta(2, 1), recordPlu(1, "PANE", 1, 200) + "\r\n");
    rispondi(richiesta(2, 3), recordPlu(3, "ARANCE", 2, 400) + "\r\n");
    chiudiDa = 3;
    auto w = apri();
    db.domande.asked.clear();
    ASSERT_TRUE(aggiorna(*w));
    const QString atteso = "Connessione con la bilancia persa: totali parziali INCOMPLETI (risposte ricevute 3 su 2009)!";
    EXPECT_EQ(db.domande.asked, QStringList{atteso});
    EXPECT_EQ(w->StatusBar1()->currentMessage(), atteso);
    // What came in before the drop replaced the old totals; nothing more was asked.
    EXPECT_EQ(tabella("SELECT Cod FROM VENDPLUTEMP ORDER BY Cod"), QStringList({"1", "3"}));
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM VENDOPTEMP").toLongLong(), 0);
    EXPECT_EQ(colonna(w->LISTA(0), 0), QStringList({"0003", "0001"}));
    EXPECT_EQ(scala.messaggi().size(), 4);
    EXPECT_EQ(scala.connessioni(), 1);
    EXPECT_TRUE(linkLibero());
}

// An answer after the 5-second wait never passes for the next item's: the
// next request goes out on a new connection.
TEST_F(Aggiorna, ALateAnswerIsNotTakenForTheNextItem)
{
    rispondi(richiesta(2, 5), recordPlu(5, "IN RITARDO", 9, 900) + "\r\n");
    ritardi.insert(richiesta(2, 5), 6000);
    rispondi(richiesta(2, 6), recordPlu(6, "PUNTUALE", 1, 100) + "\r\n");
    rispondi(richiesta(2, 7), recordPlu(7, "ANCHE", 2, 300) + "\r\n");
    auto w = apri();
    db.domande.asked.clear();
    ASSERT_TRUE(aggiorna(*w));
    EXPECT_EQ(tabella("SELECT Cod, Descrizione1, NumOP, TotOP FROM VENDPLUTEMP ORDER BY Cod"),
              QStringList({"6|PUNTUALE        |1|1", "7|ANCHE           |2|3"}));
    EXPECT_EQ(scala.connessioni(), 2);
    EXPECT_EQ(scala.messaggi().size(), qz::RICHIESTE_PARZIALI);
    const QString atteso = "Totali parziali INCOMPLETI: richieste senza risposta 1 su 2009!";
    EXPECT_EQ(db.domande.asked, QStringList{atteso});
    EXPECT_EQ(w->StatusBar1()->currentMessage(), atteso);
    EXPECT_TRUE(linkLibero());
}

// An answer cut by the wait holds part of its figures: it is no answer,
// and the refresh shows the totals as incomplete.
TEST_F(Aggiorna, ACutAnswerCountsAsUnanswered)
{
    const QByteArray intero = recordPlu(10, "PANE", 3, 1234, 0, 0, 0, 0, 1500) + "\r\n";
    rispondi(richiesta(2, 11), recordPlu(11, "LATTE", 1, 100) + "\r\n");
    scala.setScript([this, intero](int, const QByteArray& m) {
        if (m == richiesta(2, 10))
            return AzioneScala::divisa({intero.left(30), intero.mid(30)}, 6000);
        QMutexLocker l(&mutex);
        return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
    });
    auto w = apri();
    db.domande.asked.clear();
    ASSERT_TRUE(aggiorna(*w));
    EXPECT_EQ(tabella("SELECT Cod, Descrizione1, NumOP, TotOP FROM VENDPLUTEMP ORDER BY Cod"),
              QStringList({"11|LATTE           |1|1"}));
    const QString atteso = "Totali parziali INCOMPLETI: richieste senza risposta 1 su 2009!";
    EXPECT_EQ(db.domande.asked, QStringList{atteso});
    EXPECT_EQ(w->StatusBar1()->currentMessage(), atteso);
    EXPECT_TRUE(linkLibero());
}

// A device that answers but is no scale ("OK" to everything, or some other
// text): its answers are no totals, so the previous ones stay and the refresh
// never reads as done.
TEST_F(Aggiorna, AnswersThatAreNoScalesRecordsReplaceNothing)
{
    const QString estraneo = "Il dispositivo non risponde come una bilancia: i totali parziali non sono stati aggiornati!";
    const struct {
        const char* nome;
        QByteArray risposta;
    } casi[] = {{"OK to everything", "OK\r\n"}, {"junk with CR LF", "?? SYNTAX ??\r\n"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        scala.azzera();
        scala.setScript([r = c.risposta](int, const QByteArray&) { return AzioneScala::testo(r); });
        auto w = apri();
        db.domande.asked.clear();
        ASSERT_TRUE(aggiorna(*w));
        EXPECT_EQ(db.domande.asked, QStringList{estraneo});
        EXPECT_EQ(w->StatusBar1()->currentMessage(), estraneo);
        totaliPrecedenti(*w);
        EXPECT_EQ(scala.messaggi().size(), 1);
        EXPECT_TRUE(linkLibero());
    }

}

// After the scale has answered, a record with a letter among its figures
// stores nothing: the request counts as unanswered.
TEST_F(Aggiorna, ALaterAnswerNotOfARecordsFormStoresNothing)
{
    QByteArray guasto = recordPlu(8, "PERE", 2, 500);
    guasto[27] = 'X';
    rispondi(richiesta(2, 3), recordPlu(3, "ARANCE", 2, 400) + "\r\n");
    rispondi(richiesta(2, 8), guasto + "\r\n");
    rispondi(richiesta(2, 10), recordPlu(10, "UVA", 1, 300) + "\r\n");
    auto w = apri();
    db.domande.asked.clear();
    ASSERT_TRUE(aggiorna(*w));
    EXPECT_EQ(tabella("SELECT Cod, TotOP FROM VENDPLUTEMP ORDER BY Cod"), QStringList({"3|4", "10|3"}));
    // The queue keeps the answers of the two whole records only.
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM MESSRX WHERE Risposta IS NOT NULL AND Risposta <> ''")
                  .toLongLong(),
              2);
    const QString atteso = "Totali parziali INCOMPLETI: richieste senza risposta 1 su 2009!";
    EXPECT_EQ(db.domande.asked, QStringList{atteso});
    EXPECT_EQ(w->StatusBar1()->currentMessage(), atteso);
    // After the refused answer the next request went on a new connection.
    EXPECT_EQ(scala.connessioni(), 2);
    EXPECT_TRUE(linkLibero());
}

TEST_F(Aggiorna, TrailingBytesForeignKeysAndASilenceAreNamedAndMarkedIncomplete)
{
    // PLU 3 with bytes after its CR LF is a PLU record all the same; PLU 5
    // answered with PLU 4's record is refused; from the tenth request on
    // the scale is silent: three in a row stop the refresh.
    rispondi(richiesta(2, 3), recordPlu(3, "ARANCE", 2, 400) + "\r\nXXXX00077123456");
    rispondi(richiesta(2, 5), recordPlu(4, "ALTRO", 1, 100) + "\r\n");
    scala.setScript([this](int n, const QByteArray& m) {
        QMutexLocker l(&mutex);
        if (n >= 9)
            return AzioneScala::nessuna();
        return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
    });
    auto w = apri();
    db.domande.asked.clear();
    ASSERT_TRUE(aggiorna(*w));
    EXPECT_EQ(scala.messaggi().size(), 12);
    EXPECT_EQ(tabella("SELECT Cod, NumOP, TotOP FROM VENDPLUTEMP"), QStringList{"3|2|4"});
    const QString fine = w->StatusBar1()->currentMessage();
    EXPECT_TRUE(fine.startsWith("La bilancia non risponde: totali parziali INCOMPLETI")) << fine.toStdString();
    EXPECT_EQ(db.domande.asked.size(), 1);
    w.reset();

    // Opened again, the window says the stored partials are incomplete.
    auto w2 = apri();
    EXPECT_TRUE(w2->StatusBar1()->currentMessage().contains("INCOMPLETI"));
    // A whole refresh clears the mark.
    scala.setScript([this](int, const QByteArray& m) {
        QMutexLocker l(&mutex);
        return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
    });
    rispondi(richiesta(2, 5), "E2\r\n");
    ASSERT_TRUE(aggiorna(*w2));
    EXPECT_EQ(w2->StatusBar1()->currentMessage(), "Totali parziali aggiornati.");
    w2.reset();
    auto w3 = apri();
    EXPECT_FALSE(w3->StatusBar1()->currentMessage().contains("INCOMPLETI"));
}

TEST_F(Aggiorna, ABusyLinkStartsNothing)
{
    auto w = apri();
    {
        qz::LinkJob altro;
        ASSERT_TRUE(altro.ok());
        w->BT(2)->click();
        EXPECT_FALSE(w->aggiornamentoInCorso());
        EXPECT_EQ(db.domande.asked.value(db.domande.asked.size() - 1),
                  "Collegamento occupato da un'altra operazione!");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(scala.messaggi().size(), 0);
    EXPECT_EQ(tabella("SELECT Cod FROM VENDPLUTEMP"), QStringList{"99"});
    EXPECT_EQ(w->aggiornamentiFiniti(), 0);
}

TEST_F(Aggiorna, CloseDuringARefreshStopsItFirstAndASecondAggiornaIsIgnored)
{
    rispondi(richiesta(2, 2), recordPlu(2, "PERE", 1, 300) + "\r\n");
    auto w = apri();
    bool apertaDopoChiusura = false;
    bool chiesta = false;
    QTimer guarda;
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        if (chiesta || scala.messaggi().size() < 20)
            return;
        chiesta = true;
        w->BT(2)->click();     // ignored: one refresh at a time
        w->close();
        apertaDopoChiusura = w->isVisible();
    });
    guarda.start(0);
    const int prima = w->aggiornamentiFiniti();
    w->BT(2)->click();
    ASSERT_TRUE(qztest::attendiFinche([&] { return w->aggiornamentiFiniti() > prima && !w->isVisible(); }));
    guarda.stop();
    EXPECT_TRUE(chiesta);
    EXPECT_TRUE(apertaDopoChiusura);       // the close waited for the refresh to stop
    EXPECT_FALSE(w->aggiornamentoInCorso());
    EXPECT_EQ(w->aggiornamentiFiniti(), 1);
    EXPECT_LT(scala.messaggi().size(), qz::RICHIESTE_PARZIALI);
    EXPECT_EQ(tabella("SELECT Cod FROM VENDPLUTEMP"), QStringList{"2"});
    EXPECT_TRUE(linkLibero());
    EXPECT_EQ(scala.connessioni(), 1);
}

TEST_F(Aggiorna, AFailingStageIsLoggedAndLosesNoTotals)
{
    auto w = apri();
    // A table the refresh cannot empty at the first answer: the old totals
    // stay, all of them, and nothing more is asked.
    qz::Archivio.DB->execute("DROP TABLE VENDOPTEMP");
    db.domande.asked.clear();
    ASSERT_TRUE(aggiorna(*w));
    EXPECT_EQ(tabella("SELECT Cod FROM VENDPLUTEMP"), QStringList{"99"});
    EXPECT_EQ(scala.messaggi().size(), 1);
    bool errore = false;
    for (const QByteArray& r : db.righeLogTx())
        errore = errore || r.startsWith("ERRORE |Aggiornamento interrotto da un errore: ");
    EXPECT_TRUE(errore);
    // The user reads why, not only a pointer to the log.
    ASSERT_FALSE(db.domande.asked.isEmpty());
    EXPECT_TRUE(db.domande.asked.last().startsWith("Aggiornamento interrotto da un errore: "))
        << db.domande.asked.last().toStdString();
    EXPECT_FALSE(w->SSTab1()->isHidden());
    EXPECT_EQ(colonna(w->LISTA(0), 0), QStringList{"0099"});
    EXPECT_TRUE(linkLibero());
    EXPECT_FALSE(w->aggiornamentoInCorso());
}

TEST_F(Aggiorna, TheDatabaseClosedDuringTheExchangeEndsTheRefreshCleanly)
{
    rispondi(richiesta(2, 1500), recordPlu(1500, "UVA", 1, 300) + "\r\n");
    auto w = apri();
    // Closed from elsewhere while the window yields between two requests.
    std::unique_ptr<qz::db::Database> tolto;
    QTimer guarda;
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        if (!tolto && scala.messaggi().size() >= 20)
            tolto = std::move(qz::Archivio.DB);
    });
    guarda.start(0);
    const bool finito = aggiorna(*w);
    guarda.stop();
    if (tolto)
        qz::Archivio.DB = std::move(tolto);
    ASSERT_TRUE(finito);
    ASSERT_TRUE(qz::Archivio.DB);
    EXPECT_FALSE(w->aggiornamentoInCorso());
    EXPECT_FALSE(w->SSTab1()->isHidden());
    EXPECT_TRUE(linkLibero());
    bool errore = false;
    for (const QByteArray& r : db.righeLogTx())
        errore = errore || r.startsWith("ERRORE |");
    EXPECT_TRUE(errore);
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM VENDPLUTEMP").toLongLong(), 0);
}
