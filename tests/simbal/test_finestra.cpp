// The virtual scale's window: how it loads, its controls, starting and
// stopping the listener and the errors it reports in its status line.
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "helper_simbal.h"

using namespace simbaltest;

namespace {

class Finestra : public FinestraTest {};

TEST_F(Finestra, LoadsIdleWithItsControls)
{
    EXPECT_EQ(finestra.windowTitle(), QStringLiteral("BILANCIA VIRTUALE"));
    EXPECT_EQ(finestra.minimumSize(), finestra.maximumSize()) << "fixed border";
    EXPECT_FALSE(finestra.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(finestra.windowFlags() & Qt::WindowMaximizeButtonHint);

    // Each pair is the text shown and the text expected, read after construction alone, before a
    // button is pressed. The IP box is compared with indirizzoLocale() because that address
    // depends on the computer.
    const std::pair<QString, QString> didascalie[] = {
        {finestra.Label1->text(), "IP DELLA BILANCIA"},
        {finestra.Label2->text(), "PORTA DI COM."},
        {finestra.Label3->text(), "MESS. IN RICEZIONE"},
        {finestra.Label5->text(), "MESS. RICEVUTI ULTIMA TRASMISSIONE"},
        {finestra.CmdCL->text(), "CLEAR"},
        {finestra.CmdGO->text(), "AVVIA"},
        {finestra.CmdSTOP->text(), "FERMA"},
        {finestra.PORTA->text(), "1001"},
        {finestra.RICEVUTI->text(), "0"},
        {finestra.AVVISO->text(), "Pronto"},
        {finestra.STORICO->toPlainText(), ""},
        {finestra.IP->text(), simbal::indirizzoLocale()},
    };
    for (const auto& [visto, atteso] : didascalie)
        EXPECT_EQ(visto, atteso);

    EXPECT_FALSE(QHostAddress(finestra.IP->text()).isNull());
    EXPECT_TRUE(finestra.STORICO->isReadOnly());
    EXPECT_EQ(finestra.RICEVUTI->palette().color(QPalette::Window), QColor(128, 0, 0));
    EXPECT_EQ(finestra.RICEVUTI->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(finestra.STORICO->palette().color(QPalette::Base), QColor(0, 0, 64));
    EXPECT_EQ(finestra.STORICO->palette().color(QPalette::Text), QColor(Qt::white));
    // RICEVUTI: 525,2325 2115x465 twips.
    EXPECT_EQ(finestra.RICEVUTI->geometry(), QRect(35, 155, 141, 31));

    EXPECT_FALSE(finestra.inAscolto());
    EXPECT_EQ(finestra.ContaMessaggi(), 0);
    EXPECT_EQ(finestra.ContaConnessioni(), 0);
    EXPECT_EQ(finestra.NomeFileLog(), QStringLiteral("BILANCIA_VIRTUALE_16122025174502.TXT"));
}

// The name is built from the clock as day, month, year, hour, minute and second, padded with
// zeros: 5 January 2026 at 03:04:09 gives 05012026030409.
TEST_F(Finestra, LogNameCarriesTheMomentOfEachStart)
{
    const struct {
        QDateTime momento;
        const char* nome;
    } casi[] = {
        {QDateTime(QDate(2025, 12, 16), QTime(17, 45, 2)), "BILANCIA_VIRTUALE_16122025174502.TXT"},
        {QDateTime(QDate(2026, 1, 5), QTime(3, 4, 9)), "BILANCIA_VIRTUALE_05012026030409.TXT"},
        {QDateTime(QDate(2030, 7, 31), QTime(23, 59, 59)), "BILANCIA_VIRTUALE_31072030235959.TXT"},
    };
    for (const auto& c : casi) {
        // The clock moves before the start, because the start is what takes the new name.
        ora = c.momento;
        avvia();
        EXPECT_EQ(finestra.NomeFileLog(), QString::fromLatin1(c.nome));
        // Without the stop the next avvia would meet a listener already running, and its check for
        // IN ASCOLTO would fail.
        clicca(finestra.CmdSTOP);
    }
}

TEST_F(Finestra, PortIsTheLeadingNumberRoundedHalfToEven)
{
    // Leading blanks are skipped and reading ends at the first character that can't belong to the
    // number, so the comma in 1001,7 leaves 1001. Halves go to the even neighbour: 1000.5 gives
    // 1000, 1001.5 gives 1002. Text without a number and values outside the port range both come
    // out as 0, which makes 0 the one value for an unusable port.
    const struct {
        const char* testo;
        int porta;
    } casi[] = {
        {"1001", 1001},   {"  1001", 1001}, {"1001abc", 1001}, {"abc", 0},
        {"", 0},          {"1000.5", 1000}, {"1001.5", 1002},  {"1001,7", 1001},
        {"65535", 65535}, {"65536", 0},     {"-5", 0},         {"99999999999", 0},
    };
    for (const auto& c : casi) {
        finestra.PORTA->setText(QString::fromLatin1(c.testo));
        EXPECT_EQ(finestra.numeroPorta(), c.porta) << c.testo;
    }
}

TEST_F(Finestra, RefusedStartsSayWhyAndLeaveTheWindowUsable)
{
    const struct {
        const char* ip;
        const char* porta;  // nullptr: a free port
        const char* avviso;
    } casi[] = {
        {"127.0.0.2", "abc", "PORTA NON VALIDA (DA 1 A 65535)"},
        {"127.0.0.2", "0", "PORTA NON VALIDA (DA 1 A 65535)"},
        {"127.0.0.2", "70000", "PORTA NON VALIDA (DA 1 A 65535)"},
        {"127.0.0.2", "-1", "PORTA NON VALIDA (DA 1 A 65535)"},
        {"192.168.1.", nullptr, "INDIRIZZO IP NON VALIDO"},
        {"", nullptr, "INDIRIZZO IP NON VALIDO"},
        {"203.0.113.7", nullptr, "INDIRIZZO IP NON PRESENTE SU QUESTO COMPUTER"},
    };
    for (const auto& c : casi) {
        const QString nome = finestra.NomeFileLog();
        // One second more makes a log name taken by mistake differ from the one saved above.
        ora = ora.addSecs(1);
        finestra.IP->setText(QString::fromLatin1(c.ip));
        finestra.PORTA->setText(c.porta ? QString::fromLatin1(c.porta)
                                        : QString::number(portaLibera()));
        clicca(finestra.CmdGO);
        EXPECT_EQ(finestra.AVVISO->text(), QString::fromLatin1(c.avviso)) << c.ip << " " << c.porta;
        EXPECT_FALSE(finestra.inAscolto());
        EXPECT_EQ(finestra.NomeFileLog(), nome) << "no new log without a start";
    }
    // A normal start after seven refusals shows that none left the listener half set up.
    avvia();
    EXPECT_TRUE(finestra.inAscolto());
}

TEST_F(Finestra, BusyPortIsReportedAndFreedPortWorks)
{
    const quint16 libera = portaLibera();
    // Held by pointer so that the port can be freed halfway through the test while the window
    // stays as it is.
    auto occupante = std::make_unique<QTcpServer>();
    ASSERT_TRUE(occupante->listen(indirizzoProva(), libera));

    finestra.IP->setText(indirizzoProva().toString());
    finestra.PORTA->setText(QString::number(libera));
    clicca(finestra.CmdGO);
    EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("PORTA GIA' IN USO"));
    EXPECT_FALSE(finestra.inAscolto());

    occupante.reset();
    clicca(finestra.CmdGO);
    EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("IN ASCOLTO"));
    Cliente c(libera);
    EXPECT_TRUE(c.connesso());
}

TEST_F(Finestra, SecondStartWhileListeningIsReported)
{
    avvia();
    const QString nome = finestra.NomeFileLog();
    // A restart would take a name ten seconds later, so an equal name below proves the running log
    // was kept.
    ora = ora.addSecs(10);
    clicca(finestra.CmdGO);
    EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("GIA' IN ASCOLTO"));
    EXPECT_TRUE(finestra.inAscolto());
    EXPECT_EQ(finestra.NomeFileLog(), nome);
    Cliente c(porta);
    ASSERT_TRUE(c.connesso());
    c.invia("A");
    EXPECT_TRUE(c.risposte(1));
}

TEST_F(Finestra, ListensOnlyOnTheAddressInItsBox)
{
    avvia();
    // Same port, another loopback address: nobody listens there.
    QTcpSocket altrove;
    altrove.connectToHost(QHostAddress(QStringLiteral("127.0.0.3")), porta);
    EXPECT_TRUE(attendi([&] { return altrove.state() == QAbstractSocket::UnconnectedState; }));
    // The error must be a refusal; a listener bound to every address would have accepted this
    // connection.
    EXPECT_EQ(altrove.error(), QAbstractSocket::ConnectionRefusedError);
    Cliente c(porta);
    EXPECT_TRUE(c.connesso());
}

TEST_F(Finestra, StopResetsTheCountAndRefusesNewConnections)
{
    avvia();
    Cliente c(porta);
    ASSERT_TRUE(c.connesso());
    c.invia("X");
    ASSERT_TRUE(c.risposte(1));
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("1"));

    // Stopping closes the listener and leaves accepted sockets open. The window's count goes from
    // 1 to 0 and then to 1 with Y, while c counts its answers from its own start and so expects 2.
    clicca(finestra.CmdSTOP);
    EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("STOP"));
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("0"));
    EXPECT_FALSE(finestra.inAscolto());

    Cliente rifiutato(porta);
    EXPECT_FALSE(rifiutato.connesso());
    EXPECT_EQ(rifiutato.socket.error(), QAbstractSocket::ConnectionRefusedError);

    // The connection made before the stop is still answered and counted.
    c.invia("Y");
    EXPECT_TRUE(c.risposte(2));
    EXPECT_EQ(finestra.RICEVUTI->text(), QStringLiteral("1"));

    clicca(finestra.CmdGO);
    EXPECT_EQ(finestra.AVVISO->text(), QStringLiteral("IN ASCOLTO"));
    Cliente dopo(porta);
    EXPECT_TRUE(dopo.connesso());
}

TEST_F(Finestra, ClearEmptiesTheHistory)
{
    avvia();
    for (int i = 0; i < 2; ++i) {
        Cliente c(porta);
        ASSERT_TRUE(c.connesso());
        c.invia("Z");
        ASSERT_TRUE(c.risposte(1));
        c.socket.disconnectFromHost();
        // The window learns of the close through the event loop; the wait lets it write its
        // history line before the lines are counted.
        ASSERT_TRUE(attendi([&] { return finestra.connessioniAperte() == 0; }));
    }
    EXPECT_EQ(finestra.STORICO->toPlainText().count(QLatin1Char('\n')), 2);
    clicca(finestra.CmdCL);
    EXPECT_EQ(finestra.STORICO->toPlainText(), QString());
    EXPECT_TRUE(finestra.inAscolto());
}

} // namespace
