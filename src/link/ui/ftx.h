#pragma once
// The transmit window: every transmission to a scale runs here. A requester
// fills Richiesta and calls FTX::apri(); the window either starts the
// requested run at once or, for TIPO_INTERATTIVO, waits for a scale and a
// kind of data. A run goes through four one-shot timers: preparation (a
// builder fills MESSTX), connection, the send loop (one queued message per
// tick) and the end step. With the counter's send-to-all flag the chosen run
// is repeated for each of the counter's first four scales.
//
// One job uses the link at a time: while a run is under way the kind and
// scale buttons are disabled and the window refuses to close.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace qz {

class LinkJob;

class FTX : public QDialog {
    Q_OBJECT
public:
    // How the last run ended.
    enum class Esito {
        Nessuno,          // no run yet
        NullaDaInviare,   // the builder queued nothing
        NonConnesso,      // no connection (or no scale to connect to)
        Completo,         // the whole queue went over a live connection (or offline)
        Interrotto,       // "Interrompi"
        ConnessionePersa, // the connection dropped before the queue was through
        Errore            // a database or file failure ended a step
    };

    explicit FTX(QWidget* proprietario = nullptr);
    ~FTX() override;

    // Shows a new window modally over `proprietario`; returns when it closes.
    static void apri(QWidget* proprietario);

    // Opens a file with the desktop's program for its type ("Apri file log").
    using ApriFile = std::function<void(const QString& percorso)>;
    static void setApriLog(ApriFile apri);

    QPushButton* SelBil(int i) const { return selBil_.at(static_cast<size_t>(i)); }
    // Kind buttons 0-4 and the changed-only buttons 5 and 6.
    QPushButton* BT_SCELTA(int k) const { return scelta_.at(static_cast<size_t>(k)); }
    QPushButton* BT_SOLOVAR(int k) const { return scelta_.at(static_cast<size_t>(k)); }
    QCheckBox* CHK() const { return chk_; }
    QPushButton* BT_STOP() const { return btStop_; }
    QPushButton* BT_LOG() const { return btLog_; }
    QPushButton* BT_DEL() const { return btDel_; }
    QPushButton* BT_EXIT() const { return btExit_; }
    QWidget* BOX() const { return box_; }
    QWidget* picSfondo() const { return picSfondo_; }
    QLabel* IP() const { return ip_; }
    QLabel* PORTA() const { return porta_; }
    QLabel* MODBIL() const { return modbil_; }
    QLabel* NUMERO() const { return numero_; }
    QLabel* NOMEBANCO() const { return nomeBanco_; }
    QLabel* MESS() const { return mess_; }

    // A run, a send-to-all loop or a changed-only send is under way.
    bool inCorso() const;
    Esito esito() const { return esito_; }
    // Runs ended since the window opened.
    int corseFinite() const { return corseFinite_; }

    // The pauses between the steps of a run and after each message
    // (300 ms and 50 ms).
    void impostaPause(int passoMs, int messaggioMs);

signals:
    // A run reached one of its end states.
    void corsaTerminata();
    // The work started by one click (or by the loading) is over, masks
    // cleared and the send-to-all loop closed included.
    void lavoroTerminato();

protected:
    void closeEvent(QCloseEvent* e) override;

public slots:
    void reject() override;

private:
    void carica();
    void CARICA_BANCO();
    bool selezionaBilancia(int16_t id);
    void mostraBilancia(int16_t id, const QString& ip, const QString& porta, int modello);
    void clickBilancia(int k);
    void clickScelta(int k);
    void clickSoloVariati(int k);
    void INVIA_A_TUTTE(int k);
    void prossimaDiTutte();
    void chiudiTutte();
    void avviaCorsa(bool daPulsante);
    void passoPreparazione();
    void passoConnessione();
    void passoInvio();
    void passoFine();
    void fineCorsa(Esito esito, const QString& testo, bool mostraBox);
    void dopoCorsa();
    void errorePasso(const QString& descrizione);
    void statoPulsanti();
    void apriLog();
    void cancellaLog();
    void setMess(const QString& testo);

    std::array<QPushButton*, 4> selBil_{};
    std::array<bool, 4> mostrato_{};
    std::array<QPushButton*, 7> scelta_{};
    QCheckBox* chk_ = nullptr;
    QPushButton* btStop_ = nullptr;
    QPushButton* btLog_ = nullptr;
    QPushButton* btDel_ = nullptr;
    QPushButton* btExit_ = nullptr;
    QWidget* box_ = nullptr;
    QWidget* picSfondo_ = nullptr;
    QWidget* picProgBar_ = nullptr;
    QLabel* ip_ = nullptr;
    QLabel* porta_ = nullptr;
    QLabel* modbil_ = nullptr;
    QLabel* numero_ = nullptr;
    QLabel* nomeBanco_ = nullptr;
    QLabel* mess_ = nullptr;
    std::array<QTimer*, 4> timer_{};

    bool flgInterrompi_ = false;
    bool flgOccupato_ = false;
    bool flgFermaTutte_ = false;

    bool scalaCaricata_ = false;  // the last SET_INFO loaded a scale
    bool corsa_ = false;          // a run is between its start and its end
    int16_t tipoCorsa_ = 0;
    int32_t selezioneCorsa_ = 0;
    int16_t bilanciaCorsa_ = 0;
    bool corsaInTutte_ = false;
    std::unique_ptr<LinkJob> job_;
    QList<QByteArray> coda_;
    int posizione_ = 0;
    bool persa_ = false;
    bool logoInviato_ = false;
    Esito esito_ = Esito::Nessuno;
    int corseFinite_ = 0;

    // The send-to-all loop and the changed-only sends.
    struct Tutte {
        bool attivo = false;
        int k = 0;
        int prossimo = 0;
        int16_t salvata = 0;
        int corse = 0;
        bool tuttiCompleti = true;
    } tutte_;
    int soloVariati_ = -1;  // 5 or 6 while a single changed-only send runs

    int passoMs_ = 300;
    int messaggioMs_ = 50;
};

// Clears the change masks of the current counter's PLUs (all of them, or
// the one code) and, with `flag`, their changed flag; all rows or none.
void AZZERA_CAMPI_PLU(int32_t codice = 0, bool flag = false);
// Sets every recipe's change mask of the current counter to thirty "0".
void AZZERA_CAMPI_RICETTE();

} // namespace qz
