// The reception window against the tests' own scale on 127.0.0.2: loading,
// scale and kind buttons, runs with their end texts, "Interrompi", the
// double confirmation of zeroing, the offline refusal, the guard that keeps
// the window open during a run, the log buttons and the main window's entries.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QMap>
#include <QMutex>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "cprogbar.h"
#include "database.h"
#include "frx.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "helper_link_ui.h"
#include "ini.h"
#include "link.h"
#include "menuprincipale.h"
#include "registra_link.h"
#include "ricezione.h"
#include "startup.h"
#include "state.h"

using qz::FRX;
using qztest::AzioneScala;

namespace {

using qztest::attendiFinche;

QByteArray plu(int sub, int cod)
{
    return QByteArray(1, '\x05') + QByteArray(1, char(sub)) + QByteArray::number(cod).rightJustified(6, '0') + "R\r\n";
}

QByteArray recordOp(int op, int numOp, int totOp)
{
    return QByteArray::number(op).rightJustified(10, '0') + QByteArray::number(numOp).rightJustified(5, '0') +
           QByteArray::number(totOp).rightJustified(6, '0') + QByteArray(44, '0');
}

class Ricezione : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok());
        linkuitest::statoIniziale();
        scala.setScript([this](int, const QByteArray& m) {
            if (suRichiesta)
                suRichiesta(m);
            QMutexLocker l(&mutex);
            return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
        });
        ASSERT_TRUE(scala.avvia());
        puntaBilancia(1, scala.host(), scala.porta());
        db.domande.asked.clear();
    }
    void TearDown() override { FRX::setApriLog({}); }

    void puntaBilancia(int id, const QString& ip, int porta)
    {
        db.aggiorna(QStringLiteral("BILANCE"), QStringLiteral("ID"), id, {{"IP", ip}, {"Porta", porta}});
    }
    void aggiungiBilancia(int id, const QString& ip, int porta, int modello = 1)
    {
        db.inserisci(QStringLiteral("BILANCE"),
                     {{"ID", id}, {"NBanco", 1}, {"Modello", modello}, {"IP", ip}, {"Porta", porta}});
    }
    void banco(const QVariantMap& valori) { db.aggiorna(QStringLiteral("BANCHI"), QStringLiteral("IdBanco"), 1, valori); }
    void rispondi(const QByteArray& richiesta, const QByteArray& risposta)
    {
        QMutexLocker l(&mutex);
        risposte.insert(richiesta, risposta + "\r\n");
    }
    std::unique_ptr<FRX> apri(int16_t tipo)
    {
        qz::RichiestaT richiesta;
        richiesta.Tipo = tipo;
        auto w = std::make_unique<FRX>(richiesta);
        w->show();
        return w;
    }
    static bool finito(FRX& w) { return attendiFinche([&] { return !w.inCorso(); }); }
    qint64 conta(const QString& sql) const { return qz::Archivio.DB->scalar(sql).toLongLong(); }

    qztest::ArchivioProva db;
    qztest::FakeScale scala;
    QMutex mutex;
    QMap<QByteArray, QByteArray> risposte;
    std::function<void(const QByteArray&)> suRichiesta;  // on the scale's thread
};

} // namespace

TEST_F(Ricezione, LoadingShowsTheCounterAndThePanelOfTheRequest)
{
    aggiungiBilancia(3, "127.0.0.2", 2003, 4);
    aggiungiBilancia(4, "127.0.0.2", 2004, 0);
    banco({{"IDBIL02", 0}, {"IDBIL03", 3}, {"IDBIL04", 8}, {"Descrizione", "SALUMI"}});

    auto w = apri(qz::TIPO_INTERATTIVO);
    EXPECT_EQ(w->windowTitle(), "RICEZIONE PROGRAMMAZIONI");
    EXPECT_EQ(w->size(), QSize(800, 600));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(44, 35, 43));
    EXPECT_TRUE(w->BOX()->isVisible());
    EXPECT_FALSE(w->BOXTOT()->isVisible());
    EXPECT_FALSE(w->BT_STOP()->isVisible());
    for (QPushButton* b : {w->BT_LOG(), w->BT_DEL(), w->BT_EXIT()})
        EXPECT_TRUE(b->isVisible());
    const bool visibili[4] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->SelBil(i)->isVisible(), visibili[i]) << i;
    // The empty slot keeps its gap: scale 3 stands in the third of four places.
    EXPECT_GE(w->SelBil(2)->x() - w->SelBil(0)->x(), 2 * w->SelBil(0)->width());
    EXPECT_EQ(w->SelBil(2)->text(), "3");
    EXPECT_EQ(w->SelBil(2)->property("tag").toString(), "BRENDO MAX");
    EXPECT_EQ(w->NOMEBANCO()->text(), "SALUMI");
    EXPECT_EQ(w->NUMERO()->text(), "1");
    EXPECT_EQ(w->IP()->text(), "127.0.0.2");
    EXPECT_EQ(w->PORTA()->text(), QString::number(scala.porta()));
    EXPECT_EQ(w->MODBIL()->text(), "VESTRA");
    EXPECT_EQ(w->MESS()->text(), " ");
    const char* testi[5] = {"PLU", "Ricette", "Lotti", "Val. Nutrizionali", "Dati Bilancia"};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(w->BT_SCELTA(k)->text(), testi[k]);
    w.reset();

    // The totals window; the current scale 4 has no model name.
    qz::StatoProgramma.ATTUALEBIL = 4;
    auto t = apri(qz::TIPO_TOTALI);
    EXPECT_EQ(t->windowTitle(), "RICEZIONE TOTALI");
    EXPECT_FALSE(t->BOX()->isVisible());
    EXPECT_TRUE(t->BOXTOT()->isVisible());
    EXPECT_EQ(t->NUMERO()->text(), "4");
    EXPECT_EQ(t->MODBIL()->text(), "");
    const char* tot[4] = {"Parziali Banco", "Totali Banco con Azzeramento", "Totali Operatori con Azzeramento",
                          "Parziali Operatori"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(t->BT_TOT(k)->text(), tot[k]);
}

TEST_F(Ricezione, AScaleButtonMakesItsScaleCurrent)
{
    aggiungiBilancia(3, "127.0.0.2", 2003, 3);
    banco({{"IDBIL03", 3}});
    auto w = apri(qz::TIPO_TOTALI);
    w->SelBil(2)->click();
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 3);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "3");
    EXPECT_EQ(w->richiesta().Tipo, qz::TIPO_INTERATTIVO);
    EXPECT_EQ(w->richiesta().IdBilDest, 3);
    EXPECT_EQ(qz::Connessione.Porta, "2003");
    EXPECT_EQ(qz::BilanciaCorrente.ID, 3);
    EXPECT_EQ(w->NUMERO()->text(), "3");
    EXPECT_EQ(w->PORTA()->text(), "2003");
    EXPECT_EQ(w->MODBIL()->text(), "TALMO K2");
    // Still the totals window.
    EXPECT_TRUE(w->BOXTOT()->isVisible());
}

TEST_F(Ricezione, AnotherJobOnTheLinkKeepsItsAddress)
{
    rispondi(qz::RICHIESTA_BILANCIA(1), "7 402");
    aggiungiBilancia(3, "127.0.0.2", 2003, 3);
    banco({{"IDBIL03", 3}});
    // Another job talks to its own scale.
    auto altro = std::make_unique<qz::LinkJob>();
    ASSERT_TRUE(altro->ok());
    qz::Connessione.IP = "10.1.2.3";
    qz::Connessione.Porta = "4321";

    auto w = apri(qz::TIPO_INTERATTIVO);
    const QString occupato = "Collegamento occupato da un'altra operazione!";
    EXPECT_EQ(w->MESS()->text(), occupato);
    // Neither a scale button nor a kind or totals button touches the link.
    const std::function<void()> clic[] = {[&] { w->SelBil(2)->click(); }, [&] { w->BT_SCELTA(4)->click(); },
                                          [&] { w->BT_TOT(1)->click(); }};
    for (const auto& c : clic) {
        c();
        EXPECT_FALSE(w->inCorso());
        EXPECT_EQ(qz::Connessione.IP, "10.1.2.3");
        EXPECT_EQ(qz::Connessione.Porta, "4321");
    }
    EXPECT_EQ(db.domande.asked, QStringList(3, occupato));
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "1");
    EXPECT_EQ(scala.connessioni(), 0);

    // The other job is over: the run loads the current scale and reads it.
    altro.reset();
    w->BT_SCELTA(4)->click();
    ASSERT_TRUE(w->inCorso());
    EXPECT_EQ(w->IP()->text(), "127.0.0.2");
    EXPECT_EQ(w->NUMERO()->text(), "1");
    EXPECT_EQ(w->MODBIL()->text(), "VESTRA");
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Ricezione terminata. Record ricevuti n. 1");
    EXPECT_EQ(conta("SELECT NumLineeInt FROM BILANCE WHERE ID = 1"), 7);
    EXPECT_EQ(db.domande.asked.size(), 3);
}

TEST_F(Ricezione, ScaleSettingsRunHoldsTheWindowUntilItEnds)
{
    rispondi(qz::RICHIESTA_BILANCIA(1), "7 402");
    rispondi(qz::RICHIESTA_BILANCIA(18), "2CCCCC0TTTTT");
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->BT_SCELTA(4)->click();

    ASSERT_TRUE(w->inCorso());
    EXPECT_EQ(w->windowTitle(), "RICEVO : DATI BILANCIA");
    EXPECT_EQ(w->MESS()->text(), "Attendere connessione...");
    EXPECT_TRUE(w->BT_STOP()->isVisible());
    EXPECT_FALSE(w->BOX()->isVisible());
    for (QPushButton* b : {w->BT_LOG(), w->BT_DEL(), w->BT_EXIT()})
        EXPECT_FALSE(b->isVisible());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(w->SelBil(i)->isEnabled());
    // No second job on the link, and the window stays until the run stops.
    {
        qz::LinkJob altro;
        EXPECT_FALSE(altro.ok());
    }
    EXPECT_FALSE(w->close());
    w->reject();
    EXPECT_TRUE(w->isVisible());

    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Ricezione terminata. Record ricevuti n. 2");
    EXPECT_TRUE(w->BOX()->isVisible());
    EXPECT_FALSE(w->BT_STOP()->isVisible());
    EXPECT_FALSE(w->picSfondo()->isVisible());
    for (QPushButton* b : {w->BT_LOG(), w->BT_DEL(), w->BT_EXIT()})
        EXPECT_TRUE(b->isVisible() && b->isEnabled());
    EXPECT_TRUE(w->SelBil(0)->isEnabled());
    // 19 items of one request each; the bar stopped at 19 of 101.
    EXPECT_EQ(scala.messaggi().size(), 19);
    EXPECT_DOUBLE_EQ(w->barra()->Max(), 101);
    EXPECT_DOUBLE_EQ(w->barra()->Value(), 19);
    EXPECT_EQ(conta("SELECT NumLineeInt FROM BILANCE WHERE ID = 1"), 7);
    EXPECT_EQ(conta("SELECT NumeroBmpLogo FROM BILANCE WHERE ID = 1"), 2);
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT Barcode FROM BILANCE WHERE ID = 1").toString(), "2CCCCC0TTTTT");
    EXPECT_TRUE(db.cartella.read("LOG_OPERAZIONI.TXT").contains("RICEVO : DATI BILANCIA\r\n"));
    // The connection was closed at the end.
    EXPECT_FALSE(qz::CONNESSIONE_ATTIVA());
    EXPECT_TRUE(w->close());
}

TEST_F(Ricezione, StopActsBetweenTwoRequests)
{
    for (int cod = 1; cod <= 5; ++cod) {
        rispondi(plu(1, cod), "00" + QByteArray::number(cod) + "00");
        rispondi(plu(4, cod), "ARTICOLO " + QByteArray::number(cod));
        rispondi(plu(29, cod), "1");
    }
    // The scale holds PLU 3's second answer until "Interrompi" was pressed.
    std::atomic<bool> inPlu3{false};
    QSemaphore premuto;
    suRichiesta = [&](const QByteArray& m) {
        if (m == plu(2, 3)) {
            inPlu3 = true;
            premuto.tryAcquire(1, 60000);
        }
    };
    auto w = apri(qz::TIPO_INTERATTIVO);
    QTimer guarda;
    guarda.setInterval(1);
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        if (inPlu3.exchange(false)) {
            w->BT_STOP()->click();
            premuto.release();
        }
    });
    guarda.start();
    w->BT_SCELTA(0)->click();
    EXPECT_EQ(w->windowTitle(), "RICEVO : PLU");
    ASSERT_TRUE(finito(*w));
    guarda.stop();
    suRichiesta = nullptr;

    // "Interrompi" acts between two requests: PLU 3 is not stored in part,
    // PLU 4 was never asked.
    EXPECT_EQ(w->MESS()->text(), "Ricezione interrotta. Record ricevuti n. 2");
    EXPECT_EQ(scala.messaggi().size(), 2 * 22 + 2);
    const QString tabella = db.tabellaBanco("PLU_");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM " + tabella), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM " + tabella + " WHERE Cod = 3"), 0);
    EXPECT_EQ(w->richiesta().Selezione, qz::SEL_TUTTI);
}

TEST_F(Ricezione, ZeroingTotalsAsksTwice)
{
    rispondi(QByteArray("\x18\x01" "000003C\r\n"), recordOp(3, 2, 1500));
    auto w = apri(qz::TIPO_TOTALI);
    // "No" at either box: nothing happens.
    for (int primo : {qz::vbNo, qz::vbYes}) {
        db.domande.asked.clear();
        db.domande.answer(primo);
        if (primo == qz::vbYes)
            db.domande.answer(qz::vbNo);
        w->BT_TOT(2)->click();
        EXPECT_FALSE(w->inCorso());
        EXPECT_EQ(db.domande.asked.size(), primo == qz::vbYes ? 2 : 1);
    }
    EXPECT_EQ(db.domande.asked, QStringList({"ATTENZIONE:\r\nI totali operatori saranno azzerati!\r\nProcedo?",
                                             "ATTENZIONE:\r\nSeconda conferma!\r\nProcedo?"}));
    EXPECT_EQ(scala.connessioni(), 0);

    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbYes);
    w->BT_TOT(2)->click();
    EXPECT_EQ(w->windowTitle(), "RICEVO : TOTALI OPERATORI");
    EXPECT_EQ(w->richiesta().Tipo, qz::TIPO_TOTALI_OPERATORI);
    EXPECT_EQ(w->richiesta().IdBilDest, 1);
    EXPECT_TRUE(w->BOXTOT()->isVisible());
    EXPECT_FALSE(w->BT_TOT(0)->isEnabled());
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Ricezione terminata. Record ricevuti n. 1");
    EXPECT_EQ(scala.messaggi().size(), 9);
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT NomeOP FROM VENDOP").toString(), "Operatore n.3       ");
    EXPECT_FLOAT_EQ(qz::Archivio.DB->scalar("SELECT TotOP FROM VENDOP").toFloat(), 15.0f);

    // The bank totals ask the same twice; the partial ones once.
    db.domande.asked.clear();
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbNo);
    w->BT_TOT(1)->click();
    db.domande.answer(qz::vbNo);
    w->BT_TOT(3)->click();
    EXPECT_EQ(db.domande.asked, QStringList({"ATTENZIONE:\r\nI totali del banco saranno azzerati!\r\nProcedo?",
                                             "ATTENZIONE:\r\nSeconda conferma!\r\nProcedo?", "Procedo?"}));
    EXPECT_FALSE(w->inCorso());
}

TEST_F(Ricezione, OfflineAddressIsRefused)
{
    puntaBilancia(1, "127.0.0.1", 1001);
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->BT_SCELTA(0)->click();
    EXPECT_FALSE(w->inCorso());
    ASSERT_EQ(db.domande.asked.size(), 1);
    EXPECT_TRUE(db.domande.asked.first().contains("127.0.0.1"));
    EXPECT_EQ(w->corseFinite(), 0);
    EXPECT_TRUE(w->BOX()->isVisible());
    w.reset();

    auto t = apri(qz::TIPO_TOTALI);
    t->BT_TOT(0)->click();
    EXPECT_FALSE(t->inCorso());
    EXPECT_EQ(db.domande.asked.size(), 2);  // refused before any confirmation
    EXPECT_EQ(conta("SELECT COUNT(*) FROM " + db.tabellaBanco("PLU_")), 0);
}

// After a run on one scale, a refusal on an offline one does not leave the
// first run's end standing as if it were this one's.
TEST_F(Ricezione, AnOfflineRefusalReplacesThePreviousStatus)
{
    aggiungiBilancia(2, "127.0.0.1", 1001);
    banco({{"IDBIL02", 2}});
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->impostaPausa(20);
    w->BT_SCELTA(4)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Ricezione terminata. Record ricevuti n. 0");
    w->SelBil(1)->click();
    w->BT_SCELTA(0)->click();
    EXPECT_FALSE(w->inCorso());
    EXPECT_EQ(w->MESS()->text(), "Nessuna ricezione: la bilancia non e' in linea");
}

TEST_F(Ricezione, NoConnectionGoesBackToIdle)
{
    puntaBilancia(1, "127.0.0.2", qztest::FakeScale::portaLibera());
    qz::Archivio.DB->execute("INSERT INTO VENDPLUTEMP (Cod, NumOP) VALUES (5, 1)");
    auto w = apri(qz::TIPO_TOTALI);
    db.domande.answer(qz::vbYes);
    w->BT_TOT(0)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Impossibile connettersi alla bilancia");
    EXPECT_TRUE(w->BOXTOT()->isVisible());
    EXPECT_TRUE(w->BT_EXIT()->isVisible() && w->BT_EXIT()->isEnabled());
    EXPECT_FALSE(w->BT_STOP()->isVisible());
    // The partial table is emptied only once the items are read.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VENDPLUTEMP"), 1);
}

TEST_F(Ricezione, DatabaseFailureEndsTheRunAndSaysSo)
{
    rispondi(plu(1, 1), "00100");
    rispondi(plu(1, 2), "00200");
    auto w = apri(qz::TIPO_INTERATTIVO);
    // The counter's PLU table is gone: the first PLU read cannot be stored.
    qz::Archivio.DB->execute("DROP TABLE " + db.tabellaBanco("PLU_"));
    w->BT_SCELTA(0)->click();
    ASSERT_TRUE(finito(*w));
    // The count is of records stored: the one read could not be.
    // The count is of records stored, and the reason is on screen.
    EXPECT_TRUE(w->MESS()->text().startsWith("Ricezione interrotta per errore: ")) << w->MESS()->text().toStdString();
    EXPECT_TRUE(w->MESS()->text().endsWith(". Record ricevuti n. 0"));
    EXPECT_TRUE(w->MESS()->text().contains("PLU_"));
    EXPECT_TRUE(w->BOX()->isVisible());
    EXPECT_FALSE(w->BT_STOP()->isVisible());
    EXPECT_TRUE(w->BT_EXIT()->isVisible() && w->BT_EXIT()->isEnabled());
    EXPECT_FALSE(w->picSfondo()->isVisible());
    EXPECT_FALSE(qz::CONNESSIONE_ATTIVA());
    // PLU 2 was never asked.
    EXPECT_EQ(scala.messaggi().size(), 22);
    bool registrato = false;
    for (const QByteArray& r : db.righeLogTx())
        registrato = registrato || (r.startsWith("ERRORE |") && r.contains("PLU_001"));
    EXPECT_TRUE(registrato);
    // The link is free again for the next job.
    qz::LinkJob dopo;
    EXPECT_TRUE(dopo.ok());
}

// A scale that answers one PLU's price after the wait: the connection is
// opened again before the next request, so the late answer is stored
// nowhere and every other PLU is stored as a prompt scale gives it.
TEST_F(Ricezione, ALateAnswerIsNeverTakenForTheNextItems)
{
    for (int cod = 1; cod <= 5; ++cod) {
        rispondi(plu(1, cod), "00" + QByteArray::number(cod) + "00");
        rispondi(plu(4, cod), "ARTICOLO " + QByteArray::number(cod));
        rispondi(plu(7, cod), "0" + QByteArray::number(cod));
        rispondi(plu(29, cod), "1");
    }
    const QString tabella = db.tabellaBanco("PLU_");
    auto righe = [&] {
        QList<QVariantList> r = qz::Archivio.DB->select("SELECT * FROM " + tabella + " ORDER BY Cod");
        return r;
    };
    auto corsa = [&] {
        auto w = apri(qz::TIPO_INTERATTIVO);
        w->impostaPausa(20);
        w->BT_SCELTA(0)->click();
        EXPECT_TRUE(finito(*w));
        return w->MESS()->text();
    };

    // What a prompt scale gives.
    EXPECT_EQ(corsa(), "Ricezione terminata. Record ricevuti n. 5");
    QList<QVariantList> attese = righe();
    ASSERT_EQ(attese.size(), 5);
    attese.removeAt(2);
    qz::Archivio.DB->execute("DELETE FROM " + tabella);
    const int connessioni = scala.connessioni();

    // PLU 3's price comes after 6 seconds.
    scala.setScript([this](int, const QByteArray& m) {
        QMutexLocker l(&mutex);
        AzioneScala a = AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
        if (m == plu(1, 3))
            a.ritardoMs = 6000;
        return a;
    });
    // PLU 3 kept its stale row: the run says so and names it.
    EXPECT_EQ(corsa(), "Ricezione non completata. Record ricevuti n. 4\r\nRecord senza risposta n. 1: 3");
    EXPECT_EQ(righe(), attese);
    EXPECT_EQ(scala.connessioni() - connessioni, 2);   // opened again once
    bool riaperta = false;
    for (const QByteArray& r : db.righeLogTx())
        riaperta = riaperta || r.contains("Connessione riaperta");
    EXPECT_TRUE(riaperta);
}

// A scale that drops the connection inside an item, or that cannot be
// reached again after an answer timed out: the run says the connection was
// lost, and an item cut short is not stored in part.
TEST_F(Ricezione, ALostConnectionEndsTheRunAndSaysSo)
{
    for (int cod = 1; cod <= 3; ++cod) {
        rispondi(plu(1, cod), "00" + QByteArray::number(cod) + "00");
        rispondi(plu(4, cod), "ARTICOLO " + QByteArray::number(cod));
    }
    const struct {
        const char* nome;
        QByteArray richiesta;   // what the scale does not answer
        bool chiude;            // drops the connection, else stays silent and goes away
        QList<int> salvati;
    } casi[] = {
        {"drop inside PLU 2", plu(5, 2), true, {1}},
        {"PLU 3's price times out, the scale is gone", plu(1, 3), false, {1, 2}},
    };
    const QString tabella = db.tabellaBanco("PLU_");
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        qz::Archivio.DB->execute("DELETE FROM " + tabella);
        puntaBilancia(1, scala.host(), scala.porta());
        std::atomic<bool> muta{false};
        scala.setScript([&, this](int, const QByteArray& m) {
            if (m == c.richiesta) {
                muta = !c.chiude;
                return c.chiude ? AzioneScala::chiudi() : AzioneScala::nessuna();
            }
            QMutexLocker l(&mutex);
            return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
        });
        auto w = apri(qz::TIPO_INTERATTIVO);
        // While the silent request waits, the scale's address stops answering.
        QTimer guarda;
        guarda.setInterval(1);
        QObject::connect(&guarda, &QTimer::timeout, [&] {
            if (muta.exchange(false))
                qz::Connessione.Porta = QString::number(qztest::FakeScale::portaLibera());
        });
        guarda.start();
        w->BT_SCELTA(0)->click();
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(w->MESS()->text(), QStringLiteral("Connessione persa: ricezione non completata. Record ricevuti n. %1")
                                         .arg(c.salvati.size()));
        QList<int> codici;
        for (const QVariantList& r : qz::Archivio.DB->select("SELECT Cod FROM " + tabella + " ORDER BY Cod"))
            codici << r.value(0).toInt();
        EXPECT_EQ(codici, c.salvati);
        EXPECT_TRUE(w->BOX()->isVisible());
        qz::LinkJob dopo;
        EXPECT_TRUE(dopo.ok());
    }
}

// An answer the wait cut short is no value: a cut price skips its PLU, a
// cut description leaves the stored one, and the end counts both.
TEST_F(Ricezione, ACutAnswerIsNeverStoredAsTheWholeValue)
{
    const QString tabella = db.tabellaBanco("PLU_");
    db.inserisci(tabella, {{"Cod", 2}, {"Descrizione1", "PRIMA"}, {"Prezzo", 7.25}});
    db.inserisci(tabella, {{"Cod", 3}, {"Descrizione1", "PERE ABATE"}, {"Prezzo", 1.0}});
    for (int cod = 1; cod <= 3; ++cod) {
        rispondi(plu(1, cod), "00" + QByteArray::number(cod) + "00");
        rispondi(plu(4, cod), "ARTICOLO " + QByteArray::number(cod));
    }
    scala.setScript([this](int, const QByteArray& m) {
        if (m == plu(1, 2))
            return AzioneScala::divisa({"007", "25\r\n"}, 6000);
        if (m == plu(4, 3))
            return AzioneScala::divisa({"PER", "E ABATE\r\n"}, 6000);
        QMutexLocker l(&mutex);
        return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
    });
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->BT_SCELTA(0)->click();
    ASSERT_TRUE(finito(*w));

    EXPECT_EQ(w->MESS()->text(), "Ricezione non completata. Record ricevuti n. 2\r\n"
                                 "Record non completi nel tempo di attesa n. 2: 2, 3");
    auto campo = [&](int cod, const char* colonna) {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Cod = ?").arg(colonna, tabella), {cod});
    };
    EXPECT_DOUBLE_EQ(campo(2, "Prezzo").toDouble(), 7.25);
    EXPECT_EQ(campo(2, "Descrizione1").toString(), "PRIMA");
    EXPECT_DOUBLE_EQ(campo(3, "Prezzo").toDouble(), 3.0);
    EXPECT_EQ(campo(3, "Descrizione1").toString(), "PERE ABATE");
    EXPECT_EQ(campo(1, "Descrizione1").toString(), "ARTICOLO 1");
}

// A numeric field answered with anything but its digits (blanks around them
// allowed) keeps its whole PLU out; the end counts and names it.
TEST_F(Ricezione, APluWithANumberThatIsNoNumberIsNotStoredAndNamed)
{
    const QString tabella = db.tabellaBanco("PLU_");
    db.inserisci(tabella, {{"Cod", 2}, {"Descrizione1", "PRIMA"}, {"Prezzo", 7.25}});
    rispondi(plu(1, 1), " 00100 ");
    rispondi(plu(1, 2), "00A25");
    rispondi(plu(1, 3), "00300");
    for (int cod = 1; cod <= 3; ++cod)
        rispondi(plu(4, cod), "ARTICOLO " + QByteArray::number(cod));
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->impostaPausa(20);
    w->BT_SCELTA(0)->click();
    ASSERT_TRUE(finito(*w));

    EXPECT_EQ(w->MESS()->text(), "Ricezione non completata. Record ricevuti n. 2\r\n"
                                 "Record con risposte non valide n. 1: 2")
        << w->MESS()->text().toStdString();
    auto campo = [&](int cod, const char* colonna) {
        return qz::Archivio.DB->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Cod = ?").arg(colonna, tabella), {cod});
    };
    EXPECT_DOUBLE_EQ(campo(1, "Prezzo").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(campo(2, "Prezzo").toDouble(), 7.25);
    EXPECT_EQ(campo(2, "Descrizione1").toString(), "PRIMA");
    EXPECT_DOUBLE_EQ(campo(3, "Prezzo").toDouble(), 3.0);
    EXPECT_EQ(campo(3, "Descrizione1").toString(), "ARTICOLO 3");
}

// End words longer than the window: the label wraps them and shows every
// line whole, and a list of codes too long for the window (it shows the
// first ten) goes whole into a box.
TEST_F(Ricezione, LongEndWordsWrapAndALongListOfCodesGoesWholeIntoABox)
{
    rispondi(plu(1, 1), "00100");
    rispondi(plu(4, 1), "ARTICOLO 1");
    QStringList tutti;
    for (int cod = 1942; cod <= 2000; ++cod) {
        rispondi(plu(1, cod), "00A25");
        tutti << QString::number(cod);
    }
    auto w = apri(qz::TIPO_INTERATTIVO);
    w->impostaPausa(20);
    w->BT_SCELTA(0)->click();
    ASSERT_TRUE(finito(*w));
    QApplication::processEvents();

    const QString testo = w->MESS()->text();
    EXPECT_EQ(testo, "Ricezione non completata. Record ricevuti n. 1\r\n"
                     "Record con risposte non valide n. 59: 1942, 1943, 1944, 1945, 1946, 1947, 1948, 1949, "
                     "1950, 1951, ...")
        << testo.toStdString();
    QLabel* l = w->MESS();
    // The second line is longer than the window is wide.
    ASSERT_GT(l->fontMetrics().horizontalAdvance(testo.section("\r\n", 1)), l->width());
    const QRect dentro = l->contentsRect();
    // The rectangle the label draws its text in, as it draws it.
    const int comeDisegna = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect occupa = l->fontMetrics().boundingRect(dentro, comeDisegna, testo);
    EXPECT_TRUE(dentro.contains(occupa)) << "text " << occupa.width() << "x" << occupa.height() << " in label "
                                         << dentro.width() << "x" << dentro.height();
    EXPECT_TRUE(w->rect().contains(l->geometry()));
    ASSERT_FALSE(db.domande.asked.isEmpty());
    EXPECT_EQ(db.domande.asked.last().toStdString(), ("Record con risposte non valide n. 59: " + tutti.join(", ")).toStdString());
}

// PLU reception from devices that are no healthy scale: nothing they say
// is stored over the PLUs, and the end says what happened.
TEST_F(Ricezione, APluReceptionStoresOnlyAScalesAnswers)
{
    using qztest::Comportamento;
    const QString tabella = db.tabellaBanco("PLU_");
    db.inserisci(tabella, {{"Cod", 1}, {"Descrizione1", "ESISTENTE"}, {"Prezzo", 4.5}});
    for (int cod = 1; cod <= 3; ++cod) {
        rispondi(plu(1, cod), "00" + QByteArray::number(cod) + "00");
        rispondi(plu(4, cod), "ARTICOLO " + QByteArray::number(cod));
    }
    auto sana = [this](int, const QByteArray& m) {
        QMutexLocker l(&mutex);
        return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
    };
    const QString estranea = "Il dispositivo non risponde come una bilancia: nessun dato memorizzato";
    const struct {
        const char* nome;
        Comportamento c;
        int dopo;
        QString testo;
        QList<int> codici;     // PLUs after the run
        QString descrizione1;  // of PLU 1
    } casi[] = {
        {"healthy", Comportamento::Normale, 0, "Ricezione terminata. Record ricevuti n. 3", {1, 2, 3}, "ARTICOLO 1"},
        {"OK to everything", Comportamento::SempreOk, 0, estranea, {1}, "ESISTENTE"},
        {"junk with CR LF", Comportamento::Spazzatura, 0, estranea, {1}, "ESISTENTE"},
        {"never answers", Comportamento::Muta, 0,
         "La bilancia non risponde: ricezione non completata. Record ricevuti n. 0", {1}, "ESISTENTE"},
        {"stops after two PLUs", Comportamento::SiFerma, 44,
         "La bilancia non risponde: ricezione non completata. Record ricevuti n. 2", {1, 2}, "ARTICOLO 1"},
        {"cut answers", Comportamento::Tagliata, 0,
         "La bilancia non risponde: ricezione non completata. Record ricevuti n. 0\r\n"
         "Record non completi nel tempo di attesa n. 1: 1",
         {1}, "ESISTENTE"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        qz::Archivio.DB->execute("DELETE FROM " + tabella + " WHERE Cod <> 1");
        db.aggiorna(tabella, "Cod", 1, {{"Descrizione1", "ESISTENTE"}, {"Prezzo", 4.5}});
        scala.azzera();
        scala.setScript(qztest::comportamento(c.c, sana, c.dopo));
        auto w = apri(qz::TIPO_INTERATTIVO);
        w->impostaPausa(20);
        w->BT_SCELTA(0)->click();
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(w->MESS()->text(), c.testo) << w->MESS()->text().toStdString();
        QList<int> codici;
        for (const QVariantList& r : qz::Archivio.DB->select("SELECT Cod FROM " + tabella + " ORDER BY Cod"))
            codici << r.value(0).toInt();
        EXPECT_EQ(codici, c.codici);
        EXPECT_EQ(qz::Archivio.DB->scalar("SELECT Descrizione1 FROM " + tabella + " WHERE Cod = 1").toString(),
                  c.descrizione1);
        if (c.c != Comportamento::Normale) {
            const QList<QByteArray> log = db.righeLogTx();
            EXPECT_TRUE(!log.isEmpty() && log.last().startsWith("ERRORE |")) << log.value(log.size() - 1).constData();
        }
    }
}

// Scale settings and recipes from a device that answers "OK" to everything:
// its first item is refused as no scale's, so scale 1's settings row stays
// as it was and no recipe is made.
TEST_F(Ricezione, SettingsAndRecipesFromADeviceThatIsNoScaleStoreNothing)
{
    db.aggiorna(QStringLiteral("BILANCE"), QStringLiteral("ID"), 1, {{"TestiFissi21", "NEGOZIO"}});
    const QString ricette = db.tabellaBanco("RICETTE_");
    auto riga = [] {
        QStringList valori;
        for (const QVariant& v : qz::Archivio.DB->select("SELECT * FROM BILANCE WHERE ID = 1").value(0))
            valori << v.toString();
        return valori.join(u'|').toStdString();
    };
    const std::string prima = riga();
    ASSERT_FALSE(prima.empty());
    const struct {
        const char* nome;
        int bottone;
    } casi[] = {{"recipes", 1}, {"scale settings", 4}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QFile::remove(db.cartella.file("LOG_TX.TXT"));
        scala.azzera();
        scala.setScript(qztest::comportamento(qztest::Comportamento::SempreOk));
        auto w = apri(qz::TIPO_INTERATTIVO);
        w->impostaPausa(20);
        w->BT_SCELTA(c.bottone)->click();
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(w->MESS()->text(), "Il dispositivo non risponde come una bilancia: nessun dato memorizzato")
            << w->MESS()->text().toStdString();
        EXPECT_EQ(riga(), prima);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM " + ricette), 0);
        const QList<QByteArray> log = db.righeLogTx();
        EXPECT_TRUE(!log.isEmpty() && log.last().startsWith("ERRORE |")) << log.value(log.size() - 1).constData();
    }
}

// Partial totals of a silent scale: the previous ones stay, and the run
// stops at the first request.
TEST_F(Ricezione, PartialTotalsOfASilentScaleKeepThePreviousOnes)
{
    qz::Archivio.DB->execute("INSERT INTO VENDPLUTEMP (Cod, Descrizione1, NumOP, TotOP, NumST, TotST, NumSC, TotSC, "
                             "Qta, TotGEN) VALUES (7, 'PRIMA', 1, 2, 0, 0, 0, 0, 0, 0)");
    scala.setScript(qztest::comportamento(qztest::Comportamento::Muta));
    auto w = apri(qz::TIPO_TOTALI);
    db.domande.answer(qz::vbYes);
    w->BT_TOT(0)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "La bilancia non risponde: ricezione non completata. Record ricevuti n. 0");
    EXPECT_EQ(scala.messaggi().size(), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VENDPLUTEMP WHERE Cod = 7"), 1);

    // A scale that answers replaces them at its first answer.
    QByteArray record = "00005" + QByteArray("PANE").leftJustified(16, ' ') + "00002" + "001234" +
                        QByteArray(30, '0');
    rispondi(QByteArray("\x18\x02" "000005R\r\n"), record);
    scala.setScript([this](int, const QByteArray& m) {
        QMutexLocker l(&mutex);
        return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
    });
    db.domande.answer(qz::vbYes);
    w->BT_TOT(0)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Ricezione terminata. Record ricevuti n. 1");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VENDPLUTEMP"), 1);
    EXPECT_EQ(conta("SELECT Cod FROM VENDPLUTEMP"), 5);
}

// Partial and zeroing totals from devices that are no healthy scale: the
// totals tables hold only a scale's records, and the end says what happened.
TEST_F(Ricezione, TotalsRunsStoreOnlyAScalesRecords)
{
    using qztest::Comportamento;
    const QByteArray record = "00002" + QByteArray("PANE").leftJustified(16, ' ') + "00001" + "000500" +
                              QByteArray(30, '0');
    rispondi(QByteArray("\x18\x02" "000002R\r\n"), record);
    rispondi(QByteArray("\x18\x02" "000002C\r\n"), record);
    auto sana = [this](int, const QByteArray& m) {
        QMutexLocker l(&mutex);
        return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
    };
    const QString estranea = "Il dispositivo non risponde come una bilancia: nessun dato memorizzato";
    const QString muta = "La bilancia non risponde: ricezione non completata. Record ricevuti n. ";
    const struct {
        const char* nome;
        Comportamento c;
        int dopo;
        QString testo;
        int righe;  // in the run's table after it
    } casi[] = {
        {"healthy", Comportamento::Normale, 0, "Ricezione terminata. Record ricevuti n. 1", 1},
        {"OK to everything", Comportamento::SempreOk, 0, estranea, 0},
        {"junk with CR LF", Comportamento::Spazzatura, 0, estranea, 0},
        {"never answers", Comportamento::Muta, 0, muta + "0", 0},
        {"stops after two", Comportamento::SiFerma, 2, muta + "1", 1},
        {"cut answers", Comportamento::Tagliata, 0,
         muta + "0\r\nTotali non memorizzati (risposta non completa), codici: 1", 0},
    };
    // A zeroing request that ends without a stored record is named as such.
    const QString tagliataAzzerata = muta + "0\r\nTotali non memorizzati, codici: 1";
    for (int bottone : {0, 1}) {
        const QString tabella = bottone == 0 ? "VENDPLUTEMP" : "VENDPLU";
        for (const auto& c : casi) {
            SCOPED_TRACE(std::string(c.nome) + (bottone == 0 ? " partial" : " zeroing"));
            qz::Archivio.DB->execute("DELETE FROM VENDPLU");
            qz::Archivio.DB->execute("DELETE FROM VENDPLUTEMP");
            // Partials already there stay unless the scale answers.
            qz::Archivio.DB->execute("INSERT INTO VENDPLUTEMP (Cod, Descrizione1, NumOP, TotOP, NumST, TotST, NumSC, "
                                     "TotSC, Qta, TotGEN) VALUES (7, 'PRIMA', 1, 2, 0, 0, 0, 0, 0, 0)");
            scala.azzera();
            scala.setScript(qztest::comportamento(c.c, sana, c.dopo));
            auto w = apri(qz::TIPO_TOTALI);
            w->impostaPausa(20);
            db.domande.answer(qz::vbYes);
            db.domande.answer(qz::vbYes);
            w->BT_TOT(bottone)->click();
            ASSERT_TRUE(finito(*w));
            QString atteso = c.testo;
            if (bottone == 1 && c.c == Comportamento::Tagliata)
                atteso = tagliataAzzerata;
            else if (bottone == 1 && c.c == Comportamento::Muta)
                atteso = muta + "0\r\nTotali non memorizzati, codici: 1";
            else if (bottone == 1 && c.c == Comportamento::SiFerma)
                atteso = muta + "1\r\nTotali non memorizzati, codici: 3, 4, 5";
            else if (bottone == 1 && atteso == estranea)
                atteso = estranea + "\r\nTotali non memorizzati, codici: 1";
            EXPECT_EQ(w->MESS()->text(), atteso) << w->MESS()->text().toStdString();
            const bool risposto = c.c == Comportamento::Normale || c.c == Comportamento::SiFerma;
            EXPECT_EQ(conta("SELECT COUNT(*) FROM " + tabella + " WHERE Cod = 2"), c.righe);
            EXPECT_EQ(conta("SELECT COUNT(*) FROM VENDPLUTEMP WHERE Cod = 7"), bottone == 0 && risposto ? 0 : 1);
        }
    }
}

// A zeroing totals answer cut by the wait: the scale has zeroed the record
// already, so its bytes go to the trace log and the end names its code.
TEST_F(Ricezione, ACutZeroingAnswerIsLoggedAndNamed)
{
    const QByteArray intero = "00003" + QByteArray("PROSCIUTTO").leftJustified(16, ' ') + "00004" + "001234" +
                              QByteArray(30, '0');
    rispondi(QByteArray("\x18\x02" "000002C\r\n"), "00002" + QByteArray("PANE").leftJustified(16, ' ') + "00001" +
                                                     "000500" + QByteArray(30, '0'));
    scala.setScript([this, intero](int, const QByteArray& m) {
        if (m == QByteArray("\x18\x02" "000003C\r\n"))
            return AzioneScala::divisa({intero.left(30), intero.mid(30) + "\r\n"}, 6000);
        QMutexLocker l(&mutex);
        return AzioneScala::testo(risposte.value(m, QByteArrayLiteral("E2\r\n")));
    });
    auto w = apri(qz::TIPO_TOTALI);
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbYes);
    w->BT_TOT(1)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Ricezione non completata. Record ricevuti n. 1\r\n"
                                 "Totali non memorizzati, codici: 3");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VENDPLU"), 1);
    EXPECT_EQ(conta("SELECT Cod FROM VENDPLU"), 2);
    // The bytes that came are in the log under the code, before anything
    // read them; the code is named under "ERRORE" and in a box.
    const QList<QByteArray> log = db.righeLogTx();
    const qsizetype grezzi = log.indexOf("AZ00003 |" + intero.left(30) + "|");
    ASSERT_GE(grezzi, 0);
    EXPECT_GT(log.indexOf("ERRORE |Totali non memorizzati: codice 3|"), grezzi);
    ASSERT_FALSE(db.domande.asked.isEmpty());
    EXPECT_TRUE(db.domande.asked.last().startsWith("Totali non memorizzati, codici: 3")) << db.domande.asked.last().toStdString();
}

// The first zeroing request answered with another code's record: the run
// stops as with a device that is no scale, but the code asked may have been
// zeroed, so it is named on screen and in a box.
TEST_F(Ricezione, AFirstZeroingAnswerForAnotherKeyIsNamed)
{
    const QByteArray altro = "00009" + QByteArray("SALAME").leftJustified(16, ' ') + "00001" + "000700" +
                             QByteArray(30, '0');
    rispondi(QByteArray("\x18\x02" "000001C\r\n"), altro);
    auto w = apri(qz::TIPO_TOTALI);
    db.domande.answer(qz::vbYes);
    db.domande.answer(qz::vbYes);
    w->BT_TOT(1)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Il dispositivo non risponde come una bilancia: nessun dato memorizzato\r\n"
                                 "Totali non memorizzati, codici: 1");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM VENDPLU"), 0);
    EXPECT_GE(db.righeLogTx().indexOf("AZ00001 |" + altro + "[13][10]|"), 0);
    ASSERT_FALSE(db.domande.asked.isEmpty());
    EXPECT_TRUE(db.domande.asked.last().startsWith("Totali non memorizzati, codici: 1")) << db.domande.asked.last().toStdString();
}

TEST_F(Ricezione, LogButtons)
{
    QStringList aperti;
    FRX::setApriLog([&](const QString& p) { aperti << p; });
    auto w = apri(qz::TIPO_INTERATTIVO);
    const QString log = db.cartella.file("LOG_TX.TXT");
    QFile::remove(log);
    w->BT_LOG()->click();
    EXPECT_TRUE(aperti.isEmpty());
    ASSERT_FALSE(db.domande.asked.isEmpty());
    EXPECT_EQ(db.domande.asked.last(), "Il file di log non esiste ancora:\n" + log);
    db.cartella.write("LOG_TX.TXT", "X |riga|\r\n");
    w->BT_LOG()->click();
    EXPECT_EQ(aperti, QStringList{log});
    // The desktop's own opener, with no program for the file: the user is
    // told where the file is.
    {
        FRX::setApriLog({});
        QTemporaryDir vuota;
        const QByteArray percorso = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(vuota.path()));
        w->BT_LOG()->click();
        qputenv("PATH", percorso);
        EXPECT_EQ(db.domande.asked.last(), "Nessun programma per aprire il file.\nIl file e' in: " + log);
        QFile::remove(log);
        db.cartella.write("LOG_TX.TXT", "X |riga|\r\n");
    }

    const struct { int risposta; bool resta; } casi[] = {{qz::vbNo, true}, {qz::vbYes, false}};
    for (const auto& c : casi) {
        db.domande.answer(c.risposta);
        w->BT_DEL()->click();
        EXPECT_EQ(db.domande.asked.last(), "Confermi?");
        EXPECT_EQ(QFile::exists(log), c.resta);
    }
    db.domande.answer(qz::vbYes);
    w->BT_DEL()->click();
    EXPECT_EQ(db.domande.asked.last(), "File non trovato");
    EXPECT_EQ(db.righeLogTx(), QList<QByteArray>({"ERRORE |File non trovato|"}));
}

TEST(FrxMenu, TheReceptionEntriesOpenTheWindow)
{
    qz::REGISTRA_LINK();
    linkuitest::ProgrammaAvviato programma;
    ASSERT_TRUE(programma.avvia());
    qz::StatoProgramma.ATTUALEBIL = 3;
    {
        qz::MENUPRINCIPALE main;
        main.show();
        ASSERT_TRUE(qz::modaleRegistrata(qz::Modale::FRX));
        QStringList viste;
        auto guarda = [&] {
            QTimer::singleShot(0, [&] {
                auto* f = qztest::attendiModale<FRX>();
                viste << QStringLiteral("%1 %2 %3").arg(f->windowTitle(), f->NUMERO()->text())
                             .arg(f->parentWidget() == &main);
                f->BT_EXIT()->click();
            });
        };
        QAction* dati = main.findChild<QAction*>("MnTX1");
        QAction* totali = main.findChild<QAction*>("MnTOT0");
        ASSERT_TRUE(dati && totali);
        EXPECT_TRUE(dati->isEnabled());
        guarda();
        dati->trigger();
        // Scale 1 only has to exist: the totals are read from the current scale.
        guarda();
        totali->trigger();
        EXPECT_EQ(viste, QStringList({"RICEZIONE PROGRAMMAZIONI 3 1", "RICEZIONE TOTALI 3 1"}));

        // Without scale 1 "RICEVE TOTALI" opens nothing.
        qz::Archivio.DB->execute("DELETE FROM BILANCE WHERE ID = 1");
        totali->trigger();
        EXPECT_EQ(viste.size(), 2);
    }
    qz::CHIUDE_DB();
}
