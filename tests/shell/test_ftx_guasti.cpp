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

// Runs PLU transmissions from the FTX window against a scripted scale and checks how each one
// ends: outcome, message text, frames received and the change marks of the PLU. Most faults are
// rows of one table that pass through the same steps, from scripting the scale and marking the PLU
// to waiting for the end. Two separate tests read the transmission log, for an unanswered frame
// and for a port that is refused.
class Guasti : public FtxProva {};

struct Caso {
    const char* nome;
    std::function<AzioneScala(int n)> scala;  // empty: always "OK"
    QString ip;                                // empty: the scale's own
    int porta;                                 // 0: the scale's own, -1: a port where nothing listens
    FTX::Esito esito;
    const char* testo;
    // Used as the length of a prefix of the expected frames. Script calls count from 0, so closing
    // at n == 5 still leaves six frames received.
    int messaggi;      // what the scale received
    bool marcheTolte;  // masks and changed flag cleared
};

} // namespace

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
         FTX::Esito::Completo, terminato, 24, true},
        {"closes mid-run", [](int n) { return n == 5 ? AzioneScala::chiudi() : AzioneScala::ok(); }, {}, 0,
         FTX::Esito::ConnessionePersa, persa, 6, false},
        {"refuses the connection", {}, {}, -1, FTX::Esito::NonConnesso, nonConnesso, 0, false},
        {"port out of range", {}, {}, 70000, FTX::Esito::NonConnesso, nonConnesso, 0, false},
        {"address not IPv4", {}, "127.0.2", 0, FTX::Esito::NonConnesso, nonConnesso, 0, false},
    };
    inserisciPlu(12);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scala.azzera();
        // The script set by the previous row would stay in force, so a row without one must reset
        // it explicitly.
        if (c.scala)
            scala.setScript([f = c.scala](int n, const QByteArray&) { return f(n); });
        else
            scala.setScript({});
        // Three cases: 0 takes the scale's port, a negative value asks for a free one, and
        // anything else is used as it stands, such as 70000, which is above the TCP limit of
        // 65535.
        const int porta = c.porta == 0 ? scala.porta() : c.porta < 0 ? qztest::FakeScale::portaLibera() : c.porta;
        puntaBilancia(1, c.ip.isEmpty() ? scala.host() : c.ip, porta);
        // A completed run clears the marks, so each row sets all 30 flags and FlgVariato again;
        // otherwise a later failing row would start from zeros.
        db.aggiorna(db.tabellaBanco("PLU_"), "Cod", 12, {{"CampiModificati", QString(30, u'1')}, {"FlgVariato", 1}});

        auto w = apri(qz::TIPO_INTERATTIVO);
        // An interactive window waits for this choice, whereas the TIPO_PLU windows below start by
        // themselves.
        w->BT_SCELTA(0)->click();
        ASSERT_TRUE(finito(*w));
        EXPECT_EQ(w->esito(), c.esito);
        EXPECT_EQ(w->MESS()->text(), c.testo);
        EXPECT_EQ(ricevuti(), soloFrame(messaggiPlu(12)).mid(0, c.messaggi));
        EXPECT_EQ(maschera(12), c.marcheTolte ? QString(30, u'0') : QString(30, u'1'));
        EXPECT_EQ(variato(12), c.marcheTolte ? 0 : 1);
        EXPECT_TRUE(w->BOX()->isVisible());
        EXPECT_TRUE(w->BT_EXIT()->isEnabled());
        EXPECT_TRUE(w->close());
    }
}

TEST_F(Guasti, AMissingAnswerLeavesATxLineWithoutItsRxLine)
{
    inserisciPlu(12);
    scala.azione(1, AzioneScala::nessuna());
    scala.azione(2, AzioneScala::testo("E2\r\n"));
    auto w = apri(qz::TIPO_PLU);
    ASSERT_TRUE(finito(*w));
    QList<QByteArray> log = logTx();
    // The run logs 24 sent frames and 23 answers, 47 lines in all; mid() steps back to the first
    // of them and keeps six.
    log = log.mid(log.size() - 47, 6);
    EXPECT_EQ(log, QList<QByteArray>({"TX |[5][1]000012W00150[13][10]|", "RX |OK[13][10]|", "TX |[5][2]000012W1[13][10]|",
                                       "TX |[5][3]000012W00025[13][10]|", "RX |E2[13][10]|",
                                       "TX |[5][4]000012WMORTADELLA BOLOGNA IGP EXT[13][10]|"}));
}

TEST_F(Guasti, AnInvalidPortIsRefusedWithoutAnAttempt)
{
    inserisciPlu(12);
    // The host is the working one, so only the port can be the reason for the refusal.
    puntaBilancia(1, scala.host(), 0);
    auto w = apri(qz::TIPO_PLU);
    ASSERT_TRUE(finito(*w));
    EXPECT_EQ(w->MESS()->text(), "Impossibile connettersi alla bilancia");
    EXPECT_EQ(scala.connessioni(), 0);
    EXPECT_TRUE(logTx().contains("   |Numero porta non valido!|"));
}
