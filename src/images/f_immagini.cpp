/*
 * Lists the picture files held by a scale, downloads them into LIBRERIA and uploads the pictures
 * selected in the grid. A listing runs in two halves: elenca sends a command over the link and
 * starts timerDir_, then fineElenco reads the folder by FTP, while jobElenco_ keeps the link
 * reserved in between. The download takes its names from the rows that listing left in lista_, so
 * it depends on an earlier listing. The upload goes from grid cell to BMP to display picture file
 * in WORKIMG, then sends the results in one FTP session. These operations share the global
 * Connessione, whose error fields are read right after the calls that set them.
 */
#include "f_immagini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "ask.h"
#include "colori_qt.h"
#include "conversione_vestra.h"
#include "errore.h"
#include "link.h"
#include "paths.h"
#include "scrittura.h"
#include "protocollo.h"
#include "state.h"
#include "uclistaimmaggini.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

// Pads the number to three digits: 7 with "BIN" gives "ANI007.BIN". The dot is added here, so the
// extension comes without one.
QString nomeAni(int n, const char* estensione)
{
    return QStringLiteral("ANI%1.").arg(n, 3, 10, QLatin1Char('0')) + QLatin1String(estensione);
}

// Tests only the first ten characters: three letters, three digits, then the extension. Text after
// them is accepted, so "ani012.bin 4096" passes while "ANI12.BIN" is too short.
bool nomeImmagine(const QString& t)
{
    if (t.size() < 10 || UCase(t.left(3)) != QLatin1String("ANI") || UCase(t.mid(6, 4)) != QLatin1String(".BIN"))
        return false;
    for (const QChar c : t.mid(3, 3))
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

F_IMMAGINI::F_IMMAGINI(QWidget* parent) : FinestraImmagini(parent)
{
    setWindowTitle(QStringLiteral("  GESTIONE IMMAGINI VESTRA"));
    coloraRuolo(this, QPalette::Window, Qt::white);
    setFont(carattere(QStringLiteral("Verdana"), 9.75, true));

    label1_[0]->move(225 / 15, 150 / 15);
    label1_[0]->adjustSize();
    txt_[0]->setGeometry(tw(225, 450, 1290, 360));
    label1_[1]->move(2400 / 15, 150 / 15);
    label1_[1]->adjustSize();
    txt_[1]->setGeometry(tw(2400, 450, 3015, 360));

    lista_ = new QTreeWidget(this);
    lista_->setGeometry(tw(225, 975, 3390, 5115));
    lista_->setColumnCount(1);
    lista_->setHeaderLabels({QStringLiteral("SULLA BILANCIA")});
    lista_->setColumnWidth(0, 220);
    lista_->setRootIsDecorated(false);
    QFont fl = carattere(QStringLiteral("Lucida Console"), 11, true);
    lista_->setFont(fl);
    coloriTesto(lista_, coloreVb(Colori.Colore04), Qt::black);
    lista_->setVisible(true);

    listimg_->setGeometry(tw(3675, 975, 5565, 5190));

    struct Pulsante { int indice; const char* testo; int x, y, w, h; QColor colore; };
    const Pulsante pulsanti[] = {
        {0, "Visualizza file sulla bilancia", 9225, 975, 2490, 615, QColor(199, 216, 241)},
        {1, "Accendi display", 9225, 2400, 2490, 615, QColor(251, 168, 168)},
        {2, "Spegni display", 9225, 1725, 2490, 615, QColor(128, 255, 128)},
        {3, "Cancella immagine dalla bilancia", 600, 6225, 2490, 615, QColor(240, 240, 240)},
        {4, "Reset immagini sulla bilancia", 600, 6900, 2490, 615, QColor(240, 240, 240)},
        {5, "Upload immagini sulla bilancia", 3750, 6225, 2640, 615, QColor(169, 239, 239)},
        {6, "Seleziona tutte", 3750, 6900, 1290, 615, QColor(219, 248, 165)},
        {7, "Nessuna selezione", 5100, 6900, 1290, 615, QColor(254, 199, 220)},
        {8, "Elimina immagini selezionate", 9225, 5475, 2490, 615, QColor(249, 225, 130)},
        {9, "Download immagini dalla bilancia", 6600, 6225, 2565, 615, QColor(255, 192, 255)},
    };
    // cmd_ grows in table order and the connections below index it by position, so moving a row
    // would give its button another row's work.
    for (const Pulsante& p : pulsanti) {
        cmd_ << nuovoPulsante(QString::fromLatin1(p.testo), tw(p.x, p.y, p.w, p.h), p.colore);
    }
    connect(cmd_[0], &QPushButton::clicked, this, &F_IMMAGINI::elenca);
    connect(cmd_[1], &QPushButton::clicked, this, [this] { comandoDisplay(true); });
    connect(cmd_[2], &QPushButton::clicked, this, [this] { comandoDisplay(false); });
    connect(cmd_[5], &QPushButton::clicked, this, &F_IMMAGINI::upload);
    connect(cmd_[6], &QPushButton::clicked, listimg_, &UcListaImmaggini::SelectAll);
    connect(cmd_[7], &QPushButton::clicked, listimg_, &UcListaImmaggini::DeselectAll);
    connect(cmd_[8], &QPushButton::clicked, this, &F_IMMAGINI::eliminaSelezionate);
    connect(cmd_[9], &QPushButton::clicked, this, &F_IMMAGINI::download);
    // The window offers no deletion of files on the scale.
    cmd_[3]->hide();
    cmd_[4]->hide();

    frameStop_->setGeometry(tw(150, 150, 11565, 7365));
    cmdStop_->setGeometry(tw(4350, 4875, 3315, 1095));

    p_ = new QLabel(this);
    p_->setGeometry(tw(1050, 1050, 9630, 6420));
    p_->hide();

    stato(QString());
    stop_ = false;
    ricaricaGriglia(100);

    // Single shot, so that each start made by elenca leads to one fineElenco, which gives back one
    // count and one reserved link.
    timerDir_ = new QTimer(this);
    timerDir_->setSingleShot(true);
    connect(timerDir_, &QTimer::timeout, this, &F_IMMAGINI::fineElenco);
    connect(timer1_, &QTimer::timeout, this, &F_IMMAGINI::timerIniziale);
    timer1_->start(durata(300));
}

F_IMMAGINI::~F_IMMAGINI() = default;

// value() gives a null pointer for an index outside the list instead of failing.
QPushButton* F_IMMAGINI::Cmd(int i) const { return cmd_.value(i); }

QStringList F_IMMAGINI::righeLista() const
{
    QStringList r;
    for (int i = 0; i < lista_->topLevelItemCount(); ++i)
        r << lista_->topLevelItem(i)->text(0);
    return r;
}

// The short form is tried first and keeps the whole line; only a line that fails it is split into
// fields. Lines matching neither form are dropped without notice.
QStringList F_IMMAGINI::righeElenco(const QString& lista)
{
    QStringList righe;
    QStringList linee = lista.split(QStringLiteral("\r\n"));
    // A text that ends in CR LF splits into one extra empty element, which is removed here.
    if (!linee.isEmpty() && linee.last().isEmpty())
        linee.removeLast();
    for (const QString& linea : linee) {
        if (nomeImmagine(linea)) {
            righe << linea;
            continue;
        }
        // A standard long listing: the name is the last of nine fields.
        const QStringList campi = linea.split(u' ', Qt::SkipEmptyParts);
        // The leading "-" marks an ordinary file, so folders ("d") are passed over. "-rw-r--r-- 1
        // root root 545286 Jan 1 10:00 ANI001.BIN" has nine fields and gives "ANI001.BIN"; a name
        // with a blank in it would make ten and drop the line.
        if (campi.size() == 9 && campi.first().startsWith(u'-') && nomeImmagine(campi.last()))
            righe << campi.last();
    }
    return righe;
}

// The row becomes part of a local path in download, so separators and ".." are refused to keep the
// file inside its folder. A row such as "ANI001.BIN 4096", which righeElenco keeps whole, stays
// visible in the list but is not fetched because of its blank.
bool F_IMMAGINI::nomeScaricabile(const QString& riga)
{
    return !riga.isEmpty() && !riga.contains(u' ') && !riga.contains(u'\t') && !riga.contains(u'\\') &&
           !riga.contains(u'/') && !riga.contains(QLatin1String("..")) && riga != QLatin1String(".");
}

// The timer is stopped first, so it cannot fire again while the question is open. When
// primaBilancia gives false, neither the question nor the listing follows.
void F_IMMAGINI::timerIniziale()
{
    timer1_->stop();
    if (primaBilancia() &&
        MsgBox(QStringLiteral("CARICO LISTA IMMAGINI NELLA BILANCIA?"), vbYesNo, QStringLiteral("AVVISO"), 4) ==
            vbYes)
        elenca();
    avviata_ = true;
}

// First half of the listing: checks the scale and its address, reserves the link, sends COMANDO_R
// and leaves the rest to timerDir_. On an early return the local job is destroyed, which gives the
// link back.
void F_IMMAGINI::elenca()
{
    if (jobElenco_)
        return; // the listing started before is still under way
    if (BilanciaCorrente.ID == 0) {
        MsgBox(QStringLiteral("Numero bilancia non inserito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        txt_[0]->setFocus();
        return;
    }
    if (!CONTROLLA_IP(txt_[1]->text())) {
        MsgBox(QStringLiteral("IP NON CORRETTO!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        return;
    }
    auto job = prenotaLink();
    if (!job)
        return;
    Lavoro lavoro(*this);
    APRE_CONNESSIONE();
    if (Connessione.NumErrore != 0) {
        MsgBox(QStringLiteral("Impossibile connettersi alla bilancia!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        return;
    }
    stato(QStringLiteral("AVVIO SERVER FTP SULLA BILANCIA"));
    Connessione.Testo = protocollo::comandoBreve(COMANDO_R);
    Connessione.Risposta.clear();
    // The request travels through the shared fields, so Testo must be set and the old Risposta
    // emptied before this call. The error is read after the pause, so one recorded during it
    // counts too.
    INVIA_MESSAGGIO();
    pausa(500);
    if (Connessione.NumErrore != 0) {
        MsgBox(QStringLiteral("Errore di connessione con la bilancia!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        CHIUDE_CONNESSIONE();
        SVUOTA_CAMPI();
        return;
    }
    CHIUDE_CONNESSIONE();
    // The link stays reserved until the timer's half of the listing ends.
    jobElenco_ = std::move(job);
    // Covers the wait between the two halves, because lavoro ends when this method returns.
    ++lavori_;
    timerDir_->start(durata(700));
}

// Second half of the listing, run by timerDir_: reads the files in THMT by FTP, fills lista_,
// sends COMANDO_S and only then frees the link.
void F_IMMAGINI::fineElenco()
{
    timerDir_->stop();
    Lavoro lavoro(*this);
    --lavori_; // the count taken when the listing started
    ConnessioneT& c = Connessione;
    stato(QStringLiteral("RICHIESTA FILE"));
    APRE_FTP(txt_[1]->text());
    // Clears what the opening left behind, so the folder change and the listing alone decide
    // riuscito.
    c.NumErrore = 0;
    c.DescErrore.clear();
    bool riuscito = false;
    if (IP_OFFLINE(c.IP)) {
        riuscito = true;
        c.ListaFtp.clear();
    } else {
        CAMBIA_CARTELLA_FTP(QStringLiteral("THMT"));
        if (c.NumErrore == 0) {
            c.NumErrore = 0;
            c.DescErrore.clear();
            ELENCA_FILE_FTP();
        }
        // Taken before the pause and the closing, so an error while closing cannot turn a good
        // listing into a failed one.
        riuscito = c.NumErrore == 0;
        pausa(700);
        CHIUDE_FTP();
    }
    stato(riuscito ? QStringLiteral("RICHIESTA FILE COMPLETATA") : QStringLiteral("ERRORE COMUNICAZIONE!"));
    // The old rows go only when there is a new text; an empty one, as for an offline scale, leaves
    // the list as it was.
    if (!c.ListaFtp.isEmpty()) {
        lista_->clear();
        for (const QString& riga : righeElenco(c.ListaFtp)) {
            lista_->addTopLevelItem(new QTreeWidgetItem(QStringList{riga}));
            cedi();
        }
    }
    // COMANDO_S answers the COMANDO_R of the first half whether or not the listing succeeded; only
    // a failed connection skips it.
    APRE_CONNESSIONE();
    if (c.NumErrore == 0) {
        c.Testo = protocollo::comandoBreve(COMANDO_S);
        c.Risposta.clear();
        INVIA_MESSAGGIO();
        CHIUDE_CONNESSIONE();
    }
    // Done last, so the link is still reserved while COMANDO_S goes out. An empty jobElenco_ also
    // lets elenca start again.
    jobElenco_.reset();
}

// Converts first and sends afterwards, so a stop during the conversion sends nothing. Cell 12
// becomes ANI012.BMP and then ANI012.BIN of 6 + 640 x 426 x 2 = 545,286 bytes. A picture that
// fails is recorded and the others go on.
void F_IMMAGINI::upload()
{
    if (!confermaUpload())
        return;
    auto job = prenotaLink();
    if (!job)
        return;
    Lavoro lavoro(*this);
    frameStop_->show();
    frameStop_->raise();
    if (!svuotaCartellaLavoro())
        return;
    stato(QStringLiteral("ESPORTAZIONE IMMAGINI NELLA CARTELLA WORKIMG"));
    const QString cartella = inProgramFolder(QStringLiteral("WORKIMG"));
    // Only what this upload converted goes to the scale.
    QStringList convertiti;
    for (int n = 1; n <= 100; ++n) {
        if (listimg_->Selezionato(n)) {
            // Asked again for each selected cell; one refusal drops the whole upload before the
            // session opens.
            if (!listimg_->stessoBanco()) {
                interrompiUpload();
                return;
            }
            // Counted before the export, so a picture that fails later still counts among those
            // due.
            ++esito_.daInviare;
            listimg_->Esporta(n);
            if (QFileInfo(cartella + u'/' + nomeAni(n, "BMP")).isFile()) {
                stato(QStringLiteral("CONVERSIONE DI ") + nomeAni(n, "BMP"));
                cedi();
                CANCELLA_FILE(cartella + u'/' + nomeAni(n, "BIN"));
                QString motivo;
                if (CONVERTI_IN_BIN(nomeAni(n, "BMP"), nomeAni(n, "BIN"), 640, 426, &motivo))
                    convertiti << nomeAni(n, "BIN");
                else
                    erroreUpload(QStringLiteral("Conversione di ") + nomeAni(n, "BMP") +
                                 QStringLiteral(" non riuscita: ") + motivo);
            } else {
                erroreUpload(QStringLiteral("Esportazione di ") + nomeAni(n, "BMP") + QStringLiteral(" non riuscita"));
            }
        }
        // Made for unselected cells too, nominally 100 x 200 ms = 20 s in all. stop_ is read after
        // it, so a stop requested during the pause takes effect before the next cell.
        pausa(200);
        if (stop_) {
            interrompiUpload();
            return;
        }
        cedi();
    }
    // For an offline scale the work ends here as a finished upload, with the converted files left
    // in WORKIMG.
    if (IP_OFFLINE(Connessione.IP)) {
        fineUpload();
        return;
    }
    const bool fatto = ESEGUI_SESSIONE_FTP(true, [&] {
        // stop_ is read between files, so what was sent before the stop stays sent.
        for (const QString& nome : convertiti) {
            inviaFile(cartella, nome);
            if (stop_)
                break;
        }
    });
    if (fatto)
        fineUpload();
    else
        stato(QStringLiteral("UPLOAD NON RIUSCITO"));
}

// Works in stages, each of which must succeed for every file before the next begins: receive into
// a temporary folder, empty LIBRERIA, move the files in, convert them to BMP. With an empty list
// nothing is received, yet LIBRERIA is still emptied.
void F_IMMAGINI::download()
{
    if (MsgBox(QStringLiteral("Attenzione perdi tutte le immagini gia' caricate!\r\nProseguo?"), vbYesNo,
               QStringLiteral("AVVISO"), 1) != vbYes)
        return;
    const QStringList righe = righeLista();
    QStringList nomi;
    for (const QString& nome : righe)
        if (nomeScaricabile(nome))
            nomi << nome;
    std::unique_ptr<LinkJob> job;
    if (!righe.isEmpty()) {
        job = prenotaLink();
        if (!job)
            return;
    }
    Lavoro lavoro(*this);
    const QString libreria = inProgramFolder(QStringLiteral("LIBRERIA"));
    CREA_CARTELLA(libreria);
    // The files arrive beside LIBRERIA; its old content goes only once
    // every listed file is here.
    QTemporaryDir arrivo(inProgramFolder(QStringLiteral("LIBRERIA_XXXXXX")));
    esito_ = {};
    int ricevuti = 0;
    // Captures by reference, so the message shows the count at the time of the call, such as 3 of
    // 5.
    const auto nonRiuscito = [&] {
        stato(QStringLiteral("DOWNLOAD NON RIUSCITO: RICEVUTI %1 FILE SU %2").arg(ricevuti).arg(nomi.size()));
    };
    if (!righe.isEmpty()) {
        if (!arrivo.isValid()) {
            nonRiuscito();
            MOSTRA_ERRORE(QStringLiteral("Download immagini dalla bilancia non riuscito"),
                          QStringLiteral("Impossibile creare la cartella di arrivo: ") + arrivo.errorString());
            return;
        }
        const bool fatto = ESEGUI_SESSIONE_FTP(false, [&] {
            if (Connessione.NumErrore != 0)
                return; // the log-on was refused: no file can come
            for (const QString& nome : nomi) {
                stato(QStringLiteral("DOWNLOAD DEL FILE: ") + nome);
                // A failed file does not end the loop, so the final message names every file that
                // did not arrive.
                if (RICEVI_FILE_FTP(arrivo.path() + u'/' + nome, nome))
                    ++ricevuti;
                else
                    erroreUpload(QStringLiteral("Download di ") + nome + QStringLiteral(" non riuscito") +
                                 motivoFtp());
            }
        });
        if (!fatto) {
            nonRiuscito();
            REGISTRA_ERRORE(QStringLiteral("Download immagini dalla bilancia non riuscito"),
                            QStringLiteral("Impossibile connettersi alla bilancia"));
            return;
        }
    }
    // The count also catches a refused log-on, which adds nothing to the errors but leaves
    // ricevuti at 0.
    if (!esito_.errori.isEmpty() || ricevuti < nomi.size()) {
        nonRiuscito();
        MOSTRA_ERRORE(esito_.errori.join(QStringLiteral("\r\n")) +
                      QStringLiteral("\r\nFile ricevuti dalla bilancia: %1 su %2").arg(ricevuti).arg(nomi.size()));
        return;
    }
    stato(QStringLiteral("CANCELLO LIBRERIA"));
    SVUOTA_CARTELLA(libreria);
    QStringList nonSpostati;
    // The temporary folder lies beside LIBRERIA, so renaming is enough. Whatever remains in it is
    // deleted with arrivo when the method returns.
    for (const QString& nome : std::as_const(nomi)) {
        QString motivo;
        if (!rinominaFile(arrivo.path() + u'/' + nome, libreria + u'/' + nome, &motivo))
            nonSpostati << nome + QStringLiteral(" (") + motivo + u')';
    }
    if (!nonSpostati.isEmpty()) {
        // Files received but not moved are taken off: 5 received and 2 not moved are reported as 3
        // of 5.
        ricevuti -= static_cast<int>(nonSpostati.size());
        nonRiuscito();
        MOSTRA_ERRORE(QStringLiteral("File non copiati nella cartella LIBRERIA: ") + nonSpostati.join(QStringLiteral(", ")));
        return;
    }
    QStringList nonConvertiti;
    for (const QString& nome : std::as_const(nomi)) {
        stato(QStringLiteral("CONVERTO FILE: ") + nome);
        pausa(300);
        // Cutting three characters keeps the dot: "ANI001.BIN" gives "ANI001." and then
        // "ANI001.BMP".
        const QString bmp = libreria + u'/' + nome.left(nome.size() - 3) + QStringLiteral("BMP");
        QString motivo;
        if (!CONVERTI_IN_BMP(p_, libreria + u'/' + nome, bmp, 640, 426, &motivo))
            nonConvertiti << motivo;
        cedi();
    }
    if (!nonConvertiti.isEmpty()) {
        stato(QStringLiteral("DOWNLOAD NON RIUSCITO: IMMAGINI NON CONVERTITE %1 SU %2")
                  .arg(nonConvertiti.size())
                  .arg(nomi.size()));
        MOSTRA_ERRORE(QStringLiteral("Immagini ricevute ma non convertite"), nonConvertiti.join(QStringLiteral("\r\n")));
        return;
    }
    stato(QStringLiteral("DOWNLOAD CONCLUSO"));
}

// The 100 must match the cells loaded by the constructor and walked by upload.
void F_IMMAGINI::eliminaSelezionate() { eliminaCelleSelezionate(100); }

} // namespace qz
