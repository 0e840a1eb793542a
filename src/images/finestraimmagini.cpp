/*
 * Holds what the picture windows share when they work on a scale: choosing it, sending it commands
 * and uploading files by FTP. The chosen BILANCE row is copied into the globals BilanciaCorrente
 * and Connessione, which later commands read. An upload begins with confermaUpload;
 * svuotaCartellaLavoro empties the work folder, ESEGUI_SESSIONE_FTP wraps the transfers made by
 * its callback, and fineUpload turns the account kept in esito_ into the closing status. Running
 * commands let events in through cedi, so stop_, cancellando_ and the counter lavori_ guard
 * against what the user does meanwhile.
 */
#include "finestraimmagini.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ask.h"
#include "attesa.h"
#include "colori_qt.h"
#include "db.h"
#include "link.h"
#include "log.h"
#include "paths.h"
#include "protocollo.h"
#include "state.h"
#include "uclistaimmaggini.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

// One value for the whole process: durata scales by it, so at 25 a pause of 200 ms lasts 50 ms.
int percentoPause = 100;

// Builds a numbered column name with at least two digits: colonna("FlagBil", 7) gives "FlagBil07",
// and 16 gives "FlagBil16".
QString colonna(const char* nome, int n)
{
    return QLatin1String(nome) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void errore(const QString& testo) { MsgBox(testo, vbOKOnly, QStringLiteral("ERRORE"), 3); }

// A raised button whose face is its colour, as designed (the style's own
// gradient would pale it); pressed, it sinks.
void coloraPulsante(QPushButton* b, const QColor& colore)
{
    // The border shade is derived from the face colour, so a new colour needs no second value. The
    // disabled rule changes the text alone; face and border stay as they are.
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; border: 2px outset %2; }"
                                    "QPushButton:pressed { border-style: inset; }"
                                    "QPushButton:disabled { color: gray; }")
                         .arg(colore.name(), colore.darker(130).name()));
}

} // namespace

FinestraImmagini::FinestraImmagini(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    // Index 0 is the scale's number and index 1 its address, for the labels and the boxes alike.
    for (size_t i = 0; i < 2; ++i) {
        label1_[i] = new QLabel(this);
        txt_[i] = new QLineEdit(this);
    }
    label1_[0]->setText(QStringLiteral("Numero Bilancia"));
    label1_[1]->setText(QStringLiteral("Indirizzo IP"));
    // Typing alone loads nothing: until Enter is pressed the box may show a number other than the
    // one in BilanciaCorrente.
    connect(txt_[0], &QLineEdit::returnPressed, this, &FinestraImmagini::selezionaBilancia);

    listimg_ = new UcListaImmaggini(this);

    // The status bar: the system's face colour and a sunken edge, so that
    // it stands out also on a white window.
    auto* barra = new QFrame(this);
    barra->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sfondo(barra, QApplication::palette().color(QPalette::Window));
    pcoda_ = barra;
    linfo_ = new QLabel(pcoda_);
    linfo_->setGeometry(10, 3, 700, 19);

    frameStop_ = new QWidget(this);
    sfondo(frameStop_, frameStop_->palette().color(QPalette::Base));
    cmdStop_ = new QPushButton(QStringLiteral("Interrompi"), frameStop_);
    cmdStop_->setFont(carattere(QStringLiteral("Arial"), 15, true));
    coloraPulsante(cmdStop_, QColor(204, 177, 174));
    // The click only raises a flag. The running command ends where it next tests stop_, as
    // svuotaCartellaLavoro does after each deletion.
    connect(cmdStop_, &QPushButton::clicked, this, [this] { stop_ = true; });
    frameStop_->hide();

    timer1_ = new QTimer(this);
    timer1_->setSingleShot(true);
}

FinestraImmagini::~FinestraImmagini() = default;

// The text brings its own separator, so a caller appends it to a message without asking whether
// there is a reason.
QString FinestraImmagini::motivoFtp()
{
    const QString m = ScaleLink::corrente().ftp().errore();
    return m.isEmpty() ? QString() : QStringLiteral(": ") + m;
}

// A negative percentage counts as 0, so durata cannot turn a pause into a negative time.
void FinestraImmagini::impostaPause(int percento) { percentoPause = std::max(0, percento); }

// Multiplies before dividing, because in integers 50 / 100 would already be 0: 200 ms at 50
// percent is 200 * 50 / 100 = 100 ms.
int FinestraImmagini::durata(int ms) { return ms * percentoPause / 100; }

void FinestraImmagini::pausa(int ms) const { attendi(durata(ms)); }

// Handles the pending events, such as a click on "Interrompi" or a repaint, and returns. Code
// after a call must expect that flags and fields have changed.
void FinestraImmagini::cedi() { QCoreApplication::processEvents(); }

// An empty text counts as a status too: the one set by SVUOTA_CAMPI also enters storia_ and is
// signalled.
void FinestraImmagini::stato(const QString& testo)
{
    linfo_->setText(testo);
    storia_ << testo;
    emit statoCambiato(testo);
}

// The row is read into a local copy and the globals are assigned only at the end, so an error
// halfway through the columns leaves the previous scale in place as a whole.
bool FinestraImmagini::CARICA_BILANCIA(int codice)
{
    db::Cursor* c = Archivio.BILANCE.get();
    if (!c)
        return false;
    try {
        if (!c->seek(codice))
            return false;
        BilanciaCorrenteT b;
        b.ID = static_cast<int16_t>(c->number(QStringLiteral("ID")));
        // The arrays are used from index 1, in step with the column suffixes 01, 02 and so on.
        for (int k = 1; k <= 5; ++k) {
            b.CorpoBold[k] = static_cast<int16_t>(c->number(colonna("CorpoBold", k)));
            b.CorpoDimensioni[k] = static_cast<int16_t>(c->number(colonna("CorpoDimensioni", k)));
        }
        for (int k = 1; k <= 30; ++k) {
            b.TestiFissi[k] = c->text(colonna("TestiFissi", k));
            b.Allinea[k] = static_cast<int16_t>(c->number(colonna("Allinea", k)));
            b.FlgBold[k] = static_cast<int16_t>(c->number(colonna("FlgBold", k)));
            b.Dimensioni[k] = static_cast<int16_t>(c->number(colonna("Dimensioni", k)));
        }
        for (int k = 1; k <= 16; ++k)
            b.FlagBil[k] = static_cast<int16_t>(c->number(colonna("FlagBil", k)));
        b.Barcode = c->isNull(QStringLiteral("Barcode")) ? QStringLiteral("2CCCCC0TTTTT")
                                                          : c->text(QStringLiteral("Barcode"));
        b.Modello = static_cast<int16_t>(c->number(QStringLiteral("Modello")));
        b.NBanco = static_cast<int16_t>(c->number(QStringLiteral("NBanco")));
        b.NumLineeCima = static_cast<int16_t>(c->number(QStringLiteral("NumLineeCima")));
        b.NumLineeInt = static_cast<int16_t>(c->number(QStringLiteral("NumLineeInt")));
        b.NumeroMaxOP = static_cast<int16_t>(c->number(QStringLiteral("NumeroMaxOP")));
        b.IP = c->text(QStringLiteral("IP"));
        b.Porta = static_cast<int32_t>(c->number(QStringLiteral("Porta")));
        // The logo number is not read from the row: it is carried over from the previous value,
        // which the assignment below would otherwise overwrite with the default.
        b.NumeroBmpLogo = BilanciaCorrente.NumeroBmpLogo;
        BilanciaCorrente = b;
        // Set together with BilanciaCorrente, so that both globals speak of the same scale.
        Connessione.IP = b.IP;
        Connessione.Porta = QString::number(b.Porta);
        return true;
    } catch (const db::Error& e) {
        // A database error goes to the log and returns the same false as a missing row; callers
        // cannot tell the two apart.
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        return false;
    }
}

// Clears the status and the boxes only. BilanciaCorrente and Connessione keep the scale loaded
// last.
void FinestraImmagini::SVUOTA_CAMPI()
{
    stato(QString());
    txt_[0]->clear();
    txt_[1]->clear();
    txt_[0]->setFocus();
}

// The checks run from the cheapest on: a number, not above 2000, the link free, the row present.
// The first that fails ends the selection. A bad code empties its own box, a missing scale empties
// both.
void FinestraImmagini::selezionaBilancia()
{
    const QString testo = Trim(txt_[0]->text());
    bool numero = IsNumeric(testo);
    const double valore = numero ? NumeroLocale(testo) : 0;
    if (!numero || valore > 2000) {
        errore(numero ? QStringLiteral("CODICE TROPPO GRANDE!") : QStringLiteral("CODICE ERRATO!"));
        txt_[0]->clear();
        txt_[0]->setFocus();
        return;
    }
    // The address of a job on the link must not change under it.
    if (!LINK_LIBERO())
        return;
    // 2.5 becomes 2 and 3.5 becomes 4. The limit was tested before rounding, so 2000.4 has already
    // been refused.
    const double codice = std::nearbyint(valore); // halves to even
    // The lower bound keeps the code within 16 bits, the width in which the ID is stored; the
    // upper side is covered by the limit of 2000.
    if (codice < -32768 || !CARICA_BILANCIA(static_cast<int>(codice))) {
        errore(QStringLiteral("LA BILANCIA NON ESISTE!"));
        SVUOTA_CAMPI();
        return;
    }
    // Writes back the number really loaded, so that a typed fraction does not stay in the box.
    txt_[0]->setText(QString::number(BilanciaCorrente.ID));
    txt_[1]->setText(Connessione.IP);
}

// Unlike selezionaBilancia it shows no message of its own: with a busy link or no scale 1 it just
// empties the boxes.
bool FinestraImmagini::primaBilancia()
{
    txt_[0]->setText(QStringLiteral("1"));
    if (ScaleLink::corrente().occupato() || !CARICA_BILANCIA(1)) {
        SVUOTA_CAMPI();
        return false;
    }
    txt_[0]->setText(QString::number(BilanciaCorrente.ID));
    txt_[1]->setText(Connessione.IP);
    return true;
}

// The returned object is the reservation itself, so the caller must keep it until its last link
// command. After a null the caller has to return without using the link.
std::unique_ptr<LinkJob> FinestraImmagini::prenotaLink()
{
    auto job = std::make_unique<LinkJob>();
    if (!job->ok()) {
        avvisaLinkOccupato();
        return nullptr;
    }
    return job;
}

// Switching the display on sends COMANDO_S, which also stops the scale's FTP server; switching it
// off sends COMANDO_R, which starts it. That is why the status texts speak of the server.
void FinestraImmagini::comandoDisplay(bool accendi)
{
    auto job = prenotaLink();
    if (!job)
        return;
    // Declared after the reservation, hence destroyed before it: on every return the count drops
    // first and the link is freed last.
    Lavoro lavoro(*this);
    APRE_CONNESSIONE();
    if (Connessione.NumErrore != 0) {
        stato(QStringLiteral("IMPOSSIBILE CONNETTERSI ALLA BILANCIA"));
        CHIUDE_CONNESSIONE();
        return;
    }
    stato(accendi ? QStringLiteral("STOP SERVER FTP SULLA BILANCIA")
                  : QStringLiteral("AVVIA SERVER FTP SULLA BILANCIA"));
    Connessione.Testo = protocollo::comandoBreve(accendi ? COMANDO_S : COMANDO_R);
    // Emptied so that an answer left by an earlier command cannot pass for the answer to this one.
    Connessione.Risposta.clear();
    INVIA_MESSAGGIO();
    pausa(500);
    CHIUDE_CONNESSIONE();
}

// An ID of 0 stands for no scale chosen. The address tested is the text of the box, the same text
// that ESEGUI_SESSIONE_FTP hands to APRE_FTP.
bool FinestraImmagini::controllaDestinazione()
{
    if (BilanciaCorrente.ID == 0) {
        errore(QStringLiteral("Numero bilancia non inserito!"));
        txt_[0]->setFocus();
        return false;
    }
    if (!CONTROLLA_IP(txt_[1]->text())) {
        errore(QStringLiteral("IP NON CORRETTO!"));
        return false;
    }
    return true;
}

// Errors come first, then an interruption, then success. With 3 files to send, 2 sent and no error
// recorded, the status reads "UPLOAD INTERROTTO: INVIATI 2 FILE SU 3".
void FinestraImmagini::fineUpload()
{
    frameStop_->hide();
    const EsitoUpload& e = esito_;
    const QString conto =
        e.trasferimento ? QStringLiteral(": INVIATI %1 FILE SU %2").arg(e.inviati).arg(e.daInviare) : QString();
    if (!e.errori.isEmpty()) {
        stato(QStringLiteral("UPLOAD NON RIUSCITO") + conto);
        QString testo = e.errori.join(QStringLiteral("\r\n"));
        if (e.trasferimento)
            testo += QStringLiteral("\r\nFile inviati alla bilancia: %1 su %2").arg(e.inviati).arg(e.daInviare);
        errore(testo);
        return;
    }
    if (e.interrotto || (e.trasferimento && e.inviati < e.daInviare)) {
        stato(QStringLiteral("UPLOAD INTERROTTO") + conto);
        return;
    }
    stato(QStringLiteral("UPLOAD CONCLUSO"));
}

// The flag must be set before fineUpload, which chooses its text by it. Errors already recorded
// still take precedence over the interruption.
void FinestraImmagini::interrompiUpload()
{
    esito_.interrotto = true;
    fineUpload();
}

// Collects without showing, so the transfer can go on; fineUpload joins the lines into a single
// message.
void FinestraImmagini::erroreUpload(const QString& testo) { esito_.errori << testo; }

// The file keeps its name on the scale and lands in the folder that is current in the FTP session.
// A failure is recorded and does not keep the next files from being sent.
void FinestraImmagini::inviaFile(const QString& cartella, const QString& nome)
{
    stato(QStringLiteral("UPLOAD IMMAGINE ") + nome);
    cedi();
    if (INVIA_FILE_FTP(cartella + u'/' + nome, nome))
        ++esito_.inviati;
    else
        erroreUpload(QStringLiteral("Invio di ") + nome + QStringLiteral(" alla bilancia non riuscito") + motivoFtp());
    pausa(200);
}

// Lists the folder anew on each round and deletes the first name, so the loop ends only with an
// empty folder or a stop request.
bool FinestraImmagini::svuotaCartellaLavoro()
{
    stato(QStringLiteral("CANCELLO IMMAGINI NELLA CARTELLA WORKIMG"));
    const QString cartella = inProgramFolder(QStringLiteral("WORKIMG"));
    CREA_CARTELLA(cartella);
    for (;;) {
        // Hidden and system files are asked for by name, since QDir::Files alone would leave them
        // out and the folder would pass for empty.
        const QStringList file = QDir(cartella).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        if (file.isEmpty())
            return true;
        CANCELLA_FILE(cartella + u'/' + file.first());
        pausa(200);
        if (stop_) {
            interrompiUpload();
            return false;
        }
        cedi();
    }
}

// The command connection and the FTP session follow each other: connect, send "r", disconnect,
// transfer by FTP, then connect again for "s". Failures after the first connection go into esito_
// or the status and still return true, so a true result does not mean that files were sent.
bool FinestraImmagini::ESEGUI_SESSIONE_FTP(bool pauseUpload, const std::function<void()>& passoFile)
{
    ConnessioneT& c = Connessione;
    APRE_CONNESSIONE();
    if (c.NumErrore != 0) {
        errore(QStringLiteral("Impossibile connettersi alla bilancia!"));
        frameStop_->hide();
        return false;
    }
    // From here on fineUpload adds the counts of files to its texts.
    esito_.trasferimento = true;
    stato(QStringLiteral("AVVIO SERVER FTP SULLA BILANCIA"));
    c.Testo = protocollo::comandoBreve(COMANDO_R);
    c.Risposta.clear();
    INVIA_MESSAGGIO();
    if (pauseUpload)
        pausa(500);
    if (c.NumErrore != 0) {
        errore(QStringLiteral("Errore di connessione con la bilancia!"));
        erroreUpload(QStringLiteral("Errore di connessione con la bilancia!"));
    } else {
        CHIUDE_CONNESSIONE();
        stato(QStringLiteral("LOG ON"));
        cedi();
        // Reset so that the test after the change of folder sees errors of the FTP log-on only,
        // not one left by the command connection.
        c.NumErrore = 0;
        c.DescErrore.clear();
        APRE_FTP(txt_[1]->text());
        CAMBIA_CARTELLA_FTP(QStringLiteral("THMT"));
        // A refused log-on shows here first; the transfers still run.
        if (c.NumErrore != 0)
            erroreUpload(QStringLiteral("Accesso FTP alla bilancia non riuscito (cartella THMT)") +
                         motivoFtp());
        // inviaFile needs the session and the folder set up above, so the callback has its place
        // here, before CHIUDE_FTP.
        passoFile();
        stato(QStringLiteral("LOG OFF"));
        cedi();
        pausa(1000);
        CHIUDE_FTP();
        APRE_CONNESSIONE();
        // A failed reconnection changes the status only and adds nothing to esito_: the files
        // already sent keep counting as sent.
        if (c.NumErrore != 0) {
            stato(QStringLiteral("IMPOSSIBILE CONNETTERSI ALLA BILANCIA"));
        } else {
            stato(QStringLiteral("STOP SERVER FTP SULLA BILANCIA"));
            c.Testo = protocollo::comandoBreve(COMANDO_S);
            c.Risposta.clear();
            INVIA_MESSAGGIO();
            if (pauseUpload)
                pausa(500);
        }
    }
    // Serves both branches: it closes the first connection after a failed "r", or the second one
    // after "s".
    CHIUDE_CONNESSIONE();
    frameStop_->hide();
    return true;
}

void FinestraImmagini::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The height is given in twips, 15 to a pixel as in tw, which makes 25 pixels.
    constexpr int altezzaBarra = 375 / 15;
    pcoda_->setGeometry(0, height() - altezzaBarra, width(), altezzaBarra);
    // As high as its font needs, upright in the middle of the bar.
    const int alto = std::clamp(linfo_->fontMetrics().height() + 2, 19, altezzaBarra - 2);
    // With a font 16 pixels high, 18 is raised to 19 and the label starts at (25 - 19) / 2 = 3.
    // With one of 30 it is held at 23 and starts at 1. The width leaves the same margin on both
    // sides and stops at 0 in a very narrow window.
    linfo_->setGeometry(linfo_->x(), (altezzaBarra - alto) / 2, std::max(0, width() - 2 * linfo_->x()), alto);
}

void FinestraImmagini::closeEvent(QCloseEvent* e)
{
    // A command that yields must finish (or be stopped) first.
    if (lavori_ > 0) {
        // Ignoring the event keeps the window open; the command further down the call stack still
        // uses its members.
        e->ignore();
        return;
    }
    timer1_->stop();
    QWidget::closeEvent(e);
}

// The stop request and the account are cleared before anything else, so a click left over from an
// earlier upload cannot end this one. The question comes last, once the destination and the
// counter have passed.
bool FinestraImmagini::confermaUpload()
{
    stop_ = false;
    esito_ = {};
    if (!controllaDestinazione() || !listimg_->stessoBanco())
        return false;
    return MsgBox(QStringLiteral("Confermi l'Upload delle immagini selezionate?"), vbYesNo, QStringLiteral("AVVISO"),
                  1) == vbYes;
}

void FinestraImmagini::ricaricaGriglia(int celle)
{
    listimg_->DISEGNA(true);
    for (int k = 1; k <= celle; ++k)
        listimg_->CARICA(k);
}

// Because cedi lets events run between cells, a second click could start the deletion again inside
// the first; cancellando_ turns it away. Every return after the flag is set must clear it, or no
// later deletion would start.
void FinestraImmagini::eliminaCelleSelezionate(int celle)
{
    if (cancellando_ || !listimg_->stessoBanco())
        return;
    if (MsgBox(QStringLiteral("Confermi la cancellazione?"), vbYesNo, QStringLiteral("AVVISO"), 1) != vbYes)
        return;
    cancellando_ = true;
    Lavoro lavoro(*this);
    for (int k = 1; k <= celle; ++k) {
        if (listimg_->Selezionato(k)) {
            // A change of counter meanwhile: the grid was reloaded, nothing more goes.
            if (!listimg_->Cancella(k)) {
                cancellando_ = false;
                return;
            }
            listimg_->setSelezionato(k, false);
        }
        cedi();
    }
    ricaricaGriglia(celle);
    pausa(500);
    // Cleared only after the pause, so a click repeated during it is still ignored.
    cancellando_ = false;
}

// The order matters: didascaliaACapo measures with the button's size, font and border, so all
// three are set before it runs.
QPushButton* FinestraImmagini::nuovoPulsante(const QString& testo, const QRect& r, const QColor& colore,
                                             const QFont* font)
{
    auto* b = new QPushButton(testo, this);
    b->setGeometry(r);
    if (font)
        b->setFont(*font); // the caption wraps for the font it is drawn in
    coloraPulsante(b, colore);
    didascaliaACapo(b);
    return b;
}

// Fills lines greedily. With 100 pixels of room, a blank of 5 and words of 60, 50 and 30, the
// second word would need 115 and opens a new line, where the third fits with 85. Line breaks
// already present count as blanks, so the caption can be wrapped again after a change of font.
void FinestraImmagini::didascaliaACapo(QPushButton* b)
{
    const QStringList parole = b->text().simplified().split(u' ', Qt::SkipEmptyParts);
    QStyleOptionButton opt;
    opt.initFrom(b);
    const int larghezza = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width() - 4;
    const QFontMetrics fm(b->font());
    QStringList righe;
    for (const QString& parola : parole) {
        // A word wider than the button is not split; it gets a line of its own.
        if (!righe.isEmpty() && fm.horizontalAdvance(righe.last() + u' ' + parola) <= larghezza)
            righe.last() += u' ' + parola;
        else
            righe << parola;
    }
    b->setText(righe.join(u'\n'));
}

} // namespace qz
