// TCP side of the scale link: the socket holder, its two handlers and the
// connect / send / close procedures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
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

// Upper limit for a connect and for an answer. Both are measured on a clock started by the caller,
// so several waits for one request share a single budget.
constexpr int ATTESA_MS = 5000;
// No answer comes near this; a peer that keeps sending must not fill the
// memory or the trace log.
constexpr qsizetype RISPOSTA_MAX = 64 * 1024;

// Not owned: whoever installs a link keeps it alive, and the link's destructor clears this
// pointer. The fallback below is held by a QPointer, which turns null by itself when its parent
// deletes it.
ScaleLink* installato = nullptr;
QPointer<ScaleLink> riserva;

// Runs the event loop until fatto() holds or `ms` have passed since `avvio`;
// every change the link reports is a chance to re-check.
bool attendi(ScaleLink& link, const QElapsedTimer& avvio, int ms, const std::function<bool()>& fatto)
{
    // Tested before the clock, so a condition that already holds succeeds without running any
    // events, even when the time is used up.
    if (fatto())
        return true;
    // Time is counted from avvio, not from this call: with a limit of 5000 and 3200 ms already
    // gone, this wait lasts at most 1800 ms.
    const qint64 resto = ms - avvio.elapsed();
    if (resto <= 0)
        return false;
    QEventLoop loop;
    QTimer limite;
    limite.setSingleShot(true);
    limite.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limite, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The lambda refers to locals of this call. With loop as the context object, the connection
    // ends when loop is destroyed, so a later signal cannot reach them.
    QObject::connect(&link, &ScaleLink::cambiato, &loop, [&] {
        if (fatto())
            loop.quit();
    });
    limite.start(static_cast<int>(resto));
    loop.exec();
    // The loop may have been ended by the timer or by a change, so the condition itself decides
    // the result.
    return fatto();
}

} // namespace

// Gives socket errors a positive number and a text for the operator. The sign matters: the waits
// for an answer end on NumErrore > 0, while APRE_CONNESSIONE uses -1 for its own failures.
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
        // Qt's unknown error is -1; the clamp turns it into 10000, so unlisted errors too stay
        // positive.
        return {10000 + std::max(0, static_cast<int>(e)), testoQt};
    }
}

const QString NOME_LOGO_REMOTO = QStringLiteral("Logo0001.bmp");

ScaleLink::ScaleLink(QObject* parent) : QObject(parent), ftp_(std::make_unique<FtpClient>())
{
    connect(&socket_, &QTcpSocket::readyRead, this, &ScaleLink::onDatiArrivati);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, &ScaleLink::onErrore);
    // State changes are passed on directly as cambiato, which lets attendi() notice a connect or a
    // disconnect. Data and errors reach it through their handlers, which store their result before
    // they emit.
    connect(&socket_, &QAbstractSocket::stateChanged, this, &ScaleLink::cambiato);
    connect(&socket_, &QAbstractSocket::connected, this, [this] {
        // Each message leaves in one segment, at once.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
}

ScaleLink::~ScaleLink()
{
    // Another link may have been installed since; only the installed one may clear the pointer.
    if (installato == this)
        installato = nullptr;
    // Closing here, while the other members still exist, means that signals raised by the abort
    // still find a usable object.
    socket_.abort();
}

void ScaleLink::install(ScaleLink* link) { installato = link; }

// Returns the installed link or, without one, a fallback made on first use. The application object
// owns the fallback, and a new one is made if it has been deleted.
ScaleLink& ScaleLink::corrente()
{
    if (installato)
        return *installato;
    if (!riserva)
        riserva = new ScaleLink(QCoreApplication::instance());
    return *riserva;
}

// Sends arriving bytes to one of two places: to scartati_ during a discard, or when lettore_ is
// set but attesa_ is not, and otherwise to Connessione.Risposta. The signal comes last, so a
// waiter re-checks with the new bytes in place.
void ScaleLink::onDatiArrivati()
{
    // The socket is emptied even when the bytes will not be kept, so they do not pile up in its
    // own buffer.
    const QByteArray dati = socket_.readAll();
    if (scartando_ || (lettore_ && !attesa_)) {
        if (scartati_.size() < RISPOSTA_MAX)
            scartati_ += dati;
        emit cambiato();
        return;
    }
    // Only what still fits is kept: with 65000 bytes held and 1000 arriving, the first 536 are
    // appended and the rest is dropped.
    const qsizetype spazio = RISPOSTA_MAX - Connessione.Risposta.size();
    if (!dati.isEmpty() && spazio > 0)
        Connessione.Risposta.append(dati.left(spazio));
    emit cambiato();
}

// Fills in NumErrore and DescErrore before the signal, because the waiting conditions read
// NumErrore while cambiato is being delivered.
void ScaleLink::onErrore(QAbstractSocket::SocketError errore)
{
    const auto [numero, testo] = descriviErrore(errore, socket_.errorString());
    Connessione.NumErrore = numero;
    Connessione.DescErrore = testo;
    emit cambiato();
}

void ScaleLink::scarta()
{
    // Late bytes of an earlier answer must never pass for the next one; what
    // is thrown away is logged, since it may hold a record the scale zeroed.
    scartando_ = true;
    // Takes what the socket has already buffered; the second read below picks up what the event
    // pass brought in.
    scartati_ += socket_.readAll();
    // Lets pending network events run. With scartando_ set, onDatiArrivati adds their bytes to the
    // discarded ones, and leaving out user input keeps a click from starting another operation in
    // the middle.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    scartati_ += socket_.readAll();
    scartando_ = false;
    if (!scartati_.isEmpty()) {
        // The total counts all the bytes collected, while the log entry is cut to RISPOSTA_MAX.
        totaleScartati_ += scartati_.size();
        REGISTRA_SCARTATI(scartati_.left(RISPOSTA_MAX));
        scartati_.clear();
    }
}

// Claims the link for the lifetime of this object. If the link is already busy nothing is changed
// and ok_ is not set here, so the holder must test the claim before using the link.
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
    // Only the object that took the flag gives it back; a refused claim going out of scope must
    // not free the link under the running operation. The current link has to be the same as at
    // construction.
    if (ok_)
        ScaleLink::corrente().occupato_ = false;
}

QString testoLinkOccupato() { return QStringLiteral("Collegamento occupato da un'altra operazione!"); }

void avvisaLinkOccupato() { MsgBox(testoLinkOccupato(), vbOKOnly, QStringLiteral("AVVISO"), 1); }

// Tests and warns but reserves nothing; holding the link takes a LinkJob.
bool LINK_LIBERO()
{
    if (!ScaleLink::corrente().occupato())
        return true;
    avvisaLinkOccupato();
    return false;
}

// This exact text selects offline work, in which the procedures below skip the socket and report
// success. The comparison does not trim, so the address with a space around it is treated as a
// real one.
bool IP_OFFLINE(const QString& ip) { return ip == QLatin1String("127.0.0.1"); }

// A loose check: digits and dots only, with at least three dots, so "1.2.3." passes and an empty
// text does not. IPV4_VALIDO is the strict test used before connecting.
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
        // split() keeps empty parts, so "1.2.3." does reach this point with four parts and is
        // refused for its empty last one.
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

// Opens the connection and leaves the outcome in Connessione: NumErrore 0 with an empty text on
// success, -1 with a message on failure. Callers that need to know must look there or call
// CONNESSIONE_ATTIVA.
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
    // Drops any earlier connection at once, so the connect starts from an idle socket. It comes
    // before the checks, hence a bad address or port also leaves the link closed.
    s.abort();

    QString host;
    bool portaOk = false;
    const int porta = c.Porta.trimmed().toInt(&portaOk);
    // The range is checked on the int, before the cast to 16 bits, which would turn 70000 into
    // 4464.
    portaOk = portaOk && porta > 0 && porta <= 65535;
    if (!IPV4_VALIDO(c.IP.trimmed(), &host) || !portaOk) {
        // Nothing is attempted on an address or port that cannot be one.
        c.NumErrore = -1;
        // When both address and port are wrong, the port is the one reported.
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
        // An error event during the attempt may have left a number and a text behind; a connection
        // that succeeded after all must not carry them.
        c.NumErrore = 0;
        c.DescErrore.clear();
        SCRIVI_LOG_TX(QStringLiteral("  "), QStringLiteral("Connesso!"));
    } else {
        c.NumErrore = -1;
        c.DescErrore = QStringLiteral("Non Connesso!");
        SCRIVI_LOG_TX(QStringLiteral("  "), QStringLiteral("Non Connesso!"));
    }
}

// Sends Connessione.Testo over a connected socket, late bytes thrown away
// first; false when the socket is (or goes) not connected.
bool inviaTestoScala(ScaleLink& link, QElapsedTimer& avvio)
{
    ConnessioneT& c = Connessione;
    QTcpSocket& s = link.socket();
    if (s.state() != QAbstractSocket::ConnectedState)
        return false;
    // Discarding runs the event loop, so the connection can drop meanwhile; that is why the state
    // is tested again right after.
    link.scarta();
    if (s.state() != QAbstractSocket::ConnectedState)
        return false;
    // Cleared only after the discard, so an error reported during it does not end the wait for the
    // new answer.
    c.DescErrore.clear();
    c.NumErrore = 0;
    // The clock starts at the write, so time spent discarding is not taken from the time allowed
    // for the answer.
    avvio.start();
    s.write(c.Testo);
    // Hands the bytes to the system now instead of at the next pass of the event loop.
    s.flush();
    SCRIVI_LOG_TX_BYTES(QStringLiteral("TX"), c.Testo);
    return true;
}

// Sends Connessione.Testo and collects the answer in Connessione.Risposta. Earlier content is not
// cleared, and an unconnected socket makes it return without a log line.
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
    // With lettore_ off, onDatiArrivati stores bytes in Risposta whatever attesa_ says, which is
    // what this simpler wait relies on.
    link.lettore_ = false;
    // Marks where the new answer begins: with 20 bytes already held, a CR LF among them does not
    // count and the search starts at offset 20.
    const qsizetype inizio = c.Risposta.size();
    QElapsedTimer avvio;
    if (!inviaTestoScala(link, avvio))
        return;

    // The answer is complete at CR LF; an error or 5 seconds end the wait too.
    attendi(link, avvio, ATTESA_MS, [&] {
        return c.NumErrore > 0 || c.Risposta.indexOf("\r\n", inizio) >= 0;
    });
    if (c.NumErrore > 0)
        SCRIVI_LOG_TX(QStringLiteral("  "), c.DescErrore);
    else if (c.Risposta.size() > inizio)
        SCRIVI_LOG_TX_BYTES(QStringLiteral("RX"), c.Risposta);
}

// Sends one request, waits for a complete line and lets forma judge it; an empty forma accepts any
// line. Lines for another key are skipped within the same time limit. After silence, a cut answer
// or a foreign one the connection is reopened before returning.
RispostaScala CHIEDI_RISPOSTA(const QByteArray& richiesta, const ControlloForma& forma)
{
    ConnessioneT& c = Connessione;
    RispostaScala r;
    auto valuta = [&](const QByteArray& riga) { return forma ? forma(riga) : FormaRiga::Buona; };
    c.Testo = richiesta;
    c.Risposta.clear();
    if (IP_OFFLINE(c.IP)) {
        INVIA_MESSAGGIO();
        r.grezza = c.Risposta;
        r.riga = c.Risposta.left(c.Risposta.indexOf("\r\n"));
        // The offline answer goes through the same check, so a strict forma can still reject it.
        r.esito = valuta(r.riga) == FormaRiga::Buona ? EsitoRisposta::Buona : EsitoRisposta::Estranea;
        return r;
    }
    ScaleLink& link = ScaleLink::corrente();
    QTcpSocket& s = link.socket();
    QElapsedTimer avvio;
    if (!inviaTestoScala(link, avvio)) {
        r.esito = EsitoRisposta::Persa;
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Connessione persa: richiesta non inviata"));
        return r;
    }

    link.attesaLettore(true);
    bool esito = false;
    bool altraChiave = false;
    qsizetype letti = 0; // bytes of lines for another key, already passed over
    for (;;) {
        // avvio is not restarted for skipped lines: one that arrives after 4000 ms leaves 1000 ms
        // for the right one.
        attendi(link, avvio, ATTESA_MS,
                [&] { return c.NumErrore > 0 || c.Risposta.indexOf("\r\n", letti) >= 0; });
        // Looked up again instead of relying on the wait's result, so a complete line that came
        // together with an error is still used.
        const qsizetype fine = c.Risposta.indexOf("\r\n", letti);
        if (fine < 0)
            break;
        const QByteArray riga = c.Risposta.mid(letti, fine - letti);
        const FormaRiga f = valuta(riga);
        if (f == FormaRiga::AltraChiave) {
            // The scale may still send the record asked for.
            altraChiave = true;
            SCRIVI_LOG_TX_BYTES(QStringLiteral("RX"), c.Risposta.mid(letti, fine + 2 - letti));
            SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Risposta per un altro codice, non usata"));
            // Moves past the line and its CR LF: a line of 62 characters starting at 0 makes the
            // next search start at 64.
            letti = fine + 2;
            continue;
        }
        esito = true;
        r.riga = riga;
        r.esito = f == FormaRiga::Buona ? EsitoRisposta::Buona : EsitoRisposta::Estranea;
        SCRIVI_LOG_TX_BYTES(QStringLiteral("RX"), c.Risposta.mid(letti, fine + 2 - letti));
        // Bytes behind the line do not spoil the answer; they are flagged in coda and logged, but
        // not used.
        const QByteArray resto = c.Risposta.mid(fine + 2);
        if (!resto.isEmpty()) {
            r.coda = true;
            REGISTRA_CODA(resto);
        }
        break;
    }
    link.attesaLettore(false);
    r.grezza = c.Risposta;
    // On failure this is the unfinished piece after the last skipped line, since the skipped lines
    // are already in the log.
    const QByteArray nonLetti = c.Risposta.mid(letti);
    if (!esito) {
        // The lost connection is tested first, so an answer cut by a disconnect counts as Persa,
        // not as Tagliata. If only lines for other keys came, the scale did answer, hence Estranea
        // instead of Nessuna.
        if (s.state() != QAbstractSocket::ConnectedState) {
            r.esito = EsitoRisposta::Persa;
        } else if (altraChiave && nonLetti.isEmpty()) {
            r.esito = EsitoRisposta::Estranea;
        } else {
            r.esito = nonLetti.isEmpty() ? EsitoRisposta::Nessuna : EsitoRisposta::Tagliata;
        }
        if (!nonLetti.isEmpty())
            SCRIVI_LOG_TX_BYTES(QStringLiteral("RX"), nonLetti);
    }
    if (c.NumErrore > 0)
        SCRIVI_LOG_TX(QStringLiteral("  "), c.DescErrore);
    switch (r.esito) {
    case EsitoRisposta::Buona: return r;
    case EsitoRisposta::Persa:
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Connessione persa")
                                                    + (c.DescErrore.isEmpty() ? QString() : QStringLiteral(": ") + c.DescErrore));
        return r;
    case EsitoRisposta::Nessuna:
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Nessuna risposta nel tempo di attesa"));
        break;
    case EsitoRisposta::Tagliata:
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Risposta non completa nel tempo di attesa"));
        break;
    case EsitoRisposta::Estranea:
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Risposta non valida per la richiesta"));
        break;
    }
    // Whatever the scale still sends for this request must not pass for the
    // next one's answer.
    if (s.state() == QAbstractSocket::ConnectedState) {
        SCRIVI_LOG_TX(QStringLiteral("  "), QStringLiteral("Connessione riaperta"));
        // Reopening changes Connessione but not r, which keeps the verdict on this request. If it
        // fails, the next request finds no connected socket and ends as Persa.
        CHIUDE_CONNESSIONE();
        APRE_CONNESSIONE();
    }
    return r;
}

// Records the outcome of one request and tells the caller whether to go on. On false, persa or
// muta gives the reason.
bool ContoCorsa::annota(const RispostaScala& r, int codice)
{
    ++inviate;
    auto aggiungi = [codice](QList<int>& l) {
        // Two requests in a row for the same code, as INVIA_LOGO_BILANCIA makes, list it once.
        // Only the last entry is compared.
        if (l.isEmpty() || l.last() != codice)
            l << codice;
    };
    switch (r.esito) {
    case EsitoRisposta::Buona:
        ++risposte;
        silenzi = 0;
        return true;
    case EsitoRisposta::Estranea:
        ++risposte;
        // A refused answer still proves that the scale is talking, so it resets the count of
        // silences too.
        silenzi = 0;
        aggiungi(rifiutate);
        return true;
    case EsitoRisposta::Persa:
        aggiungi(senzaRisposta);
        persa = true;
        return false;
    case EsitoRisposta::Nessuna:
    case EsitoRisposta::Tagliata:
        break;
    }
    aggiungi(senzaRisposta);
    ++silenzi;
    // Waiting 5 seconds for each of thousands of requests helps no one.
    if (risposte == 0 || silenzi >= SILENZI_MASSIMI) {
        // A scale that has not answered at all is given up at the first silence; one that has
        // answered is given up after SILENZI_MASSIMI silences in a row.
        muta = true;
        return false;
    }
    return true;
}

qint64 BYTE_SCARTATI() { return ScaleLink::corrente().totaleScartati_; }

// Listens for ms milliseconds and discards what arrives, for bytes that may trail an exchange.
// Does nothing offline or without a connection.
void RACCOGLI_RESIDUI(int ms)
{
    if (IP_OFFLINE(Connessione.IP))
        return;
    ScaleLink& link = ScaleLink::corrente();
    if (link.socket().state() != QAbstractSocket::ConnectedState)
        return;
    QElapsedTimer avvio;
    avvio.start();
    link.scartando_ = true;
    // The condition does not become true, so the full time is waited even if bytes arrive early.
    // The final scarta() then logs and empties what was gathered.
    attendi(link, avvio, ms, [] { return false; });
    link.scartando_ = false;
    link.scarta();
}

void REGISTRA_SCARTATI(const QByteArray& byte)
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Byte arrivati fuori tempo, scartati:"));
    SCRIVI_LOG_TX_BYTES(QStringLiteral("ERRORE"), byte);
}

void REGISTRA_CODA(const QByteArray& byte)
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Byte dopo la fine della risposta, non usati:"));
    SCRIVI_LOG_TX_BYTES(QStringLiteral("ERRORE"), byte);
}

// Splits at the first CR LF: "AB\r\nCD" gives riga "AB" and resto "CD". Either pointer may be
// null, and neither target is touched when the line is incomplete.
bool RIGA_COMPLETA(const QByteArray& arrivati, QByteArray* riga, QByteArray* resto)
{
    const qsizetype fine = arrivati.indexOf("\r\n");
    if (fine < 0)
        return false;
    if (riga)
        *riga = arrivati.left(fine);
    if (resto)
        *resto = arrivati.mid(fine + 2);
    return true;
}

QString ELENCO_CODICI(const QList<int>& codici)
{
    QStringList t;
    for (int c : codici)
        t << QString::number(c);
    return t.join(QStringLiteral(", "));
}

// The figures for missing and refused answers are list sizes, so a code repeated back to back
// counts once there, while inviate counts each request.
QString ContoCorsa::riepilogo() const
{
    QString t = QStringLiteral("Richieste n. %1, risposte n. %2").arg(inviate).arg(risposte);
    if (!senzaRisposta.isEmpty())
        t += QStringLiteral(", senza risposta n. %1 (codici: %2)").arg(senzaRisposta.size()).arg(ELENCO_CODICI(senzaRisposta));
    if (!rifiutate.isEmpty())
        t += QStringLiteral(", rifiutate n. %1 (codici: %2)").arg(rifiutate.size()).arg(ELENCO_CODICI(rifiutate));
    return t;
}

void CHIUDE_CONNESSIONE()
{
    if (IP_OFFLINE(Connessione.IP))
        return;
    QTcpSocket& s = ScaleLink::corrente().socket();
    if (s.state() != QAbstractSocket::ConnectedState)
        return;
    s.disconnectFromHost();
    // With data still to be written the socket stays in a closing state; the abort ends it, so
    // callers find it unconnected on return.
    if (s.state() != QAbstractSocket::UnconnectedState)
        s.abort();
}

bool CONNESSIONE_ATTIVA()
{
    // Offline counts as connected, so callers carry on and receive the ready-made answers.
    if (IP_OFFLINE(Connessione.IP))
        return true;
    return ScaleLink::corrente().socket().state() == QAbstractSocket::ConnectedState;
}

// The number is padded to five digits: scale 7 uses 00007TXBIL.BMP in the program folder.
QString FILE_LOGO_BILANCIA(int16_t idBilancia)
{
    return inProgramFolder(QStringLiteral("%1TXBIL.BMP").arg(idBilancia, 5, 10, QLatin1Char('0')));
}

// Sends one command over TCP, uploads the picture by FTP, then reconnects and sends a second
// command. The result speaks for the upload only; the answers to the two commands are counted in
// conto.
bool INVIA_LOGO_BILANCIA(int16_t idBilancia, const std::function<void(const QString&)>& avviso, ContoCorsa* conto,
                         int codice)
{
    ConnessioneT& c = Connessione;
    // A scale without a stored picture has none to upload: nothing failed.
    if (!QFileInfo(FILE_LOGO_BILANCIA(idBilancia)).isFile()) {
        SCRIVI_LOG_TX(QStringLiteral("  "), QStringLiteral("Nessuna immagine memorizzata per la bilancia %1: "
                                                           "immagine non inviata").arg(idBilancia));
        return true;
    }
    ContoCorsa locale;
    ContoCorsa& conto_ = conto ? *conto : locale;
    // The verdict of annota is not used here: the upload and the second command follow whatever
    // the scale answered.
    conto_.annota(CHIEDI_RISPOSTA(protocollo::comandoBreve(COMANDO_P)), codice);
    CHIUDE_CONNESSIONE();
    APRE_FTP(c.IP);
    if (avviso)
        avviso(QStringLiteral("Invio in corso..."));
    // A different function from the link wait above: this one takes only a duration.
    attendi(500);
    const bool inviato = INVIA_FILE_FTP(FILE_LOGO_BILANCIA(idBilancia), NOME_LOGO_REMOTO);
    attendi(500);
    CHIUDE_FTP();
    // Done even when the upload failed, because the second command needs the TCP link and
    // CHIUDE_CONNESSIONE has closed it.
    APRE_CONNESSIONE();
    conto_.annota(CHIEDI_RISPOSTA(protocollo::comandoBreve(COMANDO_R)), codice);
    return inviato;
}

} // namespace qz
