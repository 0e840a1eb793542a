// The virtual scale's traffic: every chunk logged as one escaped line and
// answered "OK" CR LF; closed connections write the history and restart
// the log; several connections at once, up to the limit.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "helper_simbal.h"
#include "paths.h"

using namespace simbaltest;

namespace {

class Traffico : public FinestraTest {};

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
    for (int i = 0; i < 256; ++i)
        s += (i >= 32 && i <= 126) ? QString(QChar(i)) : QStringLiteral("[%1]").arg(i);
    return s;
}

TEST_F(Traffico, EveryMessageIsLoggedEscapedAndAnsweredOk)
{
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
    EXPECT_EQ(finestra.STORICO->toPlainText(), QStringLiteral("17:46 02 - N. 3\n"));
    primo.invia("QUATTRO");
    ASSERT_TRUE(primo.risposte(3));
    EXPECT_EQ(righe(finestra.NomeFileLog()), QStringList({"  |QUATTRO|"}));
    EXPECT_EQ(righe(vecchioLog).size(), 3);
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("1"));
}

TEST_F(Traffico, AtMostSixtyFourConnectionsAtOnce)
{
    avvia();
    std::vector<std::unique_ptr<Cliente>> clienti;
    for (int i = 0; i < simbal::FMAIN::MAX_CONNESSIONI; ++i) {
        clienti.push_back(std::make_unique<Cliente>(porta));
        ASSERT_TRUE(clienti.back()->connesso());
    }
    ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == simbal::FMAIN::MAX_CONNESSIONI; }));
    for (auto& c : clienti)
        c->invia("K");
    for (auto& c : clienti)
        ASSERT_TRUE(c->risposte(1));
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("64"));

    Cliente oltre(porta);
    EXPECT_TRUE(oltre.chiuso());
    EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("CONNESSIONE RIFIUTATA: TROPPE CONNESSIONI APERTE"));
    EXPECT_EQ(finestra.ContaConnessioni(), simbal::FMAIN::MAX_CONNESSIONI);
    EXPECT_EQ(finestra.connessioniAperte(), simbal::FMAIN::MAX_CONNESSIONI);
    EXPECT_EQ(righe(finestra.NomeFileLog()).size(), 64);

    // A place freed by a close is taken by the next connection.
    clienti.front()->socket.disconnectFromHost();
    ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == 63; }));
    Cliente nuovo(porta);
    ASSERT_TRUE(nuovo.connesso());
    nuovo.invia("K");
    EXPECT_TRUE(nuovo.risposte(1));
    EXPECT_EQ(finestra.ContaConnessioni(), 65);
}

TEST_F(Traffico, UnwritableLogStillAnswers)
{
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
    finestra.SCRIVI_LOG_VIRTUALE(QStringLiteral(" "), QByteArray());
    EXPECT_FALSE(QFile::exists(cartella.file(finestra.NomeFileLog())));
    finestra.SCRIVI_LOG_VIRTUALE(QStringLiteral(" "), "a\tb");
    finestra.SCRIVI_LOG_VIRTUALE(QStringLiteral("TAG"), "c");
    EXPECT_EQ(cartella.read(finestra.NomeFileLog()), QByteArray("  |a[9]b|\r\nTAG |c|\r\n"));
}

} // namespace
