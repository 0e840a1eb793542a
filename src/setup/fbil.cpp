// The scale editor: its loading, the display of a page and the transfers
// between the controls and the working record.
#include "fbil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <limits>

#include "ask.h"
#include "clsdigit2txt.h"
#include "database.h"
#include "db.h"
#include "fuoco.h"
#include "link.h"
#include "log.h"
#include "finestre.h"
#include "registra_fbil.h"
#include "state.h"
#include "util.h"
#include "vb.h"
#include "colori_qt.h"
#include "fbil_interno.h"

namespace qz {

using namespace fbil;

namespace {

// A list's position, -1 when it has no such item.
int posizione(int valore, int voci) { return valore >= 0 && valore < voci ? valore : -1; }

// A digit text without its leading zeros ("0" when nothing is left).
QString cifreSenzaZeri(const QString& testo)
{
    // Keeps the digits and drops everything else, then strips zeros from the left: "0080" gives
    // "80", "000" gives "0" and an empty text gives "0".
    QString d;
    for (QChar ch : testo)
        if (ch.isDigit())
            d += ch;
    // Stopping at one character keeps the last zero, so a text of zeros does not become empty.
    while (d.size() > 1 && d.startsWith(u'0'))
        d.remove(0, 1);
    return d.isEmpty() ? QStringLiteral("0") : d;
}

bool linkOccupato()
{
    // Asks the shared link object, so a job started from elsewhere counts as well.
    return ScaleLink::corrente().occupato();
}

} // namespace

// Returns false and leaves valore untouched when the number does not fit, which lets
// LEGGI_MASCHERA() keep the old value.
bool fbil::numeroCorto(const QString& testo, int16_t& valore)
{
    // Held as a double so that the range is tested before the narrowing: 32767 passes, while 40000
    // is refused instead of wrapping to a negative number.
    const double v = Val(testo);
    if (v > std::numeric_limits<int16_t>::max() || v < std::numeric_limits<int16_t>::min())
        return false;
    valore = static_cast<int16_t>(v);
    return true;
}

// ---------------------------------------------------------------------------
// Loading

FBIL::FBIL(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("GESTIONE BILANCE"));
    setFont(carattere(QStringLiteral("Arial"), 15));
    sfondo(this, coloreVb(Colori.Colore08));

    paginaCorrente_ = 1;
    tipoInvio_ = 0;
    // One digit buffer per element, set for whole numbers without separators; AZZERA_BILANCIA()
    // clears them all, so they must exist before it is called.
    for (auto& c : cifre_) {
        c = std::make_unique<ClsDigit2Txt>();
        c->setNumeroDecimali(0);
        c->setSeparatoreDecimali(QString());
        c->setCifreRaggruppate(0);
        c->setSeparatoreRaggruppate(QString());
    }
    SVUOTA_BILANCIA(scheda_);
    // The colouring goes by widget type: line edits change background, checkboxes change caption
    // colour, and other widgets are left alone.
    fuoco_ = std::make_unique<FuocoFinestra>(this, [](QWidget* w, bool dentro) {
        if (auto* l = qobject_cast<QLineEdit*>(w))
            sfondo(l, dentro ? Giallo : Bianco, QPalette::Base);
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            coloreScritte(c, dentro ? Giallo : coloreVb(Colori.Colore11));
    });

    CREA_CONTROLLI();
    // Needs the controls, because it changes the caption of bt_[9] and empties the image. It also
    // replaces page 1 set above with -1, so the window opens without a page.
    AZZERA_BILANCIA();
    CONTA_BILANCE();

    // The first display waits for a single 100 ms shot, so it happens only once the constructor
    // has returned and the event loop runs.
    timer1_ = new QTimer(this);
    timer1_->setSingleShot(true);
    timer1_->setInterval(100);
    connect(timer1_, &QTimer::timeout, this, &FBIL::primoGiro);
    timer1_->start();
}

FBIL::~FBIL() = default;

// The five accessors return null for an index outside their array, so callers can probe without
// knowing its size.
QLabel* FBIL::LBL(int i) const { return i >= 0 && i < int(lbl_.size()) ? lbl_[i] : nullptr; }
QLineEdit* FBIL::TXT(int i) const { return i >= 0 && i < int(txt_.size()) ? txt_[i] : nullptr; }
QComboBox* FBIL::BOX(int i) const { return i >= 0 && i < int(box_.size()) ? box_[i] : nullptr; }
QCheckBox* FBIL::CHK(int i) const { return i >= 0 && i < int(chk_.size()) ? chk_[i] : nullptr; }
QPushButton* FBIL::BT(int i) const { return i >= 0 && i < int(bt_.size()) ? bt_[i] : nullptr; }

void FBIL::primoGiro()
{
    timer1_->stop();
    if (txt_[0])
        txt_[0]->setFocus();
    SHOW_BILANCIA();
    // Set last, so the window counts as ready only after its first display is complete.
    pronta_ = true;
}

// ---------------------------------------------------------------------------
// Display

void FBIL::SHOW_BILANCIA()
{
    // Everything is hidden first and each page then shows only its own controls, so a control
    // added to a page needs no hiding code in the others.
    NASCONDI_CONTROLLI();
    // Page -1 is the state without a scale: the boxes for number, port and address are emptied and
    // the focus waits on the first.
    if (paginaCorrente_ == -1) {
        txt_[0]->clear();
        txt_[1]->clear();
        txt_[2]->clear();
        box_[0]->setCurrentIndex(0);
        txt_[0]->setFocus();
        return;
    }
    const BilanciaCorrenteT& b = scheda_.B;
    txt_[1]->setText(scheda_.Porta);
    txt_[2]->setText(scheda_.IP);
    // A stored model outside the list becomes -1, no selection; LEGGI_MASCHERA() then leaves the
    // stored value alone.
    box_[0]->setCurrentIndex(posizione(b.Modello, box_[0]->count()));
    lbl_[111]->show();
    txt_[51]->show();
    txt_[51]->setText(QString::number(b.NBanco));
    // The buttons of pages 1 to 5 are not consecutive in bt_: page 4 is bt_[3] but page 5 is
    // bt_[10]. The button of the current page gets the other colour.
    const int pagine[5] = {0, 1, 2, 3, 10};
    for (int k = 0; k < 5; ++k) {
        QPushButton* p = bt_[pagine[k]];
        sfondo(p, coloreVb(k + 1 == paginaCorrente_ ? Colori.Colore05 : Colori.Colore02), QPalette::Button);
        p->show();
    }
    // Each page sets tipoInvio_ and the caption of bt_[9] together; changing one without the other
    // would make the button announce something different from the selected type.
    switch (paginaCorrente_) {
    case 1:
        for (int i = 4; i <= 6; ++i)
            lbl_[i]->show();
        // The ten heading rows are elements 21 to 30 of the record. Row 3 is TestiFissi[23], shown
        // in txt_[13] with its alignment in box_[13], bold in chk_[13] and size in box_[23].
        for (int n = 1; n <= 10; ++n) {
            txt_[10 + n]->setText(b.TestiFissi[20 + n]);
            box_[10 + n]->setCurrentIndex(posizione(b.Allinea[20 + n], 3));
            chk_[10 + n]->setChecked(b.FlgBold[20 + n] != 0);
            box_[20 + n]->setCurrentIndex(posizione(b.Dimensioni[20 + n], 5));
            txt_[10 + n]->show();
            box_[10 + n]->show();
            chk_[10 + n]->show();
            box_[20 + n]->show();
        }
        lbl_[7]->show();
        lbl_[8]->show();
        txt_[25]->setText(QString::number(b.NumLineeInt));
        txt_[26]->setText(QString::number(b.NumLineeCima));
        txt_[25]->show();
        txt_[26]->show();
        tipoInvio_ = TIPO_INTESTAZIONE;
        bt_[9]->setText(QStringLiteral("Trasmetti Intestazione"));
        break;
    case 2:
        lbl_[12]->show();
        for (int n = 1; n <= 5; ++n) {
            lbl_[20 + n]->show();
            chk_[50 + n]->setChecked(b.CorpoBold[n] != 0);
            box_[30 + n]->setCurrentIndex(posizione(b.CorpoDimensioni[n], 5));
            chk_[50 + n]->show();
            box_[30 + n]->show();
        }
        // Called after the boxes of this page have received the record's values.
        AGGIORNA_ANTEPRIMA();
        tipoInvio_ = TIPO_CORPO;
        bt_[9]->setText(QStringLiteral("Trasmetti Corpo Scont."));
        break;
    case 3:
        // Flags 1 to 16 sit in chk_[31] to chk_[46], below the bold boxes of page 2, which start
        // at chk_[51].
        for (int n = 1; n <= 16; ++n) {
            chk_[30 + n]->setChecked(b.FlagBil[n] != 0);
            chk_[30 + n]->show();
        }
        lbl_[9]->show();
        txt_[27]->setText(b.Barcode);
        txt_[27]->show();
        tipoInvio_ = TIPO_OPZIONI;
        bt_[9]->setText(QStringLiteral("Trasmetti Opzioni"));
        break;
    case 4:
        lbl_[10]->show();
        lbl_[11]->show();
        // Two columns of ten: texts 1 to 10 in txt_[31] to txt_[40], texts 11 to 20 in txt_[41] to
        // txt_[50].
        for (int n = 1; n <= 10; ++n) {
            txt_[30 + n]->setText(b.TestiFissi[n]);
            txt_[40 + n]->setText(b.TestiFissi[10 + n]);
            txt_[30 + n]->show();
            txt_[40 + n]->show();
        }
        tipoInvio_ = TIPO_TESTI_FISSI;
        bt_[9]->setText(QStringLiteral("Trasmetti Testi Fissi"));
        break;
    case 5:
        lImmagine_->show();
        immagine_->show();
        buttonDelImg_->show();
        tipoInvio_ = TIPO_LOGO_BILANCIA;
        bt_[9]->setText(QStringLiteral("Invia immagine"));
        break;
    default:
        break;
    }
}

// Drops the current scale and returns to page -1. It does not redraw, so the caller must call
// SHOW_BILANCIA() for the window to follow.
void FBIL::AZZERA_BILANCIA()
{
    // Read before anything is reset, since the lines below clear the flag, the record and the
    // confirmed number. A loaded scale goes by its confirmed number, otherwise the record's own is
    // used.
    const int16_t id = flgCaricata_ ? idConfermato_ : scheda_.B.ID;
    tipoInvio_ = 0;
    bt_[9]->setText(QStringLiteral("Trasmetti"));
    scheda_.FlgNuova = false;
    flgCaricata_ = false;
    paginaCorrente_ = -1;
    // Without a positive number there is no scale whose image file could be deleted.
    if (id > 0)
        CANCELLA_FILE(FILE_IMMAGINE_BILANCIA(id));
    immagine_->svuota();
    SVUOTA_BILANCIA(scheda_);
    idConfermato_ = 0;
    for (auto& c : cifre_)
        c->Clear();
    // Last, so that the shared records receive the emptied scale and not the old one.
    pubblica();
}

// Fills the controls of the heading, body, option and fixed text pages at once, hidden ones
// included. LEGGI_MASCHERA() reads them all whatever page is shown, so a page left unfilled would
// put stale values into the record. Port, address and bench number are filled by SHOW_BILANCIA().
void FBIL::RIEMPI_MASCHERA()
{
    const BilanciaCorrenteT& b = scheda_.B;
    for (int n = 1; n <= 10; ++n) {
        txt_[10 + n]->setText(b.TestiFissi[20 + n]);
        // An alignment outside 0 to 2, or a size outside 0 to 4 below, leaves the list without a
        // selection.
        box_[10 + n]->setCurrentIndex(posizione(b.Allinea[20 + n], 3));
        chk_[10 + n]->setChecked(b.FlgBold[20 + n] != 0);
        box_[20 + n]->setCurrentIndex(posizione(b.Dimensioni[20 + n], 5));
    }
    txt_[25]->setText(QString::number(b.NumLineeInt));
    txt_[26]->setText(QString::number(b.NumLineeCima));
    for (int n = 1; n <= 5; ++n) {
        chk_[50 + n]->setChecked(b.CorpoBold[n] != 0);
        box_[30 + n]->setCurrentIndex(posizione(b.CorpoDimensioni[n], 5));
    }
    AGGIORNA_ANTEPRIMA();
    for (int n = 1; n <= 16; ++n)
        chk_[30 + n]->setChecked(b.FlagBil[n] != 0);
    txt_[27]->setText(b.Barcode);
    for (int n = 1; n <= 10; ++n) {
        txt_[30 + n]->setText(b.TestiFissi[n]);
        txt_[40 + n]->setText(b.TestiFissi[10 + n]);
    }
    box_[0]->setCurrentIndex(posizione(b.Modello, box_[0]->count()));
    // From here LEGGI_MASCHERA() takes the scale's number from idConfermato_ and no longer from
    // the box.
    flgCaricata_ = true;
}

// Copies every page's controls into the record and publishes it. It returns false only when avvisa
// is set and a number does not fit.
bool FBIL::LEGGI_MASCHERA(bool avvisa)
{
    // The numbers first: a value that does not fit its field changes nothing.
    BilanciaCorrenteT& b = scheda_.B;
    // Local copies start from the present values, so a number that does not fit keeps the old one
    // when avvisa is false.
    int16_t id = b.ID, banco = b.NBanco, lineeInt = b.NumLineeInt, lineeCima = b.NumLineeCima;
    // Pairs each box with the variable it fills: 0 the scale's number, 51 the bench, 25 and 26 the
    // two line counts.
    const std::pair<int, int16_t*> numeri[] = {{0, &id}, {51, &banco}, {25, &lineeInt}, {26, &lineeCima}};
    for (const auto& [n, campo] : numeri) {
        int16_t letto = 0;
        if (numeroCorto(txt_[n]->text(), letto)) {
            *campo = letto;
        } else if (avvisa) {
            MsgBox(QStringLiteral("Valore troppo grande!\nDeve essere compreso tra 0 e %1.")
                       .arg(std::numeric_limits<int16_t>::max()),
                   vbOKOnly, QStringLiteral("ERRORE"), 3);
            // The box may belong to a page that is not shown, and a hidden control cannot take the
            // focus.
            if (txt_[n]->isVisible())
                txt_[n]->setFocus();
            return false;
        }
    }
    // A loaded scale keeps its number: one typed over it is no command's.
    b.ID = flgCaricata_ ? idConfermato_ : id;
    scheda_.Porta = cifreSenzaZeri(txt_[1]->text());
    scheda_.IP = txt_[2]->text();
    b.NBanco = banco;
    // With no model selected the stored one is kept, so a model the list does not know survives a
    // save.
    if (box_[0]->currentIndex() >= 0)
        b.Modello = static_cast<int16_t>(box_[0]->currentIndex());
    for (int n = 1; n <= 5; ++n) {
        b.CorpoBold[n] = chk_[50 + n]->isChecked() ? 1 : 0;
        // Unlike the model, a size or alignment with no selection is stored as 0, because qMax()
        // lifts the -1.
        b.CorpoDimensioni[n] = static_cast<int16_t>(qMax(0, box_[30 + n]->currentIndex()));
    }
    for (int n = 1; n <= 10; ++n) {
        b.TestiFissi[20 + n] = txt_[10 + n]->text();
        b.Allinea[20 + n] = static_cast<int16_t>(qMax(0, box_[10 + n]->currentIndex()));
        b.FlgBold[20 + n] = chk_[10 + n]->isChecked() ? 1 : 0;
        b.Dimensioni[20 + n] = static_cast<int16_t>(qMax(0, box_[20 + n]->currentIndex()));
    }
    for (int n = 1; n <= 16; ++n)
        b.FlagBil[n] = chk_[30 + n]->isChecked() ? 1 : 0;
    b.NumLineeInt = lineeInt;
    b.NumLineeCima = lineeCima;
    b.Barcode = txt_[27]->text();
    for (int n = 1; n <= 10; ++n) {
        b.TestiFissi[n] = txt_[30 + n]->text();
        b.TestiFissi[10 + n] = txt_[40 + n]->text();
    }
    // After all the fields, so that the shared copies never hold a half-read record.
    pubblica();
    return true;
}

void FBIL::CONTA_BILANCE()
{
    // Any failure in reading the table counts as no scales, and the label is still updated. The
    // count is a display value, so no message is raised.
    try {
        numeroScale_ = VERIFICA_VUOTO(Archivio.BILANCE) ? 0 : CONTA_RIGHE_BILANCE();
    } catch (const std::exception&) {
        numeroScale_ = 0;
    }
    // The text goes to the first label found inside the status bar; without one only numeroScale_
    // changes.
    if (auto* l = statusBar_->findChild<QLabel*>())
        l->setText(QStringLiteral("  Bilance Presenti : %1").arg(numeroScale_));
}

// The shared records follow the window: the scale shown in BilanciaCorrente
// and its address in Connessione. The address stays as it is while another
// job holds the link, so a run never changes target under its feet.
void FBIL::pubblica()
{
    // The whole record is copied first and address and port after it: scheda_ holds those two
    // separately as text, and the reverse order would overwrite them with the record's own.
    BilanciaCorrente = scheda_.B;
    BilanciaCorrente.IP = scheda_.IP;
    // The port is a number here but stays text in Connessione.
    BilanciaCorrente.Porta = static_cast<int32_t>(Val(scheda_.Porta));
    if (!linkOccupato()) {
        Connessione.IP = scheda_.IP;
        Connessione.Porta = scheda_.Porta;
    }
}

void FBIL::erroreDb(const std::exception& e)
{
    // Defaults for an exception that is not a db::Error, which carries neither a number nor a text
    // of its own; the cast below replaces both when it is one.
    int numero = db::ErrGeneric;
    QString testo = QString::fromLocal8Bit(e.what());
    if (const auto* d = dynamic_cast<const db::Error*>(&e)) {
        numero = d->numero();
        testo = d->testo();
    }
    MsgBox(QStringLiteral("ERRORE!\n") + testo, vbOKOnly, QStringLiteral("ERR N.") + QString::number(numero), 3);
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo);
}

// ---------------------------------------------------------------------------

FBIL* SELEZIONA_BILANCIA(int16_t CodiceRichiesto, int16_t Banco)
{
    // Uses the host's window when there is one and otherwise opens a window of its own, then
    // selects the requested scale in it either way.
    FBIL* w = nullptr;
    if (ospite()) {
        // The window must be registered before mostraFinestra() is asked for it, and the test
        // avoids registering it twice.
        if (!finestraRegistrata(Finestra::FBIL))
            REGISTRA_FBIL();
        // The cast gives null when the host returns no window or one of another type, and the code
        // below then creates one.
        w = qobject_cast<FBIL*>(mostraFinestra(Finestra::FBIL));
    }
    if (!w) {
        w = new FBIL;
        // This window has no parent to own it, so Qt deletes it on closing. The returned pointer
        // must not be used after that.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    w->SELEZIONA_BILANCIA(CodiceRichiesto, Banco);
    return w;
}

} // namespace qz
