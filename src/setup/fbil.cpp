#include "fbil.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "ask.h"
#include "clsdigit2txt.h"
#include "database.h"
#include "db.h"
#include "ftx.h"
#include "fuoco.h"
#include "link.h"
#include "log.h"
#include "menuprincipale.h"
#include "registra_fbil.h"
#include "rilascio.h"
#include "seleziona_file.h"
#include "state.h"
#include "util.h"
#include "vb.h"
#include "colori_qt.h"
#include "fbil_dati.h"
#include "fbil_interno.h"
#include "tastiera.h"

namespace qz {

using namespace fbil;

namespace {

// A list's position, -1 when it has no such item.
int posizione(int valore, int voci) { return valore >= 0 && valore < voci ? valore : -1; }

// A digit text without its leading zeros ("0" when nothing is left).
QString cifreSenzaZeri(const QString& testo)
{
    QString d;
    for (QChar ch : testo)
        if (ch.isDigit())
            d += ch;
    while (d.size() > 1 && d.startsWith(u'0'))
        d.remove(0, 1);
    return d.isEmpty() ? QStringLiteral("0") : d;
}

bool linkOccupato()
{
    return ScaleLink::corrente().occupato();
}

} // namespace

bool fbil::numeroCorto(const QString& testo, int16_t& valore)
{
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
    setFont(QFont(QStringLiteral("Arial"), 15));
    coloraSfondo(this, QPalette::Window, coloreVb(Colori.Colore08));

    paginaCorrente_ = 1;
    tipoInvio_ = 0;
    for (auto& c : cifre_) {
        c = std::make_unique<ClsDigit2Txt>();
        c->setNumeroDecimali(0);
        c->setSeparatoreDecimali(QString());
        c->setCifreRaggruppate(0);
        c->setSeparatoreRaggruppate(QString());
    }
    SVUOTA_BILANCIA(scheda_);
    fuoco_ = std::make_unique<FuocoFinestra>(this, [](QWidget* w, bool dentro) {
        if (auto* l = qobject_cast<QLineEdit*>(w))
            coloraSfondo(l, QPalette::Base, dentro ? Giallo : Bianco);
        else if (auto* c = qobject_cast<QCheckBox*>(w))
            coloraTesto(c, dentro ? Giallo : coloreVb(Colori.Colore11));
    });

    CREA_CONTROLLI();
    AZZERA_BILANCIA();
    CONTA_BILANCE();

    timer1_ = new QTimer(this);
    timer1_->setSingleShot(true);
    timer1_->setInterval(100);
    connect(timer1_, &QTimer::timeout, this, &FBIL::primoGiro);
    timer1_->start();
}

FBIL::~FBIL() = default;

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
    pronta_ = true;
}

void FBIL::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
}

// ---------------------------------------------------------------------------
// Display

void FBIL::SHOW_BILANCIA()
{
    NASCONDI_CONTROLLI();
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
    box_[0]->setCurrentIndex(posizione(b.Modello, box_[0]->count()));
    lbl_[111]->show();
    txt_[51]->show();
    txt_[51]->setText(QString::number(b.NBanco));
    const int pagine[5] = {0, 1, 2, 3, 10};
    for (int k = 0; k < 5; ++k) {
        QPushButton* p = bt_[pagine[k]];
        coloraSfondo(p, QPalette::Button, coloreVb(k + 1 == paginaCorrente_ ? Colori.Colore05 : Colori.Colore02));
        p->show();
    }
    switch (paginaCorrente_) {
    case 1:
        for (int i = 4; i <= 6; ++i)
            lbl_[i]->show();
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
        AGGIORNA_ANTEPRIMA();
        tipoInvio_ = TIPO_CORPO;
        bt_[9]->setText(QStringLiteral("Trasmetti Corpo Scont."));
        break;
    case 3:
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

void FBIL::AZZERA_BILANCIA()
{
    const int16_t id = flgCaricata_ ? idConfermato_ : scheda_.B.ID;
    tipoInvio_ = 0;
    bt_[9]->setText(QStringLiteral("Trasmetti"));
    scheda_.FlgNuova = false;
    flgCaricata_ = false;
    paginaCorrente_ = -1;
    if (id > 0)
        CANCELLA_FILE(FILE_IMMAGINE_BILANCIA(id));
    immagine_->svuota();
    SVUOTA_BILANCIA(scheda_);
    idConfermato_ = 0;
    for (auto& c : cifre_)
        c->Clear();
    pubblica();
}

void FBIL::RIEMPI_MASCHERA()
{
    const BilanciaCorrenteT& b = scheda_.B;
    for (int n = 1; n <= 10; ++n) {
        txt_[10 + n]->setText(b.TestiFissi[20 + n]);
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
    flgCaricata_ = true;
}

bool FBIL::LEGGI_MASCHERA(bool avvisa)
{
    // The numbers first: a value that does not fit its field changes nothing.
    BilanciaCorrenteT& b = scheda_.B;
    int16_t id = b.ID, banco = b.NBanco, lineeInt = b.NumLineeInt, lineeCima = b.NumLineeCima;
    const std::pair<int, int16_t*> numeri[] = {{0, &id}, {51, &banco}, {25, &lineeInt}, {26, &lineeCima}};
    for (const auto& [n, campo] : numeri) {
        int16_t letto = 0;
        if (numeroCorto(txt_[n]->text(), letto)) {
            *campo = letto;
        } else if (avvisa) {
            MsgBox(QStringLiteral("Valore troppo grande!\nDeve essere compreso tra 0 e %1.")
                       .arg(std::numeric_limits<int16_t>::max()),
                   vbOKOnly, QStringLiteral("ERRORE"), 3);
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
    if (box_[0]->currentIndex() >= 0)
        b.Modello = static_cast<int16_t>(box_[0]->currentIndex());
    for (int n = 1; n <= 5; ++n) {
        b.CorpoBold[n] = chk_[50 + n]->isChecked() ? 1 : 0;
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
    pubblica();
    return true;
}

void FBIL::CONTA_BILANCE()
{
    try {
        numeroScale_ = VERIFICA_VUOTO(Archivio.BILANCE) ? 0 : CONTA_RIGHE_BILANCE();
    } catch (const std::exception&) {
        numeroScale_ = 0;
    }
    if (auto* l = statusBar_->findChild<QLabel*>())
        l->setText(QStringLiteral("  Bilance Presenti : %1").arg(numeroScale_));
}

// The shared records follow the window: the scale shown in BilanciaCorrente
// and its address in Connessione. The address stays as it is while another
// job holds the link, so a run never changes target under its feet.
void FBIL::pubblica()
{
    BilanciaCorrente = scheda_.B;
    BilanciaCorrente.IP = scheda_.IP;
    BilanciaCorrente.Porta = static_cast<int32_t>(Val(scheda_.Porta));
    if (!linkOccupato()) {
        Connessione.IP = scheda_.IP;
        Connessione.Porta = scheda_.Porta;
    }
}

void FBIL::erroreDb(const std::exception& e)
{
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
// Commands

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

void FBIL::pagina(int16_t p)
{
    paginaCorrente_ = p;
    txt_[2]->setFocus();
    SHOW_BILANCIA();
}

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
    LinkJob job;
    if (!job.ok()) {
        MsgBox(QStringLiteral("Collegamento occupato da un'altra operazione!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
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
    Connessione.Testo = QByteArray(" ");
    Connessione.Risposta.clear();
    INVIA_MESSAGGIO();
    if (Connessione.NumErrore == 0)
        MsgBox(QStringLiteral("Bilancia correttamente connessa!"), vbOKOnly, QStringLiteral("QZ"), 1);
    else
        MsgBox(QStringLiteral("Errore di connessione con la bilancia!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
    CHIUDE_CONNESSIONE();
    occupata_ = false;
}

void FBIL::annulla()
{
    AZZERA_BILANCIA();
    SHOW_BILANCIA();
}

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

void FBIL::lista()
{
    if (lista_) {
        delete lista_;
        lista_ = nullptr;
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
    try {
        for (const RigaListaBilance& r : RIGHE_LISTA_BILANCE()) {
            auto* riga = new QListWidgetItem(r.testo, lista_);
            riga->setData(Qt::UserRole, r.id);
        }
    } catch (const std::exception& e) {
        erroreDb(e);
    }
    connect(lista_, &QListWidget::itemClicked, this, &FBIL::listaClick);
    lista_->raise();
    lista_->show();
}

void FBIL::listaClick(QListWidgetItem* riga)
{
    if (!riga || occupata_)
        return;
    const int numero = riga->data(Qt::UserRole).toInt();
    txt_[0]->setText(QString::number(numero));
    qz::rilasciaVista(lista_);
    confermaCodice();
}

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
    const int16_t pagina = paginaCorrente_;
    const int16_t tipo = tipoInvio_;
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
        if (INDIRIZZO_BILANCIA(id, ip, porta) && tipoValido) {
            if (LINK_LIBERO()) {
                Connessione.IP = ip;
                Connessione.Porta = porta;
                Richiesta.Tipo = tipo;
                Richiesta.IdBilDest = id;
                QWidget* proprietario = MENUPRINCIPALE::istanza();
                occupata_ = true;
                FTX::apri(proprietario ? proprietario : this);
                occupata_ = false;
            }
        }
    } catch (const std::exception& e) {
        occupata_ = false;
        erroreDb(e);
    }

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
    idConfermato_ = static_cast<int16_t>(numero);
    if (!scheda_.FlgNuova) {
        immagine_->svuota();
        if (scheda_.FlgImmagine)
            immagine_->setSfondo(QImage(FILE_IMMAGINE_BILANCIA(scheda_.B.ID)));
    }
    pubblica();
    RIEMPI_MASCHERA();
    if (scheda_.FlgNuova)
        MsgBox(QStringLiteral("NUOVA BILANCIA!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    paginaCorrente_ = 1;
    SHOW_BILANCIA();
    box_[0]->setFocus();
}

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
    if (!scheda_.FlgNuova) {
        immagine_->svuota();
        if (scheda_.FlgImmagine)
            immagine_->setSfondo(QImage(FILE_IMMAGINE_BILANCIA(scheda_.B.ID)));
    }
    pubblica();
    RIEMPI_MASCHERA();
    if (scheda_.FlgNuova)
        MsgBox(QStringLiteral("NUOVA BILANCIA!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    paginaCorrente_ = 1;
    SHOW_BILANCIA();
    txt_[0]->setText(QString::number(CodiceRichiesto));
}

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
    const QChar z(0);
    QString filtro;
    const char* const coppie[][2] = {
        {"Image Filess", "*gif;*.bmp;*.jpg;*.jpeg;*.ico;*.cur;*.wmf;*.emf;*.png"},
        {"Bitmaps", "*.bmp"},
        {"GIFs", "*.gif"},
        {"Icons and Cursors", "*.ico;*.cur"},
        {"JPGs", "*.jpg;*.jpeg"},
        {"Meta Files", "*.wmf;*.emf"},
        {"PNGs", "*.png"},
    };
    for (const auto& c : coppie)
        filtro += QString::fromLatin1(c[0]) + z + QString::fromLatin1(c[1]) + z;
    const QString file = SELEZIONA_FILE(this, false, QStringLiteral("SELEZIONA IMMAGINE"), filtro);
    if (file.isEmpty()) {
        immagine_->cancellaDisegno();
    } else {
        QImageReader lettore(file);
        lettore.setAutoTransform(true);
        const QImage letta = lettore.read();
        if (!letta.isNull()) {
            const QImage scalata = letta.scaled(600, 250, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(QImage::Format_RGB888);
            scalata.save(FILE_IMMAGINE_BILANCIA(idConfermato_), "BMP");
            immagine_->setDisegno(scalata);
            scheda_.FlgImmagine = true;
        }
    }
    immagine_->update();
}

void FBIL::cancellaImmagine()
{
    if (occupata_ || !numeroConfermato())
        return;
    try {
        CANCELLA_IMMAGINE_DB(idConfermato_, true);
    } catch (const std::exception& e) {
        erroreDb(e);
        return;
    }
    CANCELLA_FILE(FILE_IMMAGINE_BILANCIA(idConfermato_));
    immagine_->svuota();
}

// ---------------------------------------------------------------------------

FBIL* SELEZIONA_BILANCIA(int16_t CodiceRichiesto, int16_t Banco)
{
    FBIL* w = nullptr;
    if (MENUPRINCIPALE* m = MENUPRINCIPALE::istanza()) {
        if (!MENUPRINCIPALE::finestraRegistrata(Finestra::FBIL))
            REGISTRA_FBIL();
        w = qobject_cast<FBIL*>(m->mostra(Finestra::FBIL));
    }
    if (!w) {
        w = new FBIL;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    w->SELEZIONA_BILANCIA(CodiceRichiesto, Banco);
    return w;
}

} // namespace qz
