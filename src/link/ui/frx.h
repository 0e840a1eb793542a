#pragma once
// The reception window: reads the current counter's programming, the
// scale's receipt settings or the sales totals back from the current scale.
// The main window fills Richiesta.Tipo (TIPO_INTERATTIVO for programming,
// TIPO_TOTALI for totals) and calls FRX::apri(). A run goes through
// one-shot timers: queues emptied, connection, the item loop, the end.
//
// One job uses the link at a time: while a run is under way the scale and
// totals buttons are disabled and the window refuses to close; while another
// job holds the link the window changes no address (the current scale is
// loaded once a run has the link). The offline address 127.0.0.1 has
// nothing to read: a run there is refused.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace qz {

class LinkJob;

class FRX : public QDialog {
    Q_OBJECT
public:
    explicit FRX(QWidget* proprietario = nullptr);
    ~FRX() override;

    // Shows a new window modally over `proprietario`; returns when it closes.
    static void apri(QWidget* proprietario);

    // Opens a file with the desktop's program for its type ("Apri file log").
    using ApriFile = std::function<void(const QString& percorso)>;
    static void setApriLog(ApriFile apri);

    QPushButton* SelBil(int i) const { return selBil_.at(static_cast<size_t>(i)); }
    QPushButton* BT_SCELTA(int k) const { return scelta_.at(static_cast<size_t>(k)); }
    QPushButton* BT_TOT(int k) const { return tot_.at(static_cast<size_t>(k)); }
    QPushButton* BT_STOP() const { return btStop_; }
    QPushButton* BT_LOG() const { return btLog_; }
    QPushButton* BT_DEL() const { return btDel_; }
    QPushButton* BT_EXIT() const { return btExit_; }
    QWidget* BOX() const { return box_; }
    QWidget* BOXTOT() const { return boxTot_; }
    QWidget* picSfondo() const { return picSfondo_; }
    QLabel* IP() const { return ip_; }
    QLabel* PORTA() const { return porta_; }
    QLabel* MODBIL() const { return modbil_; }
    QLabel* NUMERO() const { return numero_; }
    QLabel* NOMEBANCO() const { return nomeBanco_; }
    QLabel* MESS() const { return mess_; }

    bool inCorso() const { return corsa_; }
    // Items whose first request brought data in the current or last run.
    int ricevuti() const { return ricevuti_; }
    // Runs ended since the window opened.
    int corseFinite() const { return corseFinite_; }

    // The pause between the steps of a run (300 ms).
    void impostaPausa(int passoMs) { passoMs_ = passoMs; }

signals:
    // A run reached its end (done, stopped, no connection or a failure).
    void corsaTerminata();

protected:
    void closeEvent(QCloseEvent* e) override;

public slots:
    void reject() override;

private:
    void carica();
    void CARICA_BANCO();
    void clickBilancia(int k);
    void clickScelta(int k);
    void clickTotali(int k);
    bool rifiutaOffline();
    // True while another job holds the link (this window's own run aside).
    bool linkAltrui() const;
    // SET_INFO and the labels of the current scale.
    void caricaScala();
    // Reserves the link for a run (a busy link is refused with a message).
    bool prenotaLink();
    bool confermaTotali(int k);
    void avviaCorsa(const QString& didascalia);
    void timer1();
    void timer2();
    void timer3();
    void timer5();
    void fineCorsa(const QString& testo);
    void errorePasso(const QString& descrizione);
    void statoPulsanti();
    void apriLog();
    void cancellaLog();

    std::array<QPushButton*, 4> selBil_{};
    std::array<QPushButton*, 5> scelta_{};
    std::array<QPushButton*, 4> tot_{};
    QPushButton* btStop_ = nullptr;
    QPushButton* btLog_ = nullptr;
    QPushButton* btDel_ = nullptr;
    QPushButton* btExit_ = nullptr;
    QWidget* box_ = nullptr;
    QWidget* boxTot_ = nullptr;
    QWidget* picSfondo_ = nullptr;
    QWidget* picProgBar_ = nullptr;
    QLabel* ip_ = nullptr;
    QLabel* porta_ = nullptr;
    QLabel* modbil_ = nullptr;
    QLabel* numero_ = nullptr;
    QLabel* nomeBanco_ = nullptr;
    QLabel* mess_ = nullptr;
    // Timer1, Timer2, Timer3, Timer5 (Timer4 has no stage).
    std::array<QTimer*, 4> timer_{};

    bool totali_ = false;        // opened on the totals panel
    bool scalaCaricata_ = false; // the last SET_INFO loaded a scale
    bool scalaRinviata_ = false; // opened while another job held the link
    bool stop_ = false;
    bool corsa_ = false;
    int16_t tipoCorsa_ = 0;
    int ricevuti_ = 0;
    int corseFinite_ = 0;
    std::unique_ptr<LinkJob> job_;
    int passoMs_ = 300;
};

} // namespace qz
