#pragma once
// What the transmit and reception windows share: the scale buttons of the
// current counter, the labels of the current scale, the message line and
// progress bar, the command row (stop, log, delete log, close), the four
// one-shot step timers and the guard that keeps the window open while a
// run holds the link.
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include "state.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QWidget;
class CProgBar;

namespace qz {

class LinkJob;
enum class Dialogo;

class FinestraLink : public QDialog {
    Q_OBJECT
public:
    ~FinestraLink() override;

    // Opens a file with the desktop's program for its type ("Apri file log").
    using ApriFile = std::function<void(const QString& percorso)>;

    QPushButton* SelBil(int i) const { return selBil_.at(static_cast<size_t>(i)); }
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

    // A run (or work made of runs) holds the link: the window stays open.
    virtual bool inCorso() const = 0;
    // Runs ended since the window opened.
    int corseFinite() const { return corseFinite_; }
    // The request as it stands: the opener's, changed by the user's choices.
    const RichiestaT& richiesta() const { return richiesta_; }
    // This showing's progress bar.
    const CProgBar* barra() const { return barra_.get(); }

signals:
    // A run reached its end.
    void corsaTerminata();

protected:
    // Builds the window up to the current scale's labels; the subclass adds
    // its panels to radice() and then calls completa().
    FinestraLink(QWidget* proprietario, const QString& nome, Dialogo dialogo, const RichiestaT& richiesta);
    // The message line, the progress bar, the command row and the timers.
    void completa(Qt::TimerType tipoTimer);
    QVBoxLayout* radice() const { return radice_; }

    virtual void clickBilancia(int k) = 0;

    // Background of the window and its panels; captions and values.
    void colora(int32_t sfondo, std::initializer_list<QWidget*> pannelli);
    static void coloraTesto(QWidget* w, int32_t rgb);
    // A new progress bar for this showing, hidden.
    void nuovaBarra();
    // DatiBanco from the current counter's row.
    void CARICA_BANCO();
    // The counter and its first four scales on the scale buttons; false
    // (the failure traced) when the database failed.
    bool caricaBilanceBanco();
    // The current counter's description.
    void mostraNomeBanco();
    // SET_INFO and the labels of the current scale.
    void caricaScalaCorrente();
    // Makes scale `id` the current one (address, labels, INI); false when
    // there is no such scale.
    bool selezionaBilancia(int16_t id);
    // The command row while a run is under way and when it is idle.
    void comandiInCorsa(bool nascondiLog);
    void comandiLiberi();
    void abilitaComandi(bool libero);
    // Once the window is idle again: the focus back on the control that
    // started the run when it can take it, else on "Chiudi", so a control
    // always shows the focus.
    void fuocoDopoCorsa();
    // The common part of a run's end: timers stopped, link released.
    void chiudiCorsa(const QString& testo);
    // A failed step: traced, bar hidden, connection closed.
    void tracciaErrore(const QString& descrizione);
    static void apriLog(const ApriFile& apri);
    static void cancellaLog();

    void closeEvent(QCloseEvent* e) override;

public slots:
    void reject() override;

protected:
    std::array<QPushButton*, 4> selBil_{};
    std::array<bool, 4> mostrato_{};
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

    bool scalaCaricata_ = false; // the last SET_INFO loaded a scale
    bool corsa_ = false;         // a run is between its start and its end
    int16_t tipoCorsa_ = 0;
    int corseFinite_ = 0;
    std::unique_ptr<LinkJob> job_;
    // The request this window runs: given by its opener, then changed by
    // the user's choices in the window.
    RichiestaT richiesta_;
    std::unique_ptr<CProgBar> barra_;  // this showing's progress bar
    int passoMs_ = 300;
    QPointer<QWidget> fuocoPrimaCorsa_;

private:
    QVBoxLayout* radice_ = nullptr;
};

} // namespace qz
