// A PLU run against scales that misbehave: late, split, error and missing
// answers, a scale that drops the connection, one that refuses it, and
// addresses that cannot be one. No crash, the right end text, and the PLU
// marks kept wherever the run did not get through.
#include "test_ftx_comune.h"

#include <QLabel>
#include <QPushButton>

using namespace ftxtest;
using qz::FTX;
using qztest::AzioneScala;

namespace {

class Guasti : public FtxProva {};

struct Caso {
    const char* nome;
    // n counts the messages of a run from 0: a close at n == 5 comes after six messages have
    // arrived, which is why that row expects 6.
    std::function<AzioneScala(int n)> scala;  // empty: always "OK"
    QString ip;                                // empty: the scale's own
    int porta;                                 // 0: the scale's own, -1: a port where nothing listens
    FTX::Esito esito;
    const char* testo;
    // Taken as the length of a prefix of the full message list, so 0 means that nothing arrived.
    int messaggi;      // what the scale received
    bool marcheTolte;  // masks and changed flag cleared
};

} // namespace

// Each row is one full PLU run in a new window, started by hand through the first kind button. An
// answer that is late, in pieces or an error code still counts as an answer, so those rows end as
// complete. After a single silence the run goes on to message 24 but keeps the marks, while a
// dropped connection ends it at once.
TEST_F(Guasti, EveryRunEndsWithItsOwnTextAndKeepsTheMarksUnlessItGotThrough)
{
    const char* terminato = "Invio terminato";
    const char* nonConnesso = "Impossibile connettersi alla bilancia";
    const char* persa = "Connessione persa: invio non completato";
    const QList<Caso> casi{
        {"late answers", [](int) { return AzioneScala::ritardata(150); }, {}, 0, FTX::Esito::Completo, terminato, 24, true},
        {"split answers", [](int) { return AzioneScala::divisa({"O", "K\r", "\n"}, 40); }, {}, 0,
         FTX::Esito::Completo, terminato, 24, true},
        {"error answers", [](int) { return AzioneScala::testo("E2\r\n"); }, {}, 0, FTX::Esito::Completo, terminato, 24, true},
        {"one answer missing", [](int n) { return n == 3 ? AzioneScala::nessuna() : AzioneScala::ok(); }, {}, 0,
         FTX::Esito::SenzaRisposta, "Invio non completato: messaggi senza risposta n. 1", 24, false},
        {"closes mid-run", [](int n) { return n == 5 ? AzioneScala::chiudi() : AzioneScala::ok(); }, {}, 0,
         FTX::Esito::ConnessionePersa, persa, 6, false},
        {"refuses the connection", {}, {}, -1, FTX::Esito::NonConnesso, nonConnesso, 0, false},
        {"port out of range", {}, {}, 70000, FTX::Esito::NonConnesso, nonConnesso, 0, false},
        {"address not IPv4", {}, "127.0.2", 0, FTX::Esito::NonConnesso, nonConnesso, 0, false},
    };
    inserisciPlu(12);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The scale is used by all rows. The script's n and the message list below both refer to
        // this row's run, so they must start afresh.
        scala.azzera();
        // A script is set in both branches, or a row without one would go on with the script of
        // the row before it.
        if (c.scala)
            scala.setScript([f = c.scala](int n, const QByteArray&) { return f(n); });
        else
            scala.setScript({});
        // 70000 goes through unchanged: it is above 65535, the highest TCP port, and must end like
        // a refused connection.
        const int porta = c.porta == 0 ? scala.porta() : c.porta < 0 ? qztest::FakeScale::portaLibera() : c.porta;
        puntaBilancia(1, c.ip.isEmpty() ? scala.host() : c.ip, porta);
        // The rows that complete clear the marks, so they are set again before each run. Without
        // this, a later row could not tell kept marks from marks cleared earlier.
        db.aggiorna(db.tabellaBanco("PLU_"), "Cod", 12, {{"CampiModificati", QString(30, u'1')}, {"FlgVariato", 1}});

        auto w = apri(qz::TIPO_INTERATTIVO);
        w->BT_SCELTA(0)->click();
        // An assert leaves the whole test, so a run that hangs also skips the rows after it. The
        // checks below make sense only once the run is over.
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(w->esito(), c.esito);
        EXPECT_EQ(w->MESS()->text(), c.testo);
        // The scale must hold the first messages of the full list in their order, not just the
        // right number of them: 6 of 24 for the row that closes mid-run.
        EXPECT_EQ(ricevuti(), soloFrame(messaggiPlu(12)).mid(0, c.messaggi));
        EXPECT_EQ(maschera(12), c.marcheTolte ? QString(30, u'0') : QString(30, u'1'));
        EXPECT_EQ(variato(12), c.marcheTolte ? 0 : 1);
        // However the run ended, the window stays up with its exit button enabled, so the user can
        // read the text and leave.
        EXPECT_TRUE(w->BOX()->isVisible());
        EXPECT_TRUE(w->BT_EXIT()->isEnabled());
        EXPECT_TRUE(w->close());
    }
}

// The changed-only runs against every way a scale can fail them: only a run
// whose every message got a whole answer clears the marks, and three
// silences in a row end the run as a silent scale.
TEST_F(Guasti, OnlyAnsweredMessagesCountAsDelivered)
{
    using qztest::Comportamento;
    const QString tabRicette = db.tabellaBanco("RICETTE_");
    // The number at the end counts the unanswered messages: 3 when the scale falls silent during
    // the run, 1 when the very first message gets nothing.
    const QString muta = "La bilancia non risponde: invio non completato. Messaggi senza risposta n. 3";
    const QString mutaSubito = "La bilancia non risponde: invio non completato. Messaggi senza risposta n. 1";
    const struct {
        const char* nome;
        Comportamento c;
        // Number of messages answered before the silence. With 5, messages 6, 7 and 8 go
        // unanswered and the run stops, so the scale holds 5 + 3 = 8.
        int dopo;
        FTX::Esito esito;
        QString testo;
        // A PLU makes 24 messages. A recipe makes 109: 36 that clear, 1 for the font, 36 of
        // attributes and 36 of text.
        int plu, ricette;  // messages the scale got in each run
    } casi[] = {
        {"healthy", Comportamento::Normale, 0, FTX::Esito::Completo, "Invio terminato", 24, 109},
        {"OK to everything", Comportamento::SempreOk, 0, FTX::Esito::Completo, "Invio terminato", 24, 109},
        {"junk with CR LF", Comportamento::Spazzatura, 0, FTX::Esito::Completo, "Invio terminato", 24, 109},
        // A first message without an answer is a silent scale already.
        {"never answers", Comportamento::Muta, 0, FTX::Esito::BilanciaMuta, mutaSubito, 1, 1},
        {"stops after 5", Comportamento::SiFerma, 5, FTX::Esito::BilanciaMuta, muta, 8, 8},
        {"cut answers", Comportamento::Tagliata, 0, FTX::Esito::BilanciaMuta, mutaSubito, 1, 1},
    };
    inserisciPlu(12);
    db.inserisci(tabRicette, {{"IdRicetta", 1}, {"TipoFNT", 0}, {"FlgDurva", 0}, {"RigoV1", "UNO"}});
    // Counts over the whole log, which keeps the lines of earlier runs, so callers compare a count
    // taken before with one taken after.
    auto erroriTracciati = [&] {
        int n = 0;
        for (const QByteArray& r : logTx())
            n += r.startsWith("ERRORE |") && r.contains("senza risposta") ? 1 : 0;
        return n;
    };
    auto mascheraRicetta = [&] {
        return qz::Archivio.DB->scalar("SELECT CampiModificati FROM " + tabRicette + " WHERE IdRicetta = 1").toString();
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Both records are marked as changed again, since a case that delivers clears them and a
        // changed-only run would then find nothing to send.
        db.aggiorna(db.tabellaBanco("PLU_"), "Cod", 12, {{"CampiModificati", QString(30, u'1')}, {"FlgVariato", 1}});
        db.aggiorna(tabRicette, "IdRicetta", 1, {{"CampiModificati", QString(30, u'1')}});
        const bool consegnato = c.esito == FTX::Esito::Completo;
        const int errori = erroriTracciati();
        // Button 5 sends the changed PLUs and button 6 the changed recipes. The marks are checked
        // after both runs, as each button touches its own table.
        for (int bottone : {5, 6}) {
            scala.azzera();
            // Set again for each button, so that the five answered messages are counted from the
            // start of that run.
            scala.setScript(qztest::comportamento(c.c, {}, c.dopo));
            auto w = apri(qz::TIPO_INTERATTIVO);
            w->impostaPause(20, 2);
            w->BT_SOLOVAR(bottone)->click();
            ASSERT_TRUE(finito(*w));
            EXPECT_EQ(w->esito(), c.esito);
            EXPECT_EQ(w->MESS()->text(), c.testo);
            EXPECT_EQ(ricevuti().size(), bottone == 5 ? c.plu : c.ricette);
            EXPECT_TRUE(w->close());
        }
        EXPECT_EQ(maschera(12), consegnato ? QString(30, u'0') : QString(30, u'1'));
        EXPECT_EQ(variato(12), consegnato ? 0 : 1);
        EXPECT_EQ(mascheraRicetta(), consegnato ? QString(30, u'0') : QString(30, u'1'));
        // Each of the two failed runs writes one summary error line, however many messages went
        // unanswered, hence 2 and not the count of silences.
        EXPECT_EQ(erroriTracciati() - errori, consegnato ? 0 : 2);
    }
}

// A send-to-all stopped by a silent scale names it and the scales left
// without; one that reached every scale says it is done.
TEST_F(Guasti, SendToAllNamesTheSilentScale)
{
    qztest::FakeScale seconda, terza;
    ASSERT_TRUE(seconda.avvia());
    ASSERT_TRUE(terza.avvia());
    aggiungiBilancia(2, seconda.host(), seconda.porta());
    aggiungiBilancia(3, terza.host(), terza.porta());
    // Scales 2 and 3 join the fixture's own scale 1 on the counter, and FLGTUTTE turns a send into
    // a send to all of them.
    banco({{"IDBIL02", 2}, {"IDBIL03", 3}, {"FLGTUTTE", 1}});
    inserisciPlu(12);

    auto w = apri(qz::TIPO_INTERATTIVO);
    w->impostaPause(20, 2);
    w->BT_SOLOVAR(5)->click();
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Invio terminato a tutte le bilance");
    EXPECT_EQ(variato(12), 0);

    // The first run cleared the marks. Without new ones the second run would have nothing to send
    // and the silence of scale 2 would not show.
    db.aggiorna(db.tabellaBanco("PLU_"), "Cod", 12, {{"CampiModificati", QString(30, u'1')}, {"FlgVariato", 1}});
    seconda.setScript(qztest::comportamento(qztest::Comportamento::Muta));
    // Drops the messages of the first run, so that the size of 0 checked below speaks of the
    // second run alone.
    terza.azzera();
    w->BT_SOLOVAR(5)->click();
    ASSERT_TRUE(finito(*w));
    // The run stops at scale 2, whose first message got no answer, and scale 3 is listed as not
    // reached.
    EXPECT_EQ(w->MESS()->text(), "Bilancia 2: La bilancia non risponde: invio non completato. Messaggi senza risposta "
                                 "n. 1\r\nNon inviato alle bilance: 3");
    EXPECT_EQ(terza.messaggi().size(), 0);
    // One scale left without the data is enough to keep the marks, so the next changed-only run
    // sends the PLU again.
    EXPECT_EQ(maschera(12), QString(30, u'1'));
    EXPECT_EQ(variato(12), 1);
}

TEST_F(Guasti, AMissingAnswerLeavesATxLineWithoutItsRxLine)
{
    inserisciPlu(12);
    // Actions are numbered from 0, so this is the second message. On message 0 the silence would
    // end the run as a silent scale and there would be no later lines to check.
    scala.azione(1, AzioneScala::nessuna());
    scala.azione(2, AzioneScala::testo("E2\r\n"));
    auto w = apri(qz::TIPO_PLU);
    ASSERT_TRUE(finito(*w));
    QList<QByteArray> log = logTx();
    // Cuts the log from the first TX line, which skips the lines of the first connection. Ten
    // lines reach as far as the fourth message.
    log = log.mid(log.indexOf("TX |[5][1]000012W00150[13][10]|"), 10);
    // The message after the silence goes out on a new connection.
    const QByteArray connessione = "   |Connessione in corso su IP=" + scala.host().toLatin1() + " Port=" +
                                   QByteArray::number(scala.porta()) + "|";
    // The unanswered message, sub 2, is not sent again: after the new connection the run goes on
    // with sub 3. The E2 reply is logged as a normal RX line. Bytes that are not printable appear
    // as decimal numbers in brackets.
    EXPECT_EQ(log, QList<QByteArray>({"TX |[5][1]000012W00150[13][10]|", "RX |OK[13][10]|", "TX |[5][2]000012W1[13][10]|",
                                       "ERRORE |Nessuna risposta nel tempo di attesa|", "   |Connessione riaperta|",
                                       connessione, "   |Connesso!|",
                                       "TX |[5][3]000012W00025[13][10]|", "RX |E2[13][10]|",
                                       "TX |[5][4]000012WMORTADELLA BOLOGNA IGP EXT[13][10]|"}));
    EXPECT_EQ(w->esito(), FTX::Esito::SenzaRisposta);
}

TEST_F(Guasti, AnInvalidPortIsRefusedWithoutAnAttempt)
{
    inserisciPlu(12);
    // Port 0 has its own test because in the table of the first test 0 stands for the scale's own
    // port.
    puntaBilancia(1, scala.host(), 0);
    auto w = apri(qz::TIPO_PLU);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Impossibile connettersi alla bilancia");
    // The scale is listening here, so zero connections shows that the port was refused before any
    // attempt.
    EXPECT_EQ(scala.connessioni(), 0);
    EXPECT_TRUE(logTx().contains("   |Numero porta non valido!|"));
}
