#pragma once
// What the PLU picture window and the advertising window share: the scale
// chosen by its number, the status bar, the stop frame of an upload, the
// display on/off commands, the emptying of WORKIMG and the FTP job that
// wraps every transfer between the one-byte commands "r" and "s".
//
// The chosen scale lives in BilanciaCorrente and Connessione, not in the
// window. One job uses the link at a time: a command that needs it holds a
// LinkJob for its whole length, and the window refuses to close meanwhile.
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QColor;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qz {

class LinkJob;
class UcListaImmaggini;

class FinestraImmagini : public QWidget {
    Q_OBJECT
public:
    // A job that yields is under way: the main window asks before it closes anything.
    Q_INVOKABLE bool lavoroInCorso() const { return lavori_ > 0; }
    ~FinestraImmagini() override;

    // Loads BILANCE row `codice` into BilanciaCorrente and its address into
    // Connessione.IP / Porta; false (nothing changed) when there is none.
    static bool CARICA_BILANCIA(int codice);

    // Every pause the windows make, in percent of its length (100 as
    // built); tests shorten them.
    static void impostaPause(int percento);

    QLineEdit* TXT(int i) const { return txt_.at(static_cast<size_t>(i)); }
    QLabel* LINFO() const { return linfo_; }
    UcListaImmaggini* LISTIMG() const { return listimg_; }
    QWidget* FrameStop() const { return frameStop_; }
    QPushButton* CmdStop() const { return cmdStop_; }
    // Every status text shown since the window opened, in order.
    QStringList storiaStato() const { return storia_; }
    // A command that yields is under way.
    bool inCorso() const { return lavori_ > 0; }
    // The first scale's selection (shortly after opening) is done.
    bool avviata() const { return avviata_; }

signals:
    void statoCambiato(const QString& testo);

protected:
    explicit FinestraImmagini(QWidget* parent);

    void stato(const QString& testo);
    void SVUOTA_CAMPI();
    // Enter in the code box.
    void selezionaBilancia();
    // Scale 1 shortly after the window opened; true when it was loaded.
    bool primaBilancia();
    // "r" (display off) or "s" (display on) alone.
    void comandoDisplay(bool accendi);
    // BilanciaCorrente and the address box are usable for a transfer.
    bool controllaDestinazione();
    // Empties WORKIMG; false when the stop request ended the upload.
    bool svuotaCartellaLavoro();
    // The FTP job; false when the first connection failed (the command ends).
    bool ESEGUI_SESSIONE_FTP(bool pauseUpload, const std::function<void()>& passoFile);
    // The upload ends: frame hidden; "UPLOAD CONCLUSO" only when every file
    // went, else the status and a message say what failed and how many
    // files were sent.
    void fineUpload();
    // The stop request (or a change of counter) ends the upload.
    void interrompiUpload();
    // Something the upload needed failed (the user's words).
    void erroreUpload(const QString& testo);
    // Why the last FTP command failed, as ": reason" (empty when unknown).
    static QString motivoFtp();
    // Puts one file of the folder into THMT and counts it.
    void inviaFile(const QString& cartella, const QString& nome);
    // Reserves the link; shows the busy message when another job holds it.
    std::unique_ptr<LinkJob> prenotaLink();
    // The start of an upload: the stop request and the account cleared, the
    // destination and the counter checked and the user's confirmation;
    // false when the upload ends here.
    bool confermaUpload();
    // Draws the grid anew and loads its first `celle` cells.
    void ricaricaGriglia(int celle);
    // After confirmation deletes the selected cells among the first `celle`
    // from the database and reloads the grid.
    void eliminaCelleSelezionate(int celle);
    // A command button filled with its colour, in `font` when given, its
    // caption wrapped for that font.
    QPushButton* nuovoPulsante(const QString& testo, const QRect& r, const QColor& colore,
                               const QFont* font = nullptr);
    // Breaks a button's caption at blanks into the lines its width holds
    // in its current font: a long caption takes more lines, not cut.
    static void didascaliaACapo(QPushButton* b);
    // A rectangle in twips as pixels.
    static QRect tw(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

    void pausa(int ms) const;
    static void cedi();
    static int durata(int ms);
    void closeEvent(QCloseEvent* e) override;
    // The status bar stays docked at the bottom.
    void resizeEvent(QResizeEvent* e) override;

    // Counts a running command while alive.
    struct Lavoro {
        explicit Lavoro(FinestraImmagini& f) : f_(f) { ++f_.lavori_; }
        ~Lavoro() { --f_.lavori_; }
        FinestraImmagini& f_;
    };

    // The account of the upload under way.
    struct EsitoUpload {
        int daInviare = 0;
        int inviati = 0;
        bool trasferimento = false; // the FTP session was reached
        bool interrotto = false;
        QStringList errori;
    };
    EsitoUpload esito_;

    std::array<QLineEdit*, 2> txt_{};
    std::array<QLabel*, 2> label1_{};
    QWidget* pcoda_ = nullptr;
    QLabel* linfo_ = nullptr;
    UcListaImmaggini* listimg_ = nullptr;
    QWidget* frameStop_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QTimer* timer1_ = nullptr;
    bool stop_ = false;
    bool avviata_ = false;
    bool cancellando_ = false;
    int lavori_ = 0;
    QStringList storia_;
};

} // namespace qz
