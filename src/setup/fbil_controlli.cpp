// The scale editor's layout: the controls of the fixed block and of the
// five pages, their fonts, colours and places, which of them show, and the
// receipt body's preview.
#include "fbil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyle>

#include "colori_qt.h"
#include "fbil_interno.h"
#include "state.h"
#include "tastiera.h"

namespace qz {

using namespace fbil;

namespace {

const QStringList VociAllinea = {QStringLiteral("SINISTRA"), QStringLiteral("CENTRATO"), QStringLiteral("DESTRA")};
// The position in this list is the value: AGGIORNA_ANTEPRIMA uses the index to pick a style, so
// the entries must keep the order 0 to 4.
const QStringList VociDimensioni = {QStringLiteral("0 = NO"), QStringLiteral("1 = H1 L1"), QStringLiteral("2 = H2 L1"),
                                    QStringLiteral("3 = H1 L2"), QStringLiteral("4 = H2 L2")};
const QStringList VociModello = {QStringLiteral("NESSUNO"), QStringLiteral("VESTRA")};

// Sample lines of the receipt body, shown by labels 21 to 25 in this order. The padding blanks are
// part of the text, since the labels are aligned to the right.
const char* const Campioni[5] = {"Kg       EURO/Kg      EURO", "10.000    10.00     100.00",
                                 "PT = 0,000 Kg             ", "NOME ARTICOLO             ",
                                 "ART(1)   TOTALE     100.00"};

// Captions of check boxes 31 to 46, by position. The "NON USATO" entries hold their places: taking
// one out would shift the later captions onto other boxes.
const char* const Opzioni[16] = {"STAMPA LOGO",   "STAMPA NOME OP", "STAMPA BARCODE", "STAMPA STORNO",
                                 "STAMPA DATA",   "STAMPA TARA",    "STAMPA ARTICOLO", "STAMPA RICETTE",
                                 "NON USATO",     "STAMPA SCONTO",  "NON USATO",      "NON USATO",
                                 "STAMPA INTESTAZIONE", "NON USATO", "NON USATO",      "NON USATO"};

} // namespace

// The list is a child of the window and covers it from y 40 to 590, which leaves the command
// buttons at 592 free, "Lista" among them, so the same button can close it.
QListWidget* fbil::nuovaLista(QWidget* finestra)
{
    auto* lista = new QListWidget(finestra);
    lista->setObjectName(QStringLiteral("LISTA1"));
    lista->setGeometry(5, 40, 710, 550);
    QFont f = carattere(QStringLiteral("Lucida Console"), 15, true);
    // If the named font is not installed, the hint asks Qt for another one of fixed pitch, so that
    // text laid out in columns still lines up.
    f.setStyleHint(QFont::Monospace);
    lista->setFont(f);
    coloriTesto(lista, Bianco, Qt::black);
    return lista;
}

// ---------------------------------------------------------------------------
// Picture box

ImmagineBilancia::ImmagineBilancia(QWidget* parent) : QWidget(parent)
{
    // The same 600 x 250 that scegliImmagine scales to. Painting does no scaling, so the two sizes
    // must change together.
    setFixedSize(600, 250);
    setCursor(Qt::PointingHandCursor);
    // Chosen from the keyboard too: Tab reaches it, Enter or Space asks for the picture.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("qzCorniceFuoco", true);
    qz::sfondo(this, Bianco);
}

void ImmagineBilancia::setSfondo(const QImage& img)
{
    sfondo_ = img;
    update();
}

void ImmagineBilancia::setDisegno(const QImage& img)
{
    disegno_ = img;
    update();
}

// Removes only the chosen picture, so that the stored one underneath shows again; svuota removes
// both.
void ImmagineBilancia::cancellaDisegno()
{
    disegno_ = QImage();
    update();
}

void ImmagineBilancia::svuota()
{
    sfondo_ = QImage();
    disegno_ = QImage();
    update();
}

// White, then the stored picture, then the chosen one, each from the top left corner at its own
// size. A chosen picture fills the whole box and so hides the stored one; a larger stored picture
// is cut at the edges.
void ImmagineBilancia::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Bianco);
    if (!sfondo_.isNull())
        p.drawImage(QPoint(0, 0), sfondo_);
    if (!disegno_.isNull())
        p.drawImage(QPoint(0, 0), disegno_);
}

void ImmagineBilancia::keyPressEvent(QKeyEvent* e)
{
    if (tastoScelta(e)) {
        // A key held down asks for the picture once. The repeats are still consumed here and not
        // passed on to the base class.
        if (!e->isAutoRepeat())
            emit clicked();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ImmagineBilancia::mouseReleaseEvent(QMouseEvent* e)
{
    // Acts like a button: a press dragged outside the box before the release does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

// ---------------------------------------------------------------------------
// Controls

void FBIL::CREA_CONTROLLI()
{
    const QColor testoEtichette = coloreVb(Colori.Colore11);
    // These helpers refer to local variables and live only as long as this method. The handlers
    // connected inside them outlive it, and so capture just the window and, where needed, the
    // number by value.
    auto etichetta = [&](int i, const QString& testo, const QRect& r, Qt::Alignment a) {
        auto* l = new QLabel(testo, this);
        l->setGeometry(r);
        l->setAlignment(a | Qt::AlignVCenter);
        coloreScritte(l, testoEtichette);
        lbl_[i] = l;
        return l;
    };
    auto casella = [&](int i, const QRect& r, int massimo) {
        auto* t = new QLineEdit(this);
        t->setGeometry(r);
        // Checked per key: a longer text stored in the row is still shown whole.
        limite_[i] = massimo;
        t->installEventFilter(this);
        sfondo(t, Bianco, QPalette::Base);
        txt_[i] = t;
        return t;
    };
    auto lista = [&](int i, const QRect& r, const QStringList& voci) {
        auto* b = new QComboBox(this);
        b->setGeometry(r);
        b->addItems(voci);
        // Starts on the first entry, so a list left alone has a valid index.
        b->setCurrentIndex(0);
        b->installEventFilter(this);
        box_[i] = b;
        return b;
    };
    auto spunta = [&](int i, const QString& testo, const QRect& r, const QFont& f, const QColor& c) {
        auto* k = new QCheckBox(testo, this);
        k->setGeometry(r);
        k->setFont(f);
        coloreScritte(k, c);
        k->installEventFilter(this);
        // clicked comes from the user and not from setChecked, so code that fills the boxes must
        // refresh the preview itself. All check boxes share the handler, though only 51 to 55
        // change the preview.
        connect(k, &QCheckBox::clicked, this, [this] { AGGIORNA_ANTEPRIMA(); });
        chk_[i] = k;
        return k;
    };
    const QFont fontPulsanti = carattere(QStringLiteral("Arial"), 11, true);
    auto pulsante = [&](int i, const QString& testo, const QRect& r, int32_t c) {
        auto* b = new QPushButton(testo, this);
        b->setGeometry(r);
        b->setFont(fontPulsanti);
        sfondo(b, coloreVb(c), QPalette::Button);
        connect(b, &QPushButton::clicked, this, [this, i] { premuto(i); });
        bt_[i] = b;
        return b;
    };
    const Qt::Alignment destra = Qt::AlignRight;
    const Qt::Alignment sinistra = Qt::AlignLeft;

    // The fixed block.
    etichetta(0, QStringLiteral("Numero Bilancia:"), QRect(10, 10, 190, 32), destra);
    casella(0, QRect(205, 10, 110, 32), 0);
    etichetta(1, QStringLiteral("Modello:"), QRect(325, 10, 110, 32), destra);
    lista(0, QRect(440, 10, 200, 32), VociModello)->setFont(carattere(QStringLiteral("Arial"), 15, true));
    // Undoes the first entry set by the helper: until something is chosen or loaded, the model box
    // shows nothing.
    box_[0]->setCurrentIndex(-1);
    etichetta(2, QStringLiteral("Numero Porta:"), QRect(10, 50, 190, 32), destra);
    casella(1, QRect(205, 50, 110, 32), 0);
    etichetta(3, QStringLiteral("Indirizzo IP:"), QRect(325, 50, 110, 32), destra);
    casella(2, QRect(440, 50, 200, 32), 15);
    etichetta(111, QStringLiteral("Associata al banco: "), QRect(700, 10, 280, 32), sinistra);
    casella(51, QRect(700, 50, 110, 32), 0);
    // Only digits can be typed, so no minus sign; an empty box is accepted too.
    txt_[51]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txt_[51]));

    // Numbers of the page buttons in the order shown, the same ones premuto switches on. They
    // stand 195 apart and are 185 wide, so the fifth runs from x 790 to 975.
    const int pagine[5] = {0, 1, 2, 3, 10};
    const char* const titoliPagine[5] = {"Intestazione", "Corpo Scontrino", "Opzioni", "Testi Fissi", "Pubblicita'"};
    for (int k = 0; k < 5; ++k)
        pulsante(pagine[k], QString::fromLatin1(titoliPagine[k]), QRect(10 + k * 195, 95, 185, 40), Colori.Colore02);

    pulsante(4, QStringLiteral("Salva"), QRect(10, 592, 150, 32), Colori.Colore13);
    pulsante(5, QStringLiteral("Test connessione"), QRect(170, 592, 170, 32), Colori.Colore14);
    pulsante(6, QStringLiteral("Annulla"), QRect(350, 592, 150, 32), Colori.Colore02);
    pulsante(7, QStringLiteral("Elimina bilancia"), QRect(510, 592, 170, 32), Colori.Colore15);
    pulsante(8, QStringLiteral("Lista"), QRect(690, 592, 90, 32), Colori.Colore07);
    pulsante(9, QStringLiteral("Trasmetti"), QRect(790, 592, 200, 58), Colori.Colore07);
    pulsante(11, QStringLiteral("Esci"), QRect(350, 628, 150, 30), Colori.Colore05);

    // Page 1: the header lines.
    etichetta(4, QStringLiteral("DESCRIZIONE"), QRect(10, 140, 380, 30), sinistra);
    etichetta(5, QStringLiteral("ALLINEAMENTO"), QRect(400, 140, 160, 30), sinistra);
    etichetta(6, QStringLiteral("DIMENSIONI"), QRect(720, 140, 170, 30), sinistra);
    const QFont fontSpunta = carattere(QStringLiteral("Arial"), 15, true);
    // Row n uses number 10 + n for its text, alignment and bold box, and 20 + n for its size. Row
    // 10 thus has text 20, alignment 20, check 20 and size 30, at y 496 to 528, just clear of the
    // line counts at 540.
    for (int n = 1; n <= 10; ++n) {
        const int y = 172 + (n - 1) * 36;
        casella(10 + n, QRect(10, y, 380, 32), 26);
        lista(10 + n, QRect(400, y, 160, 32), VociAllinea);
        spunta(10 + n, QStringLiteral("Grassetto"), QRect(570, y, 145, 32), fontSpunta, coloreVb(Colori.Colore12));
        lista(20 + n, QRect(720, y, 170, 32), VociDimensioni);
    }
    etichetta(7, QStringLiteral("Numero linee da stampare:"), QRect(10, 540, 300, 32), destra);
    casella(25, QRect(315, 540, 80, 32), 0);
    etichetta(8, QStringLiteral("Numero linee in testa:"), QRect(410, 540, 270, 32), destra);
    casella(26, QRect(685, 540, 80, 32), 0);

    // Page 2: the receipt body and its preview.
    etichetta(12, QStringLiteral("DIMENSIONI"), QRect(560, 140, 170, 30), sinistra);
    // Line n joins label 20 + n, check 50 + n and size 30 + n, which AGGIORNA_ANTEPRIMA reads by
    // the same sums. The 9 added to y centres a control 32 high on a label 50 high.
    for (int n = 1; n <= 5; ++n) {
        const int y = 175 + (n - 1) * 52;
        auto* l = etichetta(20 + n, QString::fromLatin1(Campioni[n - 1]), QRect(10, y, 355, 50), destra);
        l->setFont(carattere(QStringLiteral("Finto2"), 15, true));
        spunta(50 + n, QStringLiteral("Grassetto"), QRect(380, y + 9, 150, 32), fontSpunta, coloreVb(Colori.Colore12));
        lista(30 + n, QRect(560, y + 9, 170, 32), VociDimensioni);
    }

    // Page 3: the print options and the barcode template.
    const QFont fontOpzioni = carattere(QStringLiteral("Arial"), 11, true);
    // Sixteen rows of 28 from y 140: the last starts at 560 and ends at 586, just above the
    // buttons at 592. A further option would not fit in this column.
    for (int n = 1; n <= 16; ++n)
        spunta(30 + n, QString::fromLatin1(Opzioni[n - 1]), QRect(10, 140 + (n - 1) * 28, 320, 26), fontOpzioni,
               coloreVb(Colori.Colore11));
    etichetta(9, QStringLiteral("Formato Barcode Scontrino:"), QRect(350, 140, 310, 32), destra);
    casella(27, QRect(665, 140, 200, 32), 12);

    // Page 4: the labels of the sheets' rows.
    etichetta(10, QStringLiteral("Descrizioni per la tracciabilita':"), QRect(10, 140, 450, 30), sinistra);
    etichetta(11, QStringLiteral("Descrizioni valori nutrizionali:"), QRect(500, 140, 450, 30), sinistra);
    // Two columns side by side: texts 31 to 40 on the left and 41 to 50 on the right, each taking
    // up to 21 typed characters. Number 51 is already the counter box.
    for (int n = 1; n <= 10; ++n) {
        const int y = 172 + (n - 1) * 36;
        casella(30 + n, QRect(10, y, 400, 32), 21);
        casella(40 + n, QRect(500, y, 400, 32), 21);
    }

    // Page 5: the scale's picture.
    // The caption and the button below were always drawn at 11 points, not
    // at the 11.25 of the design.
    lImmagine_ = new QLabel(QStringLiteral("PUBBLICITA'  (CLICK PER SELEZIONARE IMMAGINE)"), this);
    lImmagine_->setFont(carattere(QStringLiteral("Arial"), 11, true));
    coloreScritte(lImmagine_, Bianco);
    lImmagine_->setGeometry(10, 145, 600, 28);
    immagine_ = new ImmagineBilancia(this);
    immagine_->move(10, 178);
    connect(immagine_, &ImmagineBilancia::clicked, this, &FBIL::scegliImmagine);
    buttonDelImg_ = new QPushButton(QStringLiteral("Cancella Immagine"), this);
    buttonDelImg_->setFont(carattere(QStringLiteral("Arial"), 11));
    buttonDelImg_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    sfondo(buttonDelImg_, Bianco, QPalette::Button);
    buttonDelImg_->setGeometry(625, 178, 220, 44);
    connect(buttonDelImg_, &QPushButton::clicked, this, &FBIL::cancellaImmagine);

    statusBar_ = new QStatusBar(this);
    // The bar is placed by hand inside the window, where a grip for resizing has no use.
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setGeometry(0, 690, 1000, 20);
    statusBar_->addWidget(new QLabel(statusBar_), 1);

    // Only the fixed set and the counter box start visible.
    NASCONDI_CONTROLLI();
    // Must follow the hiding, because box 51 is not in the fixed set; a later NASCONDI_CONTROLLI
    // hides it again.
    txt_[51]->show();
    ordinaTab(this);
}

// The base state from which a page's own controls are then shown. A control added to the window is
// hidden here unless it is put in the fixed set, and so is the "Lista" grid, which is a direct
// child as well.
void FBIL::NASCONDI_CONTROLLI()
{
    QList<QWidget*> fissi;
    for (int i = 0; i <= 3; ++i)
        fissi << lbl_[i];
    fissi << txt_[0] << txt_[1] << txt_[2] << box_[0] << statusBar_;
    for (int i : {4, 5, 6, 7, 8, 9, 11})
        fissi << bt_[i];
    // Direct children only: the inner parts of combo boxes and the label inside the status bar
    // must keep their own visibility. Children that are windows, such as dialogs, are left as they
    // are.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow())
            w->setVisible(fissi.contains(w));
    }
}

// Redraws the five sample lines from the size and bold choices of page 2. It reads the controls
// and not the record, so a choice shows before it is saved.
void FBIL::AGGIORNA_ANTEPRIMA()
{
    struct Stile {
        const char* faccia;
        int punti;
        bool grigio;
    };
    // One style per entry of VociDimensioni. Entries 0 and 1 share the same face and points; the
    // grey alone tells a line that is switched off from one in the smallest size.
    static const Stile stili[5] = {{"Finto", 15, true}, {"Finto", 15, false}, {"Finto2", 15, false},
                                   {"Finto", 19, false}, {"Finto2", 19, false}};
    for (int n = 1; n <= 5; ++n) {
        QLabel* l = lbl_[20 + n];
        const int s = qMax(0, box_[30 + n]->currentIndex());
        const Stile& st = stili[qMin(s, 4)];
        l->setFont(carattere(QString::fromLatin1(st.faccia), st.punti, chk_[50 + n]->isChecked()));
        coloreScritte(l, coloreVb(st.grigio ? Colori.Colore07 : Colori.Colore12));
    }
}

} // namespace qz
