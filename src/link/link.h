#pragma once
// The link to one scale: one TCP client socket and one FTP client for the
// whole run, and the procedures every window uses on them together with the
// shared record Connessione (state.h).
//
// Calling order for TCP: CHIUDE_CONNESSIONE (optional), APRE_CONNESSIONE,
// test Connessione.NumErrore (0 = go on); for each message: set Testo, empty
// Risposta, INVIA_MESSAGGIO, read Risposta; finally CHIUDE_CONNESSIONE.
// For FTP: APRE_FTP, the commands, CHIUDE_FTP.
//
// The address "127.0.0.1" means offline for the TCP procedures: no socket is
// opened and every message is answered "OK" CR LF. FTP treats it like any
// other address.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QList>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace qz {

// The FTP client: one control connection per log-on, the current remote
// folder kept here, transfers through files. Each command runs on a worker
// thread while the caller's thread keeps its event loop turning.
// Why a libcurl command failed (its CURLcode), in the program's words.
QString motivoCurl(int codice);

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Prepares a log-on (any earlier connection is dropped). An empty host
    // means no valid address: every command then fails.
    void imposta(const QString& host, quint16 porta, const QString& utente,
                 const QString& parola);
    // Ends the connection and any command in progress.
    void chiudi();
    bool libero() const;
    QString cartella() const;
    // Why the last command failed, in the program's words.
    QString errore() const;

    // Each returns false on failure; a busy client refuses (see libero()).
    bool cambiaCartella(const QString& cartella);
    bool elenca(QByteArray& lista);
    bool ricevi(const QString& locale, const QString& remoto);
    bool invia(const QString& locale, const QString& remoto);
    bool cancella(const QString& remoto);

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

class ScaleLink : public QObject {
    Q_OBJECT
public:
    explicit ScaleLink(QObject* parent = nullptr);
    ~ScaleLink() override;

    // The main window installs its own link for the run; nullptr (or the
    // installed link's destruction) goes back to a process-wide fallback,
    // created at its first use, so tests and tools work without a window.
    static void install(ScaleLink* link);
    static ScaleLink& corrente();

    QTcpSocket& socket() { return socket_; }
    FtpClient& ftp() { return *ftp_; }

    // FTP control port of the scales (21); tests point it elsewhere.
    void setPortaFtp(quint16 porta) { portaFtp_ = porta; }
    quint16 portaFtp() const { return portaFtp_; }

    // One job uses the link at a time.
    bool occupato() const { return occupato_; }

    // The answer reader waits (true) or has finished its exchange (false):
    // from then on, bytes that arrive are no answer and are thrown away.
    void attesaLettore(bool inAttesa)
    {
        lettore_ = true;
        attesa_ = inAttesa;
    }

signals:
    // Something the waits look at changed: data, an error, the socket state.
    void cambiato();

private:
    friend class LinkJob;
    friend void INVIA_MESSAGGIO();
    friend bool inviaTestoScala(ScaleLink& link, QElapsedTimer& avvio);
    void onDatiArrivati();
    void onErrore(QAbstractSocket::SocketError errore);
    void scarta(); // drops whatever the socket holds unread

    QTcpSocket socket_;
    std::unique_ptr<FtpClient> ftp_;
    quint16 portaFtp_ = 21;
    bool scartando_ = false;
    QByteArray scartati_;
    qint64 totaleScartati_ = 0;
    // After an exchange of the answer reader, bytes that come while it is
    // not waiting belong to no request: they are kept apart and logged.
    bool lettore_ = false;
    bool attesa_ = false;

    friend qint64 BYTE_SCARTATI();
    friend void RACCOGLI_RESIDUI(int ms);
    bool occupato_ = false;
};

// Reserves the link for one job (a transmit run, a reception run, a totals
// refresh). ok() is false when another job holds it; the reservation ends
// with the object.
class LinkJob {
public:
    LinkJob();
    ~LinkJob();
    LinkJob(const LinkJob&) = delete;
    LinkJob& operator=(const LinkJob&) = delete;
    bool ok() const { return ok_; }
private:
    bool ok_ = false;
};

// The refusal every window gives while another job holds the link: its
// text, and the warning box that shows it.
QString testoLinkOccupato();
void avvisaLinkOccupato();

// False, after the refusal above, while another job holds the link: the
// address and request of that job must not change under it. True when the
// link is free.
bool LINK_LIBERO();

// A socket's error as the link writes it into Connessione.NumErrore and
// DescErrore: the familiar Winsock numbers with a text in the program's
// language for the common cases, else 10000 + Qt's number and Qt's text.
std::pair<int, QString> descriviErrore(QAbstractSocket::SocketError e, const QString& testoQt);

// The offline address.
bool IP_OFFLINE(const QString& ip);
// Digits and dots only, at least three dots.
bool CONTROLLA_IP(const QString& testo);
// Strict dotted-decimal IPv4 (four parts 0-255, decimal even with leading
// zeros); the normalised text in *normale when given.
bool IPV4_VALIDO(const QString& testo, QString* normale = nullptr);

void APRE_CONNESSIONE();
void INVIA_MESSAGGIO();
void CHIUDE_CONNESSIONE();

// ---- One answer to one request ---------------------------------------------

// What a request got back, as every run reads it.
enum class EsitoRisposta {
    Buona,     // a whole line (CR LF) of the form the request expects
    Nessuna,   // nothing within the wait
    Tagliata,  // bytes without their CR LF within the wait
    Estranea,  // a whole line of another form, or a record for another key
    Persa      // the connection was gone before an answer came
};

// How a whole line (without its CR LF) answers the request.
enum class FormaRiga { Buona, Estranea, AltraChiave };
using ControlloForma = std::function<FormaRiga(const QByteArray& riga)>;

struct RispostaScala {
    EsitoRisposta esito = EsitoRisposta::Nessuna;
    QByteArray riga;    // the answer without its CR LF (Buona only)
    QByteArray grezza;  // every byte that came for the request, as it came
    bool coda = false;  // bytes after the CR LF were thrown away
    bool buona() const { return esito == EsitoRisposta::Buona; }
    // The answer as the parsers take it: the line and its CR LF.
    QByteArray completa() const { return riga + "\r\n"; }
};

// Sends one request and waits (5 s) for its one answer. A record for another
// key is logged under "ERRORE" and the wait goes on for the right one; bytes
// after the CR LF are logged under "ERRORE" and never used. After anything
// but a good answer the connection is opened again, so that a late answer
// cannot pass for the next request's. Without `forma` every whole line is good.
RispostaScala CHIEDI_RISPOSTA(const QByteArray& richiesta, const ControlloForma& forma = {});

// The account of one run: requests sent, answered, unanswered and refused,
// with their codes; it decides when a silent scale stops the run.
struct ContoCorsa {
    int inviate = 0;
    int risposte = 0;
    int silenzi = 0;            // requests in a row without a whole answer
    bool muta = false;          // the scale fell silent: the run stopped
    bool persa = false;         // the connection was lost
    QList<int> senzaRisposta;   // codes without a whole answer
    QList<int> rifiutate;       // codes whose answer was not of its form
    // Notes the answer to the request of `codice`; false when the run must
    // stop (a silent first request or SILENZI_MASSIMI in a row, a lost link).
    bool annota(const RispostaScala& r, int codice);
    bool completo() const { return !muta && !persa && senzaRisposta.isEmpty() && rifiutate.isEmpty(); }
    // "Richieste n. 9, risposte n. 7, senza risposta n. 1 (codici: 5), ..."
    QString riepilogo() const;
};

// Bytes thrown away so far because no request was waiting for them; a
// change across an exchange of several requests says an answer came out of
// its place.
qint64 BYTE_SCARTATI();
// Waits `ms` for bytes nobody asked for, and throws them away (logged).
void RACCOGLI_RESIDUI(int ms);

// Cuts the first whole line (ended by CR LF) off what arrived: true with
// the line, without its CR LF, in *riga and the bytes after it in *resto.
bool RIGA_COMPLETA(const QByteArray& arrivati, QByteArray* riga, QByteArray* resto = nullptr);

// Trace log lines under "ERRORE" for bytes no request was waiting for, and
// for bytes after an answer's CR LF; neither is ever used.
void REGISTRA_SCARTATI(const QByteArray& byte);
void REGISTRA_CODA(const QByteArray& byte);

// Codes as the end words list them: "3, 5, 9".
QString ELENCO_CODICI(const QList<int>& codici);
// True when offline or the socket is connected: a run that ends with this
// true sent its queue over a live connection.
bool CONNESSIONE_ATTIVA();

// FTP, user "admin", password from the settings key PASSWORD_FTP.
void APRE_FTP(const QString& indirizzo);
void CHIUDE_FTP();
void CAMBIA_CARTELLA_FTP(const QString& cartella);
void ELENCA_FILE_FTP();
bool VERIFICA_FTP_LIBERO();
// False when the file did not arrive whole (the local file is then left as
// it was; the FTP client's errore() says why).
bool RICEVI_FILE_FTP(const QString& locale, const QString& remoto);
// False when the file did not go up (the reason logged under "ERRORE").
bool INVIA_FILE_FTP(const QString& locale, const QString& remoto);
void CANCELLA_FILE_FTP(const QString& remoto);

// The address as the FTP log-on writes it: each dotted part without leading
// zeros, a trailing dot kept. Empty when a part is not a 16-bit number.
QString TESTO_HOST_FTP(const QString& indirizzo);
// The current remote folder as the FTP client keeps it ("" = log-on folder).
QString CARTELLA_FTP();

// The file a scale's stored picture is extracted to before its upload:
// the program folder, the scale ID as five digits and "TXBIL.BMP".
QString FILE_LOGO_BILANCIA(int16_t idBilancia);
// Name the scale's own picture gets on its FTP server.
extern const QString NOME_LOGO_REMOTO;

// Upload of a scale's own picture: "p" on the link, close it, FTP log-on,
// put the picture file of that scale as Logo0001.bmp into the log-on folder,
// log-off, reconnect, "r". The answers of "p" and "r" go into `conto`
// (optional); false when the picture did not go up. A scale without a stored
// picture (no file extracted) has nothing to upload: nothing is sent and the
// result is true. `avviso` (optional) receives the window's status text.
// `codice` names the two requests in the account.
bool INVIA_LOGO_BILANCIA(int16_t idBilancia, const std::function<void(const QString&)>& avviso = {},
                         ContoCorsa* conto = nullptr, int codice = 0);

} // namespace qz
