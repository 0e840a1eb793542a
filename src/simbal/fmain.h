#pragma once
// The virtual scale's one window: listens on TCP, writes every chunk that
// arrives to its log file and answers each with "OK" CR LF.
#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTcpServer;
class QTcpSocket;

namespace simbal {

// The answer to every chunk.
inline const QByteArray ESITO_OK = QByteArrayLiteral("OK\r\n");

class FMAIN : public QWidget {
    Q_OBJECT
public:
    // Connections served at once. A further one takes the place of the
    // connection idle longest, when that one has been idle for
    // INATTIVITA_PER_CEDERE_MS; otherwise the newcomer is refused, so no
    // client is cut off in the middle of a transmission.
    static constexpr int MAX_CONNESSIONI = 64;
    // Well above QZ's wait for an answer (5 s) and its 2-second pauses
    // around FTP, so a transmission in progress never looks idle.
    static constexpr int INATTIVITA_PER_CEDERE_MS = 10000;
    // The idle time that lets a connection make room (tests shorten it).
    void setInattivitaPerCedere(int ms) { inattivitaPerCedere_ = ms; }
    // A connection that sends nothing for this long is closed.
    static constexpr int ATTESA_INATTIVA_MS = 60000;
    // The idle time for connections accepted from now on (tests shorten it).
    void setAttesaInattiva(int ms) { attesaInattiva_ = ms; }

    explicit FMAIN(QWidget* parent = nullptr);
    ~FMAIN() override;

    // Controls, reachable so a test can drive the window as a user would.
    QLabel* Label1 = nullptr;
    QLineEdit* IP = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* PORTA = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* RICEVUTI = nullptr;
    QLabel* Label5 = nullptr;
    QPlainTextEdit* STORICO = nullptr;
    QPushButton* CmdCL = nullptr;
    QLabel* AVVISO = nullptr;
    QPushButton* CmdGO = nullptr;
    QPushButton* CmdSTOP = nullptr;

    // Name (not path) of the current log file, in the program folder.
    QString NomeFileLog() const { return nomeFileLog_; }
    qint64 ContaMessaggi() const { return contaMessaggi_; }
    int ContaConnessioni() const { return contaConnessioni_; }
    // Accepted connections still open.
    int connessioniAperte() const { return int(elementi_.size()); }
    bool inAscolto() const;

    // The clock behind log names and history lines (the system clock unless
    // replaced). A new log name is made from it at once.
    void setOrologio(std::function<QDateTime()> orologio);

    // The number in PORTA: its leading number, rounded half to even; 0 when
    // the text does not begin with a number or the number is out of range.
    int numeroPorta() const;

    // Appends tag, " |", the escaped text and "|" to the log file; an empty
    // text writes nothing, a failure drops the line silently.
    void SCRIVI_LOG_VIRTUALE(const QString& tag, const QByteArray& testo);

    // The click handlers, public like the buttons that call them.
    void CmdGO_Click();
    void CmdSTOP_Click();
    void CmdCL_Click();

private:
    void caricaFinestra();
    bool avvia();
    void ferma();
    void nuovoNomeFileLog();
    void mostraConteggio();
    void BIL_ConnectionRequest();
    void BIL_DataArrival(int indice);
    void BIL_Close(int indice);
    void BIL_Error(int indice, QAbstractSocket::SocketError errore);
    void scarta(int indice);
    void attivita(int indice);
    int piuInattiva() const;
    void rifiuta(QTcpSocket* s);
    void aggiungiStorico(const QString& riga);

    std::function<QDateTime()> orologio_;
    QTcpServer* ascolto_ = nullptr;        // element 0
    QMap<int, QTcpSocket*> elementi_;      // elements 1, 2, ... still open
    struct Attivita {
        quint64 ordine = 0;  // order of the last arrival among all elements
        qint64 ms = 0;       // when it came, on orologioAttivita_
    };
    QMap<int, Attivita> ultimaAttivita_;
    quint64 sequenzaAttivita_ = 0;
    QElapsedTimer orologioAttivita_;
    int attesaInattiva_ = ATTESA_INATTIVA_MS;
    int inattivitaPerCedere_ = INATTIVITA_PER_CEDERE_MS;
    qint64 contaMessaggi_ = 0;
    int contaConnessioni_ = 0;
    QByteArray bufferRicezione_;
    QString nomeFileLog_;
};

// The machine's own IPv4 address (first non-loopback one), else 127.0.0.1.
QString indirizzoLocale();
// A socket error in the window's words.
QString descrizioneErrore(QAbstractSocket::SocketError errore, const QString& testoSistema);

} // namespace simbal
