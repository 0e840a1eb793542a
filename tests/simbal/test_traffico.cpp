// The virtual scale's traffic: every chunk logged as one escaped line and
// answered "OK" CR LF; closed connections write the history and restart
// the log; several connections at once, stalled ones making room and busy
// ones never cut off by a newcomer.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <QTcpSocket>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTextDocument>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "helper_simbal.h"
#include "paths.h"

using namespace simbaltest;

namespace {

class Traffico : public FinestraTest {
protected:
    // Fills every place: each client sends half a message, is answered and
    // waits, in order.
    void riempi(std::vector<std::unique_ptr<Cliente>>& clienti)
    {
        // One client is answered before the next connects, so the index is also the order of last
        // activity: clienti[0] has been idle longest when the loop ends.
        for (int i = 0; i < simbal::FMAIN::MAX_CONNESSIONI; ++i) {
            clienti.push_back(std::make_unique<Cliente>(porta));
            ASSERT_TRUE(clienti.back()->connesso());
            // The literal is split because a hex escape takes every hex digit after it: "\x0200"
            // would be one escape, not byte 2 followed by two characters 0.
            clienti.back()->invia("\x02" "00");
            ASSERT_TRUE(clienti.back()->risposte(1));
        }
    }
};

QByteArray tuttiIByte()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

// Written out independently of the program's escaping.
QString tuttiIByteScritti()
{
    QString s;
    // Bytes 32 to 126 stand for themselves and the others become their decimal value in brackets:
    // 65 gives A, 127 gives [127]. Brackets and bars lie inside the printable range and stay as
    // they are, so the text [13] and the byte 13 look the same in a log line.
    for (int i = 0; i < 256; ++i)
        s += (i >= 32 && i <= 126) ? QString(QChar(i)) : QStringLiteral("[%1]").arg(i);
    return s;
}

TEST_F(Traffico, EveryMessageIsLoggedEscapedAndAnsweredOk)
{
    // The case with zero bytes passes its length, 4, because a QByteArray built from a plain
    // literal would end at the first zero.
    const struct {
        QByteArray messaggio;
        QString riga;
    } casi[] = {
        {"ABC\r\n", "  |ABC[13][10]|"},
        {" ", "  | |"},
        {"r", "  |r|"},
        {"\x04&0001W0053000100\r\n", "  |[4]&0001W0053000100[13][10]|"},
        {QByteArray("\0\0A\0", 4), "  |[0][0]A[0]|"},
        {"|[x]|\x7f\x80\xff", "  ||[x]|[127][128][255]|"},
        {tuttiIByte(), QStringLiteral("  |") + tuttiIByteScritti() + QStringLiteral("|")},
    };
    avvia();
    Cliente c(porta);
    ASSERT_TRUE(c.connesso());
    QStringList attese;
    int n = 0;
    for (const auto& caso : casi) {
        c.invia(caso.messaggio);
        // The answer is awaited before the next send; without that TCP could join two messages
        // into one chunk, and they would share a line and an answer.
        ASSERT_TRUE(c.risposte(++n)) << caso.riga.toStdString();
        attese << caso.riga;
        EXPECT_EQ(finestra.RICEVUTI->text(), QString::number(n));
    }
    EXPECT_EQ(righe(finestra.NomeFileLog()), attese);
    EXPECT_EQ(finestra.AVVISO->text(),
              QStringLiteral("CONNESSO A ") + c.socket.localAddress().toString());
    EXPECT_EQ(finestra.ContaConnessioni(), 1);
}

TEST_F(Traffico, OneLinePerChunk)
{
    avvia();
    Cliente c(porta);
    ASSERT_TRUE(c.connesso());
    // Two messages in one chunk: one line, one answer.
    c.invia("P1\r\nP2\r\n");
    ASSERT_TRUE(c.risposte(1));
    // One message in two chunks: two lines, two answers.
    c.invia("PAR");
    // Waiting for the answer to PAR is what keeps TE out of the same chunk.
    ASSERT_TRUE(c.risposte(2));
    c.invia("TE\r\n");
    ASSERT_TRUE(c.risposte(3));
    EXPECT_EQ(righe(finestra.NomeFileLog()),
              QStringList({"  |P1[13][10]P2[13][10]|", "  |PAR|", "  |TE[13][10]|"}));
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("3"));
}

TEST_F(Traffico, ClosedConnectionWritesHistoryAndRestartsTheLog)
{
    avvia();
    const QString primoLog = finestra.NomeFileLog();
    EXPECT_EQ(primoLog, QStringLiteral("BILANCIA_VIRTUALE_16122025174502.TXT"));

    // A peer that closes politely and one that resets both end a transmission.
    const struct {
        // messaggi is the number of messages sent and storico the line the close must add: hour,
        // minute, seconds after a blank, then the count. The second case has fewer messages than
        // the first, so a count carried over would show up as 5.
        bool reset;
        int messaggi;
        QTime chiusura;
        const char* storico;
    } casi[] = {
        {false, 3, QTime(17, 45, 9), "17:45 09 - N. 3"},
        {true, 2, QTime(8, 3, 0), "08:03 00 - N. 2"},
    };
    QStringList storico;
    QString logCorrente = primoLog;
    for (const auto& caso : casi) {
        Cliente c(porta);
        ASSERT_TRUE(c.connesso());
        for (int i = 1; i <= caso.messaggi; ++i) {
            c.invia(QByteArray::number(i));
            ASSERT_TRUE(c.risposte(i));
        }
        // The clock moves before the close, since both the history line and the next log's name
        // are taken from it. A day more each time keeps the names apart: 17 December at 17:45:09,
        // then 18 December at 08:03:00.
        ora = QDateTime(ora.date().addDays(1), caso.chiusura);
        if (caso.reset)
            c.socket.abort();
        else
            c.socket.disconnectFromHost();
        ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == 0; }))
            << "closed connections are released";

        storico.prepend(QString::fromLatin1(caso.storico));
        EXPECT_EQ(finestra.STORICO->toPlainText(), storico.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("0"));
        EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("IN ASCOLTO"));
        EXPECT_TRUE(finestra.inAscolto());
        EXPECT_EQ(righe(logCorrente).size(), caso.messaggi);
        EXPECT_NE(finestra.NomeFileLog(), logCorrente);
        EXPECT_EQ(finestra.NomeFileLog(),
                  QStringLiteral("BILANCIA_VIRTUALE_") + ora.toString(QStringLiteral("ddMMyyyyHHmmss"))
                      + QStringLiteral(".TXT"));
        logCorrente = finestra.NomeFileLog();
        EXPECT_FALSE(QFile::exists(cartella.file(logCorrente))) << "created by its first line";
    }

    // The next data go to the new file and the count starts again.
    Cliente dopo(porta);
    ASSERT_TRUE(dopo.connesso());
    dopo.invia("NUOVO");
    ASSERT_TRUE(dopo.risposte(1));
    EXPECT_EQ(righe(logCorrente), QStringList({"  |NUOVO|"}));
    EXPECT_EQ(righe(primoLog), QStringList({"  |1|", "  |2|", "  |3|"}));
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("1"));
    EXPECT_EQ(finestra.ContaConnessioni(), 3);
}

TEST_F(Traffico, ConnectionsAtOnceShareCountAndLog)
{
    avvia();
    Cliente primo(porta);
    ASSERT_TRUE(primo.connesso());
    primo.invia("UNO");
    ASSERT_TRUE(primo.risposte(1));
    Cliente secondo(porta);
    ASSERT_TRUE(secondo.connesso());
    secondo.invia("DUE");
    ASSERT_TRUE(secondo.risposte(1));
    primo.invia("TRE");
    ASSERT_TRUE(primo.risposte(2));

    EXPECT_EQ(finestra.ContaConnessioni(), 2);
    EXPECT_EQ(finestra.connessioniAperte(), 2);
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("3"));
    EXPECT_EQ(righe(finestra.NomeFileLog()), QStringList({"  |UNO|", "  |DUE|", "  |TRE|"}));

    // One closes: history and restart, while the other goes on.
    const QString vecchioLog = finestra.NomeFileLog();
    ora = ora.addSecs(60);
    secondo.socket.disconnectFromHost();
    ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == 1; }));
    // 17:45:02 plus 60 seconds is 17:46 02. The line counts all 3 messages, though the client that
    // closed sent only one.
    EXPECT_EQ(finestra.STORICO->toPlainText(), QStringLiteral("17:46 02 - N. 3\n"));
    primo.invia("QUATTRO");
    ASSERT_TRUE(primo.risposte(3));
    EXPECT_EQ(righe(finestra.NomeFileLog()), QStringList({"  |QUATTRO|"}));
    EXPECT_EQ(righe(vecchioLog).size(), 3);
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("1"));
}

TEST_F(Traffico, StalledClientsNeverLockTheOthersOut)
{
    // Milliseconds a connection must have been silent before a newcomer may take its place; set
    // low so the test need not wait long.
    const int perCedere = 300;
    finestra.setInattivitaPerCedere(perCedere);
    avvia();
    // 64 clients each send half a message and then stall.
    std::vector<std::unique_ptr<Cliente>> fermi;
    // A failed ASSERT in riempi returns only from riempi; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(riempi(fermi));
    ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == simbal::FMAIN::MAX_CONNESSIONI; }));
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("64"));
    QElapsedTimer fermiDa;
    fermiDa.start();
    ASSERT_TRUE(attendi([&] { return fermiDa.elapsed() > perCedere + 100; }));
    // The second one speaks again: the first is now the one idle longest.
    fermi[1]->invia("K");
    ASSERT_TRUE(fermi[1]->risposte(2));

    // Each newcomer is served; the connection idle longest makes room.
    std::vector<std::unique_ptr<Cliente>> nuovi;
    // Order of silence is now 0, 2, 3, up to 63, then 1. The three newcomers therefore take the
    // places of 0, 2 and 3, and the total stays at 64 each time.
    for (int k = 0; k < 3; ++k) {
        nuovi.push_back(std::make_unique<Cliente>(porta));
        ASSERT_TRUE(nuovi.back()->connesso());
        nuovi.back()->invia("NUOVO");
        EXPECT_TRUE(nuovi.back()->risposte(1)) << "newcomer " << k;
        EXPECT_EQ(finestra.connessioniAperte(), simbal::FMAIN::MAX_CONNESSIONI);
    }
    EXPECT_TRUE(fermi[0]->chiuso());
    EXPECT_TRUE(fermi[2]->chiuso());
    EXPECT_TRUE(fermi[3]->chiuso());
    fermi[1]->invia("K");
    EXPECT_TRUE(fermi[1]->risposte(3)) << "the client that spoke last keeps its place";
    EXPECT_EQ(finestra.ContaConnessioni(), simbal::FMAIN::MAX_CONNESSIONI + 3);
    EXPECT_TRUE(finestra.inAscolto());
}

TEST_F(Traffico, ANewcomerNeverCutsOffABusyClient)
{
    avvia();
    // 64 clients in the middle of a transmission: each has just been answered.
    std::vector<std::unique_ptr<Cliente>> occupati;
    // The limit for giving way keeps its default here, and the clients have just been answered, so
    // none of them may be displaced.
    ASSERT_NO_FATAL_FAILURE(riempi(occupati));
    const QString log = finestra.NomeFileLog();
    Cliente nuovo(porta);
    QString indirizzoNuovo;
    // The address is saved at the moment of connection, because a socket no longer reports it once
    // closed and the window's message must be compared with it afterwards.
    QObject::connect(&nuovo.socket, &QTcpSocket::connected,
                     [&] { indirizzoNuovo = nuovo.socket.localAddress().toString(); });
    // The handshake completes before the window can look at the newcomer.
    if (nuovo.connesso())
        nuovo.invia("NUOVO");
    // Either ending stops the wait, so cutting off the wrong client fails at once in the checks
    // below instead of running to the deadline.
    ASSERT_TRUE(attendi([&] {
        return nuovo.socket.state() == QAbstractSocket::UnconnectedState
            || occupati.front()->socket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(occupati.front()->socket.state(), QAbstractSocket::ConnectedState)
        << "the client idle longest was active a moment ago";
    EXPECT_EQ(nuovo.socket.state(), QAbstractSocket::UnconnectedState) << "the newcomer is refused";
    EXPECT_FALSE(nuovo.socket.readAll().contains("OK"));
    EXPECT_EQ(finestra.AVVISO->text(),
              QStringLiteral("CONNESSIONE DA %1 RIFIUTATA: TROPPE CONNESSIONI")
                  .arg(indirizzoNuovo));

    // Every busy client goes on being answered; the newcomer left no trace.
    for (size_t i = 0; i < occupati.size(); ++i) {
        occupati[i]->invia("K");
        EXPECT_TRUE(occupati[i]->risposte(2)) << "client " << i;
    }
    EXPECT_EQ(finestra.connessioniAperte(), simbal::FMAIN::MAX_CONNESSIONI);
    EXPECT_EQ(finestra.ContaConnessioni(), simbal::FMAIN::MAX_CONNESSIONI);
    EXPECT_EQ(finestra.RICEVUTI->text(), QString::number(2 * simbal::FMAIN::MAX_CONNESSIONI));
    // log is the name taken before the refusal; finding all 2 * 64 = 128 lines there shows that
    // the refusal did not start a new file.
    const QStringList scritte = righe(log);
    EXPECT_EQ(scritte.size(), 2 * simbal::FMAIN::MAX_CONNESSIONI);
    EXPECT_FALSE(scritte.contains(QStringLiteral("  |NUOVO|")));
    EXPECT_EQ(finestra.STORICO->toPlainText(), QString()) << "a refusal is no transmission";
    EXPECT_TRUE(finestra.inAscolto());
}

TEST_F(Traffico, ACloseOnlyAddsItsLineToTheHistory)
{
    avvia();
    // What a close changes in the history, counted in characters: its own
    // line, however many came before. The client runs in a thread of its
    // own, as QZ does in a process of its own, and connects again once the
    // window has written the line of its last connection.
    const QString riga = QStringLiteral("17:45 02 - N. 1\n");
    // The clock stands still, so every close writes the same 16 characters and 2000 closes should
    // touch 32000. Rewriting the whole history at each close would instead touch a total that
    // grows with the square of the closes.
    const int connessioni = 2000;
    qint64 toccati = 0;
    std::atomic<int> chiusure{0};
    std::atomic<bool> guasto{false};
    // The document reports characters removed and added by each change. More than one line's worth
    // in a single change means older text was replaced, and the flag ends the client's loop early.
    QObject::connect(finestra.STORICO->document(), &QTextDocument::contentsChange,
                     [&](int, int tolti, int aggiunti) {
                         toccati += tolti + aggiunti;
                         if (tolti + aggiunti > riga.size())
                             guasto = true;
                     });
    // An empty document has one block and each newline adds one, so blocks less 1 is the number of
    // lines: 4 blocks after 3 closes.
    QObject::connect(finestra.STORICO->document(), &QTextDocument::blockCountChanged,
                     [&](int blocchi) { chiusure = blocchi - 1; });
    std::atomic<bool> finito{false};
    std::atomic<int> serviti{0};
    std::thread cliente([&] {
        for (int i = 1; i <= connessioni && !guasto; ++i) {
            QTcpSocket s;
            s.connectToHost(indirizzoProva(), porta);
            QByteArray risposta;
            if (s.waitForConnected(5000)) {
                s.write("M");
                s.waitForBytesWritten(5000);
                // The 4 bytes may come in pieces, so reading goes on until all are in or 5 seconds
                // pass without data.
                while (risposta.size() < 4 && s.waitForReadyRead(5000))
                    risposta += s.readAll();
            }
            if (risposta != "OK\r\n")
                break;
            ++serviti;
            s.disconnectFromHost();
            QDeadlineTimer limite(5000);
            while (chiusure < i && !limite.hasExpired())
                std::this_thread::yield();
        }
        finito = true;
    });
    // Not attendi, whose 30 seconds could be too few for 2000 connections. The client's own
    // timeouts bring this loop to an end.
    while (!finito)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Joined before any ASSERT can return: destroying a thread still joinable ends the whole
    // program.
    cliente.join();
    ASSERT_FALSE(guasto) << "a close rewrote the history, after " << chiusure << " closes";
    ASSERT_EQ(serviti.load(), connessioni);
    ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == 0; }));

    const QString storico = finestra.STORICO->toPlainText();
    EXPECT_EQ(storico, riga.repeated(connessioni));
    EXPECT_EQ(toccati, storico.size()) << "every line written once, none rewritten";
}

TEST_F(Traffico, AnIdleConnectionIsClosedWhileAnActiveOneStays)
{
    EXPECT_EQ(simbal::FMAIN::ATTESA_INATTIVA_MS, 60000);
    finestra.setAttesaInattiva(400);
    avvia();
    Cliente fermo(porta);
    ASSERT_TRUE(fermo.connesso());
    fermo.invia("\x02" "00");
    ASSERT_TRUE(fermo.risposte(1));
    Cliente attivo(porta);
    ASSERT_TRUE(attivo.connesso());
    // The active client speaks more often than the idle time; the other is closed.
    int risposte = 0;
    // The condition also does the sending. With risposte at 0 the first check, 0 >= 0, sends a K
    // and waits for 4 bytes; each later K goes out once 4 bytes per K are in, so the active client
    // is silent for far less than the idle time.
    ASSERT_TRUE(attendi([&] {
        if (attivo.ricevuto.size() >= 4 * risposte) {
            attivo.invia("K");
            ++risposte;
            attivo.risposte(risposte);
        }
        return fermo.socket.state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(attivo.socket.state(), QAbstractSocket::ConnectedState);
    attivo.invia("K");
    EXPECT_TRUE(attivo.risposte(risposte + 1));
    EXPECT_EQ(finestra.connessioniAperte(), 1);
    EXPECT_TRUE(finestra.inAscolto());
}

TEST_F(Traffico, AClientReconnectingAtOnceIsAlwaysServed)
{
    avvia();
    // QZ closes and reconnects at once, from a process of its own: here a
    // thread of blocking sockets while the window runs its event loop.
    std::atomic<bool> finito{false};
    std::atomic<int> serviti{0};
    // Filled by the thread without a lock, so it is read only after join.
    QStringList guasti;
    std::thread cliente([&] {
        for (int i = 1; i <= 40; ++i) {
            QTcpSocket s;
            s.connectToHost(indirizzoProva(), porta);
            QByteArray risposta;
            if (s.waitForConnected(5000)) {
                s.write(QByteArray::number(i));
                s.waitForBytesWritten(5000);
                while (risposta.size() < 4 && s.waitForReadyRead(5000))
                    risposta += s.readAll();
            }
            if (risposta == "OK\r\n")
                ++serviti;
            else
                guasti << QStringLiteral("%1: %2").arg(i).arg(s.errorString());
            // No wait for the window here: the next round connects while this close may still be
            // unhandled, which is the case under test.
            s.disconnectFromHost();
        }
        finito = true;
    });
    const bool terminato = attendi([&] { return finito.load(); });
    cliente.join();
    ASSERT_TRUE(terminato);
    EXPECT_EQ(serviti.load(), 40) << guasti.join(QStringLiteral("; ")).toStdString();
    ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == 0; }));
    EXPECT_EQ(finestra.ContaConnessioni(), 40);
    EXPECT_EQ(finestra.STORICO->toPlainText().count(QStringLiteral(" - N. ")), 40);
    EXPECT_TRUE(finestra.inAscolto());
    EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("IN ASCOLTO"));
}

TEST_F(Traffico, AClosedConnectionAfterStopStartsListeningAgain)
{
    avvia();
    Cliente c(porta);
    ASSERT_TRUE(c.connesso());
    // Stopping with a connection open is not final: when c closes, the window listens again and
    // shows IN ASCOLTO without a press of CmdGO.
    clicca(finestra.CmdSTOP);
    EXPECT_FALSE(finestra.inAscolto());
    c.socket.disconnectFromHost();
    ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == 0; }));
    EXPECT_TRUE(finestra.inAscolto());
    EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("IN ASCOLTO"));
}

TEST_F(Traffico, UnwritableLogStillAnswers)
{
    // The folder manca is not created, so the log file can't be opened. It is set before the
    // start, so the failure holds from the first message on.
    qz::setProgramFolder(cartella.file(QStringLiteral("manca")));
    avvia();
    Cliente c(porta);
    ASSERT_TRUE(c.connesso());
    c.invia("ABC\r\n");
    ASSERT_TRUE(c.risposte(1));
    c.invia("DEF");
    ASSERT_TRUE(c.risposte(2));
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(cartella.file(QStringLiteral("manca/")) + finestra.NomeFileLog()));
}

TEST_F(Traffico, LogWriterSkipsEmptyTextAndAppends)
{
    // Called directly, without a listener: the name from the window's construction is used, and
    // empty text returns without creating the file.
    finestra.SCRIVI_LOG_VIRTUALE(QStringLiteral(" "), QByteArray());
    EXPECT_FALSE(QFile::exists(cartella.file(finestra.NomeFileLog())));
    // The tag is followed by a blank, so a tag of one blank gives the two blanks seen at the start
    // of traffic lines; the tab becomes [9]. The second call adds to the same file.
    finestra.SCRIVI_LOG_VIRTUALE(QStringLiteral(" "), "a\tb");
    finestra.SCRIVI_LOG_VIRTUALE(QStringLiteral("TAG"), "c");
    EXPECT_EQ(cartella.read(finestra.NomeFileLog()), QByteArray("  |a[9]b|\r\nTAG |c|\r\n"));
}

} // namespace
