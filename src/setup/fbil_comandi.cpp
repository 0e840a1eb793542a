// The scale editor's commands: its buttons, the list, the scale number
// confirmed or asked for, the closing, and the page's picture.
#include "fbil.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>

#include "ask.h"
#include "database.h"
#include "lista_sopra.h"
#include "db.h"
#include "errore.h"
#include "figura_file.h"
#include "scrittura.h"
#include "ftx.h"
#include "link.h"
#include "log.h"
#include "finestre.h"
#include "rilascio.h"
#include "seleziona_file.h"
#include "state.h"
#include "util.h"
#include "vb.h"
#include "fbil_dati.h"
#include "fbil_interno.h"

namespace qz {

using namespace fbil;

// Runs button n once the boxes have been read into the working record, so that a command sees what
// was just typed. When a kept command meets a number that does not fit, LEGGI_MASCHERA has already
// shown its error box and the command does not start. The guard on occupata_ comes first, because
// a job that yields lets clicks arrive while it is still using the record.
void FBIL::premuto(int n)
{
    if (occupata_)
        return;
    // "Annulla", "Lista" and "Esci" drop what the window shows: a number
    // that does not fit must not keep the user from them.
    const bool scarta = n == 6 || n == 8 || n == 11;
    if (!LEGGI_MASCHERA(!scarta))
        return;
    switch (n) {
    case 0: pagina(1); break;
    case 1: pagina(2); break;
    case 2: pagina(3); break;
    case 3: pagina(4); break;
    // Button 10 opens page 5, since 4 to 9 belong to the commands: page number and button number
    // agree (n + 1) only for the first four.
    case 10: pagina(5); break;
    case 4: salva(); break;
    case 5: testConnessione(); break;
    case 6: annulla(); break;
    case 7: elimina(); break;
    case 8: lista(); break;
    case 9: trasmetti(); break;
    case 11: chiudi(); break;
    default: break;
    }
}

// The caller has already read the boxes into the record, so the page left behind loses nothing
// when SHOW_BILANCIA draws the new one.
void FBIL::pagina(int16_t p)
{
    paginaCorrente_ = p;
    txt_[2]->setFocus();
    SHOW_BILANCIA();
}

// The saving itself, shared by salva and trasmetti; both test for a doubled IP before they call
// it. True means the row was written and the window was then emptied, so a caller that still needs
// the number, the page or the kind must copy them first.
bool FBIL::sequenzaSalva()
{
    if (scheda_.B.ID == 0) {
        MsgBox(QStringLiteral("Numero bilancia non inserito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        txt_[0]->setFocus();
        return false;
    }
    // Nothing written: the window keeps every value for the user to correct.
    if (!SALVA_BILANCIA(scheda_))
        return false;
    // The scale's row is already written here, so an error in tying it to its counter is shown but
    // does not turn the result into false.
    try {
        ASSOCIA_BANCO(scheda_.B.ID, scheda_.B.NBanco);
    } catch (const std::exception& e) {
        erroreDb(e);
    }
    CONTA_BILANCE();
    AZZERA_BILANCIA();
    SHOW_BILANCIA();
    return true;
}

// Guards the commands that act on the loaded scale. Example: scale 3 is loaded and the user types
// 5 without confirming it; the box gives 5, idConfermato_ is still 3, and the command stops with
// the focus back on the number. Text that is no number, or no scale loaded, ends the same way.
bool FBIL::numeroConfermato()
{
    int16_t numero = 0;
    const QString testo = txt_[0]->text();
    if (flgCaricata_ && IsNumeric(testo) && numeroCorto(testo, numero) && numero == idConfermato_)
        return true;
    MsgBox(QStringLiteral("Numero bilancia non inserito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
    txt_[0]->setFocus();
    return false;
}

void FBIL::salva()
{
    // A number typed but not confirmed loaded nothing: the pages still hold
    // the scale last shown and would overwrite that number's row.
    if (!numeroConfermato())
        return;
    // A failed check counts as a refusal: when the database cannot tell whether the IP is taken,
    // nothing is saved.
    try {
        if (VERIFICA_IP_DOPPIO(scheda_.B.ID, scheda_.B.NBanco, scheda_.IP)) {
            MsgBox(QStringLiteral("IP gia' presente!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
            return;
        }
    } catch (const std::exception& e) {
        erroreDb(e);
        return;
    }
    sequenzaSalva();
}

// Tries the address and port as they stand in the window, saved or not, whereas trasmetti looks
// the address up by scale number. The cheap tests come first, so the link is claimed only for an
// IP that passed CONTROLLA_IP.
void FBIL::testConnessione()
{
    if (!numeroConfermato())
        return;
    if (scheda_.B.ID == 0) {
        MsgBox(QStringLiteral("Numero bilancia non inserito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        txt_[0]->setFocus();
        return;
    }
    if (!CONTROLLA_IP(scheda_.IP)) {
        MsgBox(QStringLiteral("IP NON CORRETTO!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        return;
    }
    // The job lives to the end of the method, so it spans opening, message and closing. When it
    // could not be had, the method leaves before it touches Connessione, which is shared with the
    // other users of the link.
    LinkJob job;
    if (!job.ok()) {
        avvisaLinkOccupato();
        return;
    }
    // The waits yield: no other command of this window runs meanwhile.
    occupata_ = true;
    Connessione.IP = scheda_.IP;
    Connessione.Porta = scheda_.Porta;
    APRE_CONNESSIONE();
    if (Connessione.NumErrore != 0) {
        occupata_ = false;
        MsgBox(QStringLiteral("Impossibile connettersi alla bilancia!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        return;
    }
    // A single space is enough as a message: the test looks only at NumErrore after the sending
    // and does not read the answer. The old answer is cleared beforehand.
    Connessione.Testo = QByteArray(" ");
    Connessione.Risposta.clear();
    INVIA_MESSAGGIO();
    if (Connessione.NumErrore == 0)
        MsgBox(QStringLiteral("Bilancia correttamente connessa!"), vbOKOnly, QStringLiteral("QZ"), 1);
    else
        MsgBox(QStringLiteral("Errore di connessione con la bilancia!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
    // Closed after either outcome of the message, and occupata_ falls only afterwards, so no
    // button of this window can start while the connection is still in use.
    CHIUDE_CONNESSIONE();
    occupata_ = false;
}

void FBIL::annulla()
{
    AZZERA_BILANCIA();
    SHOW_BILANCIA();
}

// The refusals run from the general to the particular: no scale, a number not confirmed, a scale
// that has no row yet, and scale 1, which must stay. Each puts the focus back on the number box
// and leaves the window's values alone.
void FBIL::elimina()
{
    if (scheda_.B.ID == 0) {
        MsgBox(QStringLiteral("Bilancia inesistente!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        txt_[0]->setFocus();
        return;
    }
    if (!numeroConfermato())
        return;
    if (scheda_.FlgNuova) {
        MsgBox(QStringLiteral("La bilancia è nuova!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        txt_[0]->setFocus();
        return;
    }
    if (scheda_.B.ID == 1) {
        MsgBox(QStringLiteral("La prima bilancia non è cancellabile!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        txt_[0]->setFocus();
        return;
    }
    try {
        DISSOCIA_ED_ELIMINA_BILANCIA(scheda_.B.ID);
    } catch (const std::exception& e) {
        erroreDb(e);
    }
    CONTA_BILANCE();
    AZZERA_BILANCIA();
    SHOW_BILANCIA();
}

// Works as a switch: with the list already open, the button only takes it away. Otherwise the
// window is emptied before the list is laid over it, so whatever was typed and not saved is
// dropped even if no row is then chosen.
void FBIL::lista()
{
    if (lista_) {
        rilasciaVista(lista_);
        txt_[0]->setFocus();
        return;
    }
    if (numeroScale_ == 0) {
        MsgBox(QStringLiteral("Nessun articolo inserito!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        txt_[0]->setFocus();
        return;
    }
    AZZERA_BILANCIA();
    SHOW_BILANCIA();

    lista_ = nuovaLista(this);
    // The rows are all fetched before the first item is made, so a database error gives its
    // message and then an empty list, which the same button closes.
    try {
        for (const RigaListaBilance& r : RIGHE_LISTA_BILANCE()) {
            auto* riga = new QListWidgetItem(r.testo, lista_);
            // The scale number travels with the row as data, so listaClick need not take it out of
            // the displayed text.
            riga->setData(Qt::UserRole, r.id);
        }
    } catch (const std::exception& e) {
        erroreDb(e);
    }
    connect(lista_, &QListWidget::itemClicked, this, &FBIL::listaClick);
    listaSopra(lista_, [this](int riga) { listaClick(lista_->item(riga)); });
    lista_->raise();
    lista_->show();
}

// Serves both the mouse and the handler given to listaSopra. The latter goes through item(), which
// gives null for a row that does not exist, hence the test.
void FBIL::listaClick(QListWidgetItem* riga)
{
    if (!riga || occupata_)
        return;
    // The number is read before the list is released, because the rows belong to the list and must
    // not be used after it. From there on the choice is handled like a number typed and confirmed.
    const int numero = riga->data(Qt::UserRole).toInt();
    txt_[0]->setText(QString::number(numero));
    qz::rilasciaVista(lista_);
    confermaCodice();
}

// Optional save, sending, then reload. The reload at the end loads the scale into the record
// again, so it matters whether the user chose to save: after a No, the sending and the reload do
// not work from the edits in the window.
void FBIL::trasmetti()
{
    const int16_t id = scheda_.B.ID;
    if (id == 0 || !numeroConfermato())
        return;
    try {
        if (VERIFICA_IP_DOPPIO(id, scheda_.B.NBanco, scheda_.IP)) {
            MsgBox(QStringLiteral("IP gia' presente!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
            return;
        }
    } catch (const std::exception& e) {
        erroreDb(e);
        return;
    }
    // Page and kind are copied, like the number above, because sequenzaSalva empties the window;
    // everything after the save works from these copies.
    const int16_t pagina = paginaCorrente_;
    const int16_t tipo = tipoInvio_;
    // Only a Yes runs the save, as && stops at the first false. A No goes straight on to the
    // second question.
    if (MsgBox(QStringLiteral("Salvo prima di inviare?"), vbYesNo, QStringLiteral("QZ"), 4) == vbYes &&
        !sequenzaSalva())
        return;   // nothing saved: the window keeps its values and nothing is sent
    tipoInvio_ = tipo;
    if (MsgBox(QStringLiteral("Trasmetto configurazione alla bilancia?"), vbYesNo, QStringLiteral("QZ"), 4) != vbYes)
        return;

    // Only a page's own kind goes out: without a page shown there is nothing to send.
    const bool tipoValido = tipo >= TIPO_INTESTAZIONE && tipo <= TIPO_LOGO_BILANCIA;
    try {
        QString ip, porta;
        // The address comes from the lookup by id and not from scheda_, which may have been
        // emptied by the save. With no address, no valid kind or a busy link the sending is
        // skipped and the scale is still shown again below.
        if (INDIRIZZO_BILANCIA(id, ip, porta) && tipoValido) {
            if (LINK_LIBERO()) {
                Connessione.IP = ip;
                Connessione.Porta = porta;
                RichiestaT richiesta;
                richiesta.Tipo = tipo;
                richiesta.IdBilDest = id;
                // Raised around the transmission window only. The handler below lowers it as well,
                // since an exception would otherwise leave this window refusing its commands and
                // its closing.
                occupata_ = true;
                FTX::apri(proprietarioDialoghi(this), richiesta);
                occupata_ = false;
            }
        }
    } catch (const std::exception& e) {
        occupata_ = false;
        erroreDb(e);
    }

    // Example: scale 3 sent from page 4. The 3 goes back into the box, confermaCodice loads it and
    // shows page 1, then page 4 is restored and the focus moves to that page's first box. If the
    // load failed, the window stays as confermaCodice left it.
    txt_[0]->setText(QString::number(id));
    confermaCodice();
    if (!flgCaricata_)
        return;
    paginaCorrente_ = pagina;
    SHOW_BILANCIA();
    muovi(primoDellaPagina(pagina));
}

void FBIL::confermaCodice()
{
    QLineEdit* t = txt_[0];
    const QString testo = t->text();
    if (!IsNumeric(testo)) {
        MsgBox(QStringLiteral("CODICE ERRATO!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        t->clear();
        t->setFocus();
        return;
    }
    // The limits are tested on the double, before the cast to int16_t, because converting a value
    // outside that type's range is undefined.
    const double numero = Val(testo);
    if (numero > NUMERO_MASSIMO_BILANCIA) {
        MsgBox(QStringLiteral("CODICE TROPPO GRANDE!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        t->clear();
        t->setFocus();
        return;
    }
    if (numero < 0) {
        MsgBox(QStringLiteral("CODICE ERRATO!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        t->clear();
        t->setFocus();
        return;
    }
    try {
        CARICA_BILANCIA(scheda_, static_cast<int16_t>(numero), -1);
    } catch (const std::exception& e) {
        erroreDb(e);
        return;
    }
    // Set only after the load succeeded; from here numeroConfermato accepts this number and the
    // commands may act on it.
    idConfermato_ = static_cast<int16_t>(numero);
    mostraCaricata();
    box_[0]->setFocus();
}

void FBIL::mostraCaricata()
{
    if (!scheda_.FlgNuova) {
        immagine_->svuota();
        if (scheda_.FlgImmagine) {
            // The stored bytes, which "Salva" stores again, not the file
            // another program may have replaced since.
            QString motivo;
            const QImage salvata = caricaFiguraDati(scheda_.Immagine, &motivo);
            if (salvata.isNull())
                REGISTRA_ERRORE(QStringLiteral("Immagine della bilancia %1 non mostrata").arg(scheda_.B.ID),
                                motivo.isEmpty() ? QStringLiteral("formato non riconosciuto") : motivo);
            immagine_->setSfondo(salvata);
        }
    }
    pubblica();
    RIEMPI_MASCHERA();
    if (scheda_.FlgNuova)
        MsgBox(QStringLiteral("NUOVA BILANCIA!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    paginaCorrente_ = 1;
    SHOW_BILANCIA();
}

// Entry for other windows. Counter and number are settled first: 0 or less becomes the current
// counter, and number 0 becomes the one TROVA_CODICE finds, within the same try so that a database
// error there is reported too.
void FBIL::SELEZIONA_BILANCIA(int16_t CodiceRichiesto, int16_t Banco)
{
    if (occupata_)
        return;
    if (Banco <= 0)
        Banco = StatoProgramma.BANCO;
    SCRIVI_LOG_TX(QStringLiteral("SELEZIONA_BILANCIA"),
                  QStringLiteral("Bilancia richiesta = %1 Banco = %2").arg(CodiceRichiesto).arg(Banco));
    try {
        if (CodiceRichiesto == 0)
            CodiceRichiesto = TROVA_CODICE();
        txt_[0]->setText(QString::number(CodiceRichiesto));
        CARICA_BILANCIA(scheda_, CodiceRichiesto, Banco);
    } catch (const std::exception& e) {
        erroreDb(e);
        return;
    }
    idConfermato_ = CodiceRichiesto;
    mostraCaricata();
    txt_[0]->setText(QString::number(CodiceRichiesto));
}

// Inside the main window the frame has to be closed, not just its content, or an empty frame would
// remain. The frame asks its content in turn, so closeEvent decides in both cases.
void FBIL::chiudi()
{
    if (auto* s = qobject_cast<QMdiSubWindow*>(parentWidget()))
        s->close();
    else
        close();
}

void FBIL::closeEvent(QCloseEvent* e)
{
    if (occupata_) {
        e->ignore();
        return;
    }
    // With this setting on, a loaded scale keeps the window open, whether or not anything in it
    // was changed.
    if (Setting.FLG_OBBLIGA_SAVE && flgCaricata_) {
        MsgBox(QStringLiteral("SALVA o ANNULLA prima di uscire!"), vbOKOnly, QStringLiteral("QZ"), 3);
        e->ignore();
        return;
    }
    e->accept();
}

// ---------------------------------------------------------------------------
// Picture

void FBIL::scegliImmagine()
{
    if (occupata_ || !numeroConfermato())
        return;
    const QString file = SELEZIONA_FILE(this, false, QStringLiteral("SELEZIONA IMMAGINE"), FILTRO_FIGURE());
    if (file.isEmpty()) {
        immagine_->cancellaDisegno();
    } else {
        QString motivo;
        const QImage letta = caricaFigura(file, &motivo, true);
        if (letta.isNull()) {
            // A file of no picture format changes nothing, silently; a
            // damaged or too large picture is told.
            if (!motivo.isEmpty())
                MOSTRA_ERRORE(QStringLiteral("Immagine non caricata: ") + QFileInfo(file).fileName(), motivo);
        } else {
            // Stretched to exactly the size of the picture box, without keeping proportions: a
            // 1200 x 500 picture is halved evenly, while a 600 x 500 one is squashed to half its
            // height.
            const QImage scalata = letta.scaled(600, 250, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(QImage::Format_RGB888);
            const QByteArray dati = datiBmp(scalata);
            // The picture is taken only with its working file written whole:
            // what "Salva" stores is what the box shows.
            const QString lavoro = FILE_IMMAGINE_BILANCIA(idConfermato_);
            QString perche;
            if (dati.isEmpty()) {
                MOSTRA_ERRORE(QStringLiteral("Immagine non caricata: ") + QFileInfo(file).fileName(),
                              QStringLiteral("Immagine non convertibile in BMP"));
            } else if (!scriviFileIntero(lavoro, dati, &perche)) {
                MOSTRA_ERRORE(QStringLiteral("Immagine non caricata: impossibile scrivere ") + lavoro, perche);
            } else {
                immagine_->setDisegno(scalata);
                scheda_.Immagine = dati;
                scheda_.FlgImmagine = true;
            }
        }
    }
    immagine_->update();
}

void FBIL::cancellaImmagine()
{
    if (occupata_ || !numeroConfermato())
        return;
    // Database first: if that fails, the file, the record and the box all keep the picture.
    try {
        CANCELLA_IMMAGINE_DB(idConfermato_, true);
    } catch (const std::exception& e) {
        erroreDb(e);
        return;
    }
    CANCELLA_FILE(FILE_IMMAGINE_BILANCIA(idConfermato_));
    scheda_.Immagine.clear();
    immagine_->svuota();
}

} // namespace qz
