/*
 * Gives the tests a loopback address, clients and a fixture that drive the window through real
 * sockets. Waiting goes through attendi, which keeps handling events, so the window and the
 * clients can share one thread. avvia must run before a Cliente is built from porta, which is 0
 * until then.
 */
#include "helper_simbal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>

namespace simbaltest {

QHostAddress indirizzoProva() { return QHostAddress(QStringLiteral("127.0.0.2")); }

bool attendi(const std::function<bool()>& condizione)
{
    QDeadlineTimer limite(30000);
    while (!condizione()) {
        if (limite.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

quint16 portaLibera()
{
    // Port 0 lets the system choose; the server closes on return, leaving the number free to use.
    QTcpServer s;
    if (!s.listen(indirizzoProva(), 0))
        return 0;
    return s.serverPort();
}

Cliente::Cliente(quint16 porta) { socket.connectToHost(indirizzoProva(), porta); }

bool Cliente::connesso()
{
    // A refusal also ends the wait, so the state afterwards decides the result.
    attendi([this] {
        return socket.state() == QAbstractSocket::ConnectedState
            || socket.state() == QAbstractSocket::UnconnectedState;
    });
    return socket.state() == QAbstractSocket::ConnectedState;
}

bool Cliente::chiuso()
{
    return attendi([this] { return socket.state() == QAbstractSocket::UnconnectedState; });
}

void Cliente::invia(const QByteArray& dati)
{
    socket.write(dati);
    socket.flush();
}

bool Cliente::risposte(int n)
{
    // Cumulative: n = 2 expects 8 bytes in ricevuto, and a surplus answer fails too.
    const QByteArray attese = QByteArrayLiteral("OK\r\n").repeated(n);
    attendi([&] {
        ricevuto += socket.readAll();
        return ricevuto.size() >= attese.size()
            || socket.state() == QAbstractSocket::UnconnectedState;
    });
    ricevuto += socket.readAll();
    return ricevuto == attese;
}

} // namespace simbaltest

#include <QTest>

namespace simbaltest {

FinestraTest::FinestraTest()
{
    finestra.setOrologio([this] { return ora; });
    finestra.show();
}

void FinestraTest::avvia()
{
    porta = portaLibera();
    ASSERT_NE(porta, 0);
    finestra.IP->setText(indirizzoProva().toString());
    finestra.PORTA->setText(QString::number(porta));
    clicca(finestra.CmdGO);
    ASSERT_EQ(finestra.AVVISO->text(), QStringLiteral("IN ASCOLTO"));
}

void FinestraTest::clicca(QWidget* pulsante) { QTest::mouseClick(pulsante, Qt::LeftButton); }

QStringList FinestraTest::righe(const QString& nomeFile) const
{
    const QByteArray testo = cartella.read(nomeFile);
    if (testo.isEmpty())
        return {};
    EXPECT_TRUE(testo.endsWith("\r\n"));
    QStringList r = QString::fromLatin1(testo).split(QStringLiteral("\r\n"));
    // The text ends with CR LF, so split leaves an empty last element.
    r.removeLast();
    return r;
}

} // namespace simbaltest
