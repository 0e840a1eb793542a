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
#include <QObject>
#include <QString>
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

signals:
    // Something the waits look at changed: data, an error, the socket state.
    void cambiato();

private:
    friend class LinkJob;
    friend void INVIA_MESSAGGIO();
    void onDatiArrivati();
    void onErrore(QAbstractSocket::SocketError errore);
    void scarta(); // drops whatever the socket holds unread

    QTcpSocket socket_;
    std::unique_ptr<FtpClient> ftp_;
    quint16 portaFtp_ = 21;
    bool scartando_ = false;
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
// log-off, reconnect, "r". The answers are not tested; false when the
// picture did not go up. `avviso` (optional) receives the window's status text.
bool INVIA_LOGO_BILANCIA(int16_t idBilancia,
                         const std::function<void(const QString&)>& avviso = {});

} // namespace qz
