// TCP side of the scale link: the socket holder, its two handlers and the
// connect / send / close procedures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>

#include "ask.h"
#include "attesa.h"
#include "link.h"
#include "log.h"
#include "paths.h"
#include "protocollo.h"
#include "state.h"

namespace qz {

namespace {

constexpr int ATTESA_MS = 5000;
// No answer comes near this; a peer that keeps sending must not fill the
// memory or the trace log.
constexpr qsizetype RISPOSTA_MAX = 64 * 1024;

ScaleLink* installato = nullptr;
QPointer<ScaleLink> riserva;

// Runs the event loop until fatto() holds or `ms` have passed since `avvio`;
// every change the link reports is a chance to re-check.
bool attendi(ScaleLink& link, const QElapsedTimer& avvio, int ms, const std::function<bool()>& fatto)
{
    if (fatto())
        return true;
    const qint64 resto = ms - avvio.elapsed();
    if (resto <= 0)
        return false;
    QEventLoop loop;
    QTimer limite;
    limite.setSingleShot(true);
    limite.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limite, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&link, &ScaleLink::cambiato, &loop, [&] {
        if (fatto())
            loop.quit();
    });
    limite.start(static_cast<int>(resto));
    loop.exec();
    return fatto();
}

} // namespace

std::pair<int, QString> descriviErrore(QAbstractSocket::SocketError e, const QString& testoQt)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return {10061, QStringLiteral("Connessione rifiutata dalla bilancia")};
    case QAbstractSocket::RemoteHostClosedError:
        return {10053, QStringLiteral("Connessione chiusa dalla bilancia")};
    case QAbstractSocket::HostNotFoundError:
        return {11001, QStringLiteral("Indirizzo non trovato")};
    case QAbstractSocket::SocketTimeoutError:
        return {10060, QStringLiteral("Tempo di attesa scaduto")};
    case QAbstractSocket::NetworkError:
        return {10050, QStringLiteral("Errore di rete")};
    case QAbstractSocket::SocketAccessError:
        return {10013, QStringLiteral("Accesso negato")};
    case QAbstractSocket::SocketResourceError:
        return {10055, QStringLiteral("Risorse di rete esaurite")};
    default:
        return {10000 + std::max(0, static_cast<int>(e)), testoQt};
    }
}

const QString NOME_LOGO_REMOTO = QStringLiteral("Logo0001.bmp");

ScaleLink::ScaleLink(QObject* parent) : QObject(parent), ftp_(std::make_unique<FtpClient>())
{
    connect(&socket_, &QTcpSocket::readyRead, this, &ScaleLink::onDatiArrivati);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, &ScaleLink::onErrore);
    connect(&socket_, &QAbstractSocket::stateChanged, this, &ScaleLink::cambiato);
    connect(&socket_, &QAbstractSocket::connected, this, [this] {
        // Each message leaves in one segment, at once.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
}

ScaleLink::~ScaleLink()
{
    if (installato == this)
        installato = nullptr;
    socket_.abort();
}

void ScaleLink::install(ScaleLink* link) { installato = link; }

ScaleLink& ScaleLink::corrente()
{
    if (installato)
        return *installato;
    if (!riserva)
        riserva = new ScaleLink(QCoreApplication::instance());
    return *riserva;
}

void ScaleLink::onDatiArrivati()
{
    const QByteArray dati = socket_.readAll();
    const qsizetype spazio = RISPOSTA_MAX - Connessione.Risposta.size();
    if (!scartando_ && !dati.isEmpty() && spazio > 0)
        Connessione.Risposta.append(dati.left(spazio));
    emit cambiato();
}

void ScaleLink::onErrore(QAbstractSocket::SocketError errore)
{
    const auto [numero, testo] = descriviErrore(errore, socket_.errorString());
    Connessione.NumErrore = numero;
    Connessione.DescErrore = testo;
    emit cambiato();
}

void ScaleLink::scarta()
{
    // Late bytes of an earlier answer must never pass for the next one.
    scartando_ = true;
    socket_.readAll();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    socket_.readAll();
    scartando_ = false;
}

LinkJob::LinkJob()
{
    ScaleLink& l = ScaleLink::corrente();
    if (!l.occupato_) {
        l.occupato_ = true;
        ok_ = true;
    }
}

LinkJob::~LinkJob()
{
    if (ok_)
        ScaleLink::corrente().occupato_ = false;
}

QString testoLinkOccupato() { return QStringLiteral("Collegamento occupato da un'altra operazione!"); }

void avvisaLinkOccupato() { MsgBox(testoLinkOccupato(), vbOKOnly, QStringLiteral("AVVISO"), 1); }

bool LINK_LIBERO()
{
    if (!ScaleLink::corrente().occupato())
        return true;
    avvisaLinkOccupato();
    return false;
}

bool IP_OFFLINE(const QString& ip) { return ip == QLatin1String("127.0.0.1"); }

bool CONTROLLA_IP(const QString& testo)
{
    int punti = 0;
    for (const QChar c : testo) {
        if (c == u'.')
            ++punti;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return punti >= 3;
}

bool IPV4_VALIDO(const QString& testo, QString* normale)
{
    const QStringList parti = testo.split(u'.');
    if (parti.size() != 4)
        return false;
    QStringList uscita;
    for (const QString& p : parti) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (const QChar c : p)
            if (c < u'0' || c > u'9')
                return false;
        const int v = p.toInt();
        if (v > 255)
            return false;
        uscita << QString::number(v);
    }
    if (normale)
        *normale = uscita.join(u'.');
    return true;
}

void APRE_CONNESSIONE()
{
    ConnessioneT& c = Connessione;
    if (IP_OFFLINE(c.IP)) {
        c.NumErrore = 0;
        c.DescErrore.clear();
        return;
    }
    ScaleLink& link = ScaleLink::corrente();
    QTcpSocket& s = link.socket();
    s.abort();

    QString host;
    bool portaOk = false;
    const int porta = c.Porta.trimmed().toInt(&portaOk);
    portaOk = portaOk && porta > 0 && porta <= 65535;
    if (!IPV4_VALIDO(c.IP.trimmed(), &host) || !portaOk) {
        // Nothing is attempted on an address or port that cannot be one.
        c.NumErrore = -1;
        c.DescErrore = portaOk ? QStringLiteral("Indirizzo IP non valido!")
                               : QStringLiteral("Numero porta non valido!");
        SCRIVI_LOG_TX(QStringLiteral("  "), c.DescErrore);
        return;
    }

    QElapsedTimer avvio;
    avvio.start();
    s.connectToHost(QHostAddress(host), static_cast<quint16>(porta));
    const QString riga = QStringLiteral("Connessione in corso su IP=") + c.IP +
                         QStringLiteral(" Port=") + c.Porta;
    SCRIVI_LOG_TX(QStringLiteral("  "), riga);
    SCRIVI_LOG_OPERAZIONI(riga);

    // An error event does not end the wait: only the connected state does.
    const bool connesso = attendi(link, avvio, ATTESA_MS,
                                  [&] { return s.state() == QAbstractSocket::ConnectedState; });
    if (connesso) {
        c.NumErrore = 0;
        c.DescErrore.clear();
        SCRIVI_LOG_TX(QStringLiteral("  "), QStringLiteral("Connesso!"));
    } else {
        c.NumErrore = -1;
        c.DescErrore = QStringLiteral("Non Connesso!");
        SCRIVI_LOG_TX(QStringLiteral("  "), QStringLiteral("Non Connesso!"));
    }
}

void INVIA_MESSAGGIO()
{
    ConnessioneT& c = Connessione;
    if (IP_OFFLINE(c.IP)) {
        c.DescErrore.clear();
        c.NumErrore = 0;
        c.Risposta = ESITO_OK;
        return;
    }
    ScaleLink& link = ScaleLink::corrente();
    QTcpSocket& s = link.socket();
    if (s.state() != QAbstractSocket::ConnectedState)
        return;
    link.scarta();
    if (s.state() != QAbstractSocket::ConnectedState)
        return;

    c.DescErrore.clear();
    c.NumErrore = 0;
    const qsizetype inizio = c.Risposta.size();
    QElapsedTimer avvio;
    avvio.start();
    s.write(c.Testo);
    s.flush();
    SCRIVI_LOG_TX_BYTES(QStringLiteral("TX"), c.Testo);

    // The answer is complete at CR LF; an error or 5 seconds end the wait too.
    attendi(link, avvio, ATTESA_MS, [&] {
        return c.NumErrore > 0 || c.Risposta.indexOf("\r\n", inizio) >= 0;
    });
    if (c.NumErrore > 0)
        SCRIVI_LOG_TX(QStringLiteral("  "), c.DescErrore);
    else if (c.Risposta.size() > inizio)
        SCRIVI_LOG_TX_BYTES(QStringLiteral("RX"), c.Risposta);
}

void CHIUDE_CONNESSIONE()
{
    if (IP_OFFLINE(Connessione.IP))
        return;
    QTcpSocket& s = ScaleLink::corrente().socket();
    if (s.state() != QAbstractSocket::ConnectedState)
        return;
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState)
        s.abort();
}

bool CONNESSIONE_ATTIVA()
{
    if (IP_OFFLINE(Connessione.IP))
        return true;
    return ScaleLink::corrente().socket().state() == QAbstractSocket::ConnectedState;
}

QString FILE_LOGO_BILANCIA(int16_t idBilancia)
{
    return inProgramFolder(QStringLiteral("%1TXBIL.BMP").arg(idBilancia, 5, 10, QLatin1Char('0')));
}

bool INVIA_LOGO_BILANCIA(int16_t idBilancia, const std::function<void(const QString&)>& avviso)
{
    ConnessioneT& c = Connessione;
    c.Testo = protocollo::comandoBreve(COMANDO_P);
    c.Risposta.clear();
    INVIA_MESSAGGIO();
    CHIUDE_CONNESSIONE();
    APRE_FTP(c.IP);
    if (avviso)
        avviso(QStringLiteral("Invio in corso..."));
    attendi(500);
    const bool inviato = INVIA_FILE_FTP(FILE_LOGO_BILANCIA(idBilancia), NOME_LOGO_REMOTO);
    attendi(500);
    CHIUDE_FTP();
    APRE_CONNESSIONE();
    c.Testo = protocollo::comandoBreve(COMANDO_R);
    c.Risposta.clear();
    INVIA_MESSAGGIO();
    return inviato;
}

} // namespace qz
