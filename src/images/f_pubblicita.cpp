/*
 * Turns the selected pictures of a ten-cell grid into one animation file and sends it to the
 * scale. The upload exports each selected cell to WORKIMG and enters its name in the global
 * FotogrammiPubblicita, which GENERA_PUBBLICITA then reads to stack the frames. The names must
 * therefore be cleared and filled again before each generation. A single failed export ends the
 * upload, since the frames only make sense together.
 */
#include "f_pubblicita.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ask.h"
#include "conversione_vestra.h"
#include "link.h"
#include "paths.h"
#include "state.h"
#include "uclistaimmaggini.h"
#include "colori_qt.h"

namespace qz {

F_PUBBLICITA::F_PUBBLICITA(QWidget* parent) : FinestraImmagini(parent)
{
    setWindowTitle(QStringLiteral("  GESTIONE PUBBLICITA' VESTRA"));
    setFont(carattere(QStringLiteral("Arial"), 11.25, true));

    // Bold like the window's own font, which these took on before.
    const QFont fl = carattere(QStringLiteral("Monofonto"), 11.25, true);
    label1_[0]->setGeometry(tw(450, 150, 2000, 300));
    label1_[1]->setGeometry(tw(2850, 150, 2500, 300));
    label1_[0]->setFont(fl);
    label1_[1]->setFont(fl);
    label1_[0]->adjustSize();
    label1_[1]->adjustSize();
    txt_[0]->setGeometry(tw(675, 450, 1290, 360));
    txt_[1]->setGeometry(tw(2550, 450, 3015, 360));
    listimg_->setGeometry(tw(600, 975, 5565, 4290));

    struct Pulsante { int indice; const char* testo; int x, y, w, h; QColor colore; bool verdana; };
    const Pulsante pulsanti[] = {
        {0, "Accendi Display", 6225, 1950, 1440, 915, QColor(251, 168, 168), true},
        {1, "Spegni Display", 6225, 900, 1440, 915, QColor(219, 248, 165), true},
        {2, "Upload immagini sulla bilancia", 600, 5475, 5490, 615, QColor(169, 239, 239), false},
        {3, "Seleziona tutte", 600, 6150, 2790, 765, QColor(219, 248, 165), false},
        {4, "Nessuna selezione", 3450, 6150, 2640, 765, QColor(254, 199, 220), false},
        {5, "Elimina immagini selezionate", 600, 6975, 5490, 615, QColor(249, 225, 130), false},
    };
    // The connections below use the position in cmd_, so the table's rows must keep their order.
    for (const Pulsante& p : pulsanti) {
        QFont fb = p.verdana ? carattere(QStringLiteral("Verdana"), 9, true) : carattere(QStringLiteral("Monofonto"), 14.25, true);
        cmd_ << nuovoPulsante(QString::fromLatin1(p.testo), tw(p.x, p.y, p.w, p.h), p.colore, &fb);
    }
    connect(cmd_[0], &QPushButton::clicked, this, [this] { comandoDisplay(true); });
    connect(cmd_[1], &QPushButton::clicked, this, [this] { comandoDisplay(false); });
    connect(cmd_[2], &QPushButton::clicked, this, &F_PUBBLICITA::upload);
    connect(cmd_[3], &QPushButton::clicked, listimg_, &UcListaImmaggini::SelectAll);
    connect(cmd_[4], &QPushButton::clicked, listimg_, &UcListaImmaggini::DeselectAll);
    connect(cmd_[5], &QPushButton::clicked, this, &F_PUBBLICITA::eliminaSelezionate);

    frameStop_->setGeometry(tw(150, 150, 8565, 7440));
    cmdStop_->setGeometry(tw(2550, 5025, 3315, 1095));

    stato(QString());
    stop_ = false;
    listimg_->setFlgPubblicita(true);
    ricaricaGriglia(10);

    // Stopped at its first firing, so the start-up work runs once. The result of primaBilancia is
    // not needed, as no listing follows here.
    connect(timer1_, &QTimer::timeout, this, [this] {
        timer1_->stop();
        primaBilancia();
        avviata_ = true;
    });
    timer1_->start(durata(300));
}

F_PUBBLICITA::~F_PUBBLICITA() = default;

QPushButton* F_PUBBLICITA::Cmd(int i) const { return cmd_.value(i); }

// Looser than the rule for downloaded names, because blanks inside are allowed: "SPOT 1.BIN"
// passes, while "C:SPOT.BIN", "A..B" and a name of blanks alone are refused. The trimming serves
// the test only; the name is used as it stands.
bool F_PUBBLICITA::nomeAnimazioneValido(const QString& nome)
{
    // Control characters (TAB among them) are refused by the FTP layer.
    for (const QChar c : nome)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    return !nome.trimmed().isEmpty() && !nome.contains(u'/') && !nome.contains(u'\\') &&
           !nome.contains(QLatin1String("..")) && !nome.contains(u':') && nome != QLatin1String(".");
}

// Every check and export comes before the FTP session, so a stop or a failed export leaves the
// scale's animation untouched.
void F_PUBBLICITA::upload()
{
    if (!confermaUpload())
        return;
    // The setting names a file inside WORKIMG and on the scale, nothing else.
    const QString nomeFile = Setting.NOME_PUBBLICITA;
    if (!nomeAnimazioneValido(nomeFile)) {
        MsgBox(QStringLiteral("Nome file pubblicita' non valido: ") + nomeFile, vbOKOnly, QStringLiteral("ERRORE"),
               3);
        return;
    }
    auto job = prenotaLink();
    if (!job)
        return;
    Lavoro lavoro(*this);
    frameStop_->show();
    frameStop_->raise();
    // The array outlives the upload, so without this a frame chosen last time but not now would
    // join the new animation.
    for (QString& s : FotogrammiPubblicita)
        s.clear();
    if (!svuotaCartellaLavoro())
        return;
    stato(QStringLiteral("ESPORTAZIONE IMMAGINI NELLA CARTELLA WORKIMG"));
    const QString cartella = inProgramFolder(QStringLiteral("WORKIMG"));
    // One file goes to the scale, however many frames it holds.
    esito_.daInviare = 1;
    for (int k = 1; k <= 10; ++k) {
        if (listimg_->Selezionato(k)) {
            if (!listimg_->stessoBanco()) {
                interrompiUpload();
                return;
            }
            const QString nome = UcListaImmaggini::nomeFileCella(k, true);
            QString motivo;
            if (!listimg_->Esporta(k, &motivo)) {
                // A frame left out would send another animation than the one chosen.
                erroreUpload(QStringLiteral("Esportazione di ") + nome + QStringLiteral(" non riuscita") +
                             (motivo.isEmpty() ? QString() : QStringLiteral(": ") + motivo));
                fineUpload();
                return;
            }
            // The cell number is the index, so gaps stay empty and the order is kept. Cells 2 and
            // 5 fill elements 2 and 5 and give two frames, a file of 6 + 650 x 430 x 2 x 2 =
            // 1,118,006 bytes.
            FotogrammiPubblicita[static_cast<size_t>(k)] = nome;
            if (QFileInfo(cartella + u'/' + nome).isFile()) {
                stato(QStringLiteral("GEMERA ") + nome);
                cedi();
            }
        }
        // stop_ is read after the pause, so a stop requested meanwhile ends the upload before the
        // next cell.
        pausa(200);
        if (stop_) {
            interrompiUpload();
            return;
        }
        cedi();
    }
    stato(QStringLiteral("GENERA PUBBLICITA IN ") + nomeFile);
    const QString animazione = cartella + u'/' + nomeFile;
    QString motivo;
    // Also false when no frame was named, since nothing is written then. linfo_ shows the progress
    // of the writing.
    const bool generata = GENERA_PUBBLICITA(animazione, 650, 430, linfo_, &motivo);
    if (!generata)
        erroreUpload(QStringLiteral("Animazione ") + nomeFile + QStringLiteral(" non generata: ") + motivo);
    if (IP_OFFLINE(Connessione.IP)) {
        fineUpload();
        return;
    }
    // The session is opened even when the generation failed, but then no file is sent and
    // fineUpload follows with the error already recorded.
    const bool fatto = ESEGUI_SESSIONE_FTP(true, [&] {
        if (generata)
            inviaFile(cartella, nomeFile);
        cedi();
    });
    if (fatto)
        fineUpload();
    else
        stato(QStringLiteral("UPLOAD NON RIUSCITO"));
}

// The 10 must match the cells loaded by the constructor, the loop in upload and the usable
// elements 1 to 10 of FotogrammiPubblicita.
void F_PUBBLICITA::eliminaSelezionate() { eliminaCelleSelezionate(10); }

} // namespace qz
