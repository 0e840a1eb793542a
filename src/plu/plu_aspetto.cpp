// The article editor's layout: its controls, their fonts, colours and
// places, and which of them each page shows.
#include "plu.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "finestra_plu_base.h"
#include "fuoco.h"
#include "state.h"
#include "tastiera.h"
#include "uclistaimmaggini.h"

namespace qz {

namespace {

// Background of an editor field while it has the keyboard focus; white takes its place when the
// focus leaves. The check box shares this yellow, but for its writing.
const QColor kGiallo(255, 255, 0);
const QColor kBianco(255, 255, 255);

// Paints the Button role of the palette, the one a push button fills itself with. CREA_CONTROLLI
// uses it for the first colours and MOSTRA_PAGINA to mark the current page.
void sfondoPulsante(QPushButton* b, int32_t rgb) { sfondo(b, coloreVb(rgb), QPalette::Button); }

// Draws the picture of the Enter key shown by the search hint. The outline stands 2 pixels inside
// the 40 x 44 pixmap, so that the 2-pixel pen, which reaches 1 pixel beyond the rectangle, is not
// cut at the edges.
QPixmap immagineInvio()
{
    QPixmap p(40, 44);
    // A new QPixmap holds undefined pixels; without this fill the corners outside the rounded key
    // would show them.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 2));
    g.setBrush(QColor(235, 235, 235));
    g.drawRoundedRect(QRectF(2, 2, 36, 40), 5, 5);
    g.drawText(QRectF(2, 2, 36, 40), Qt::AlignCenter, QString(QChar(0x21B5)));
    return p;
}

} // namespace

// Builds the controls once, with names, fonts, colours and signals, and leaves the page controls
// hidden. Texts and places come later from CREA_CONTROLLI, and what is seen from MOSTRA_PAGINA;
// both use the pointers stored here, so this must run first.
void Plu::creaWidget()
{
    setObjectName(QStringLiteral("Plu"));
    // Closing the window only hides it: the object, its controls and their contents live on.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("GESTIONE ARTICOLI"));
    setFont(carattere(QStringLiteral("Arial"), 15));
    sfondo(this, coloreVb(Colori.Colore08));
    // Told of each focus change, with dentro true on entry. Only the colour changes here; the text
    // of the field is left alone.
    fuoco_ = std::make_unique<FuocoFinestra>(this, [this](QWidget* w, bool dentro) {
        // The search in txt_ limits the yellow to the editor's own fields. A line edit that
        // belongs to some other control fails both tests and keeps its colours.
        if (auto* t = qobject_cast<QLineEdit*>(w); t && txt_.end() != std::find(txt_.begin(), txt_.end(), t))
            coloraRuolo(t, QPalette::Base, dentro ? kGiallo : kBianco);
        else if (w == chk_)
            coloreScritte(chk_, dentro ? kGiallo : coloreVb(Colori.Colore11));
    });

    // Element 0 of each array is the pattern of the others.
    const QFont fLbl = carattere(QStringLiteral("Arial"), 11.25, true);
    for (int i = 0; i < 24; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("LBL%1").arg(i));
        l->setFont(fLbl);
        l->setAttribute(Qt::WA_TranslucentBackground);
        coloreScritte(l, coloreVb(Colori.Colore11));
        // With the filter set, the events of the label pass through this window's eventFilter
        // before the label itself sees them.
        l->installEventFilter(this);
        l->hide();
        lbl_[size_t(i)] = l;
    }
    for (int i = 0; i < 19; ++i) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QStringLiteral("TXT%1").arg(i));
        // Rows stand 30 pixels apart, so a height of 25 leaves 5 pixels between one field and the
        // next.
        t->setFixedHeight(25);
        t->installEventFilter(this);
        coloraRuolo(t, QPalette::Base, kBianco);
        t->hide();
        txt_[size_t(i)] = t;
    }
    const QFont fBox = carattere(QStringLiteral("Arial"), 15, true);
    // These lists work as one-line selectors: they are one item high, and the item in view is the
    // one the operator reads. The scroll bars are off because in that height they would cover the
    // text.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QListWidget(this);
        b->setObjectName(QStringLiteral("BOX%1").arg(i));
        // A first value only: CREA_CONTROLLI sets the final height once the items are in and can
        // be measured.
        b->setFixedHeight(25);
        b->setFont(fBox);
        b->setSelectionMode(QAbstractItemView::SingleSelection);
        b->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        b->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        b->installEventFilter(this);
        b->hide();
        box_[size_t(i)] = b;
    }
    chk_ = new QCheckBox(this);
    chk_->setObjectName(QStringLiteral("CHK0"));
    chk_->installEventFilter(this);
    chk_->hide();
    for (int i = 0; i < 11; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("BT%1").arg(i));
        // In a dialog, Enter presses an auto-default button. Here Enter belongs to the fields,
        // where it moves on to the next one, so no button may take it.
        b->setAutoDefault(false);
        // Reached with Tab; a click leaves the focus in the field being edited.
        b->setFocusPolicy(Qt::TabFocus);
        b->hide();
        // The index is captured by value and is the command number, so it must follow the order of
        // the table in CREA_CONTROLLI: button 3, "Salva", calls comando(3).
        connect(b, &QPushButton::clicked, this, [this, i] { comando(i); });
        bt_[size_t(i)] = b;
    }
    const QFont fInfo = carattere(QStringLiteral("Arial"), 9, true);
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(QStringLiteral("(PREMI INVIO PER PROSSIMO CAMPO)"), this);
        l->setObjectName(QStringLiteral("INFOTASTO%1").arg(i));
        l->setFont(fInfo);
        l->setAttribute(Qt::WA_TranslucentBackground);
        coloreScritte(l, coloreVb(Colori.Colore11));
        // Sized here because CREA_CONTROLLI only moves these labels and never gives them a width.
        l->adjustSize();
        l->installEventFilter(this);
        l->hide();
        infotasto_[size_t(i)] = l;
    }
    // The order is that of the indexes passed to selezionaScheda and of the rows beside which
    // CREA_CONTROLLI puts the buttons: recipe, traceability, nutritional data.
    const char* suggerimenti[3] = {"Apri la ricetta", "Apri la scheda di tracciabilita'",
                                   "Apri la scheda dei dati nutrizionali"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("SELEZIONA%1").arg(i));
        b->setFixedSize(29, 29);
        b->setText(QStringLiteral("..."));
        b->setToolTip(QLatin1String(suggerimenti[i]));
        b->setFocusPolicy(Qt::TabFocus);
        b->hide();
        connect(b, &QToolButton::clicked, this, [this, i] { selezionaScheda(i); });
        seleziona_[size_t(i)] = b;
    }
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("INFO"));
    info_->setFont(carattere(QStringLiteral("Arial"), 12.75, true));
    // CREA_CONTROLLI works out where the second line of the hint begins on the assumption that it
    // is centred; another alignment would leave the key picture out of place.
    info_->setAlignment(Qt::AlignCenter);
    info_->setAttribute(Qt::WA_TranslucentBackground);
    coloreScritte(info_, Qt::white);
    info_->installEventFilter(this);
    info_->hide();
    infoKeyRet_ = new QLabel(this);
    infoKeyRet_->setObjectName(QStringLiteral("InfoKeyRet"));
    infoKeyRet_->setPixmap(immagineInvio());
    // The size of the pixmap from immagineInvio. CREA_CONTROLLI reads this width to centre the
    // picture in its gap.
    infoKeyRet_->setFixedSize(40, 44);
    infoKeyRet_->installEventFilter(this);
    infoKeyRet_->hide();
    // Made after the fields and the boxes, so it is stacked above them: when shown at its place
    // under the Ean field it covers the start of the barcode type row.
    helpEan_ = new QLabel(this);
    helpEan_->setObjectName(QStringLiteral("HELP_EAN"));
    helpEan_->setText(QStringLiteral("Formato Ean:\nEAN13: 12 cifre (senza controllo)\nEAN8: 7 cifre (senza controllo)\n"
                                     "Le lettere indicano i campi variabili (es. 2CCCCCPPPPP0)"));
    helpEan_->setFont(carattere(QStringLiteral("Arial"), 9));
    helpEan_->setFrameShape(QFrame::Box);
    sfondo(helpEan_, QColor(255, 255, 225));
    coloraRuolo(helpEan_, QPalette::WindowText, Qt::black);
    helpEan_->setMargin(4);
    helpEan_->adjustSize();
    helpEan_->hide();

    auto* griglia = new UcListaImmaggini(this);
    griglia->setObjectName(QStringLiteral("LISTIMG"));
    griglia->hide();
    connect(griglia, &UcListaImmaggini::PressImmagine, this, [this](int k) { pressImmagine(k); });
    // MOSTRA_PAGINA casts this pointer back with static_cast, which checks nothing at run time:
    // whatever is stored here must be a UcListaImmaggini.
    listimg_ = griglia;

    cmdStampa_ = new QPushButton(QStringLiteral("Stampa"), this);
    cmdStampa_->setObjectName(QStringLiteral("CmdSTAMPA"));
    cmdStampa_->setAutoDefault(false);
    cmdStampa_->setFocusPolicy(Qt::TabFocus);
    cmdStampa_->resize(120, 35);
    cmdStampa_->hide();
    connect(cmdStampa_, &QPushButton::clicked, this, [this] { esegui([this] { STAMPA_LISTA_PLU(); }); });

    mn_ = new QMenu(this);
    mn_->setObjectName(QStringLiteral("MN"));
    // The position of each entry is the case that vocePopup switches on: 0 opens, 1 deletes, 2
    // closes the list. A new entry in the middle would shift the others.
    const char* voci[3] = {"Apri e modifica", "Elimina", "Chiude Lista"};
    for (int i = 0; i < 3; ++i) {
        voce_[size_t(i)] = mn_->addAction(QLatin1String(voci[i]));
        voce_[size_t(i)]->setObjectName(QStringLiteral("VOCE%1").arg(i));
        connect(voce_[size_t(i)], &QAction::triggered, this, [this, i] { vocePopup(i); });
    }
    // The Ean help would otherwise stay in view beside the open menu.
    connect(mn_, &QMenu::aboutToShow, helpEan_, &QWidget::hide);

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    pannello_ = new QLabel(statusBar_);
    // The stretch of 1 lets the panel take the whole width of the bar.
    statusBar_->addWidget(pannello_, 1);
    // The bar is in no layout, so it is placed by hand along the bottom 28 pixels; resizeEvent
    // repeats the same sum. Change both together.
    statusBar_->setGeometry(0, height() - 28, width(), 28);

    timer1_ = new QTimer(this);
    // Each start gives one move of the focus to the article code, made from the event loop after
    // the running handler has returned.
    timer1_->setSingleShot(true);
    connect(timer1_, &QTimer::timeout, this, [this] { TXT(0)->setFocus(); });
    griglia->DISEGNA(false);
}

// Keeps the status bar on the bottom edge. The other controls have fixed places and do not follow
// the window's size. The bar is used without a test, so creaWidget must have made it before a
// resize event arrives.
void Plu::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    statusBar_->setGeometry(0, height() - 28, width(), 28);
}

// Gives every control its text and place for all three pages at once, and empties the text fields.
// At the end the header line and buttons 3 to 10 are visible; the controls of the pages stay
// hidden until MOSTRA_PAGINA picks theirs.
void Plu::CREA_CONTROLLI()
{
    // Header line.
    LBL(0)->setText(QStringLiteral("Codice Articolo:"));
    // Must come before width() is read, since each header control starts where the one before it
    // ends. With a label 120 wide, TXT(0) starts at 5 + 120 + 5 = 130 and LBL(1) at 130 + 100 + 20
    // = 250.
    LBL(0)->adjustSize();
    LBL(0)->move(5, 8);
    LBL(0)->show();
    TXT(0)->setGeometry(LBL(0)->x() + LBL(0)->width() + 5, 5, 100, 25);
    TXT(0)->clear();
    TXT(0)->show();
    LBL(1)->setText(QStringLiteral("Descrizione Rigo 1:"));
    LBL(1)->adjustSize();
    LBL(1)->move(TXT(0)->x() + TXT(0)->width() + 20, 8);
    LBL(1)->show();
    TXT(1)->setGeometry(LBL(1)->x() + LBL(1)->width() + 5, 5, 300, 25);
    TXT(1)->clear();
    TXT(1)->show();

    // Search hint.
    const QString secondaRiga = QStringLiteral("Poi premi invio            sulla tastiera.");
    info_->setText(QStringLiteral("Inserisci il codice PLU oppure una descrizione anche parziale\r\n") + secondaRiga);
    // The sums below read the width of the label, so it has to be fitted to the text first.
    info_->adjustSize();
    info_->move(15, 50);
    info_->hide();
    // The picture sits in the gap that the twelve blanks leave in the
    // second line, wherever this machine's font puts it.
    const QFontMetrics fmInfo(info_->font());
    // Example: in a label 400 wide with a second line of 300, the line starts at 50. If "Poi premi
    // invio" takes 110, the gap starts at 160; with blanks 60 wide the 40-pixel picture is set in
    // by 10, at x = 15 + 160 + 10 = 185.
    const int inizioRiga = (info_->contentsRect().width() - fmInfo.horizontalAdvance(secondaRiga)) / 2;
    const int inizioVuoto = inizioRiga + fmInfo.horizontalAdvance(QStringLiteral("Poi premi invio"));
    // The count must equal the blanks written in secondaRiga; change one and the other has to
    // follow.
    const int vuoto = fmInfo.horizontalAdvance(QString(12, u' '));
    // When the blanks are narrower than the picture the offset turns negative, for instance (30 -
    // 40) / 2 = -5, and the picture overlaps both neighbouring words equally.
    infoKeyRet_->move(info_->x() + inizioVuoto + (vuoto - infoKeyRet_->width()) / 2, 70);
    infoKeyRet_->hide();

    // Command buttons.
    struct Pulsante {
        const char* testo;
        int x, y, w;
        int32_t colore;
    };
    // The row number is the button's index and its command. The first three are the page buttons,
    // in page order; "&&" shows a single "&", as one alone would be taken for a shortcut mark.
    const Pulsante pulsanti[11] = {
        {"Generali", 5, 40, 150, Colori.Colore02},
        {"Etichetta", 195, 40, 150, Colori.Colore02},
        {"Immagine", 395, 40, 150, Colori.Colore02},
        {"Salva", 5, 500, 150, Colori.Colore13},
        {"Salva && Duplica", 175, 500, 150, Colori.Colore14},
        {"Annulla", 345, 500, 150, Colori.Colore02},
        {"Elimina articolo", 540, 500, 150, Colori.Colore15},
        {"Lista", 730, 500, 180, Colori.Colore07},
        {"Trasmetti", 730, 550, 180, Colori.Colore07},
        {"Invia Immagini", 540, 550, 180, Colori.Colore04},
        {"Esci", 345, 550, 150, Colori.Colore05},
    };
    const QFont fBt = carattere(QStringLiteral("Arial"), 11, true);
    for (int i = 0; i < 11; ++i) {
        const Pulsante& p = pulsanti[i];
        BT(i)->setText(QLatin1String(p.testo));
        BT(i)->setGeometry(p.x, p.y, p.w, 35);
        BT(i)->setFont(fBt);
        sfondoPulsante(BT(i), p.colore);
        // The page buttons appear only when an article is open, and MOSTRA_PAGINA shows them then.
        BT(i)->setVisible(i >= 3);
    }

    // Lays one row: label l right-aligned in a column that ends at x = 155, field t from x = 160.
    // The label sits 3 pixels lower to level its text with the field. With t = -1 the row has no
    // text field and larghezza is not used, because a list box stands there.
    auto riga = [this](int l, const char* etichetta, int t, int top, int larghezza) {
        LBL(l)->setText(QLatin1String(etichetta));
        LBL(l)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        LBL(l)->setGeometry(5, top + 3, 150, LBL(l)->sizeHint().height());
        LBL(l)->hide();
        if (t >= 0) {
            TXT(t)->setGeometry(160, top, larghezza, 25);
            TXT(t)->clear();
            TXT(t)->hide();
        }
    };
    // Fills and places selector n. The items go in before the height is worked out, because
    // sizeHintForRow(0) has nothing to measure in an empty list.
    auto lista = [this](int n, const QStringList& voci, int x, int top, int larghezza) {
        BOX(n)->clear();
        BOX(n)->addItems(voci);
        // One whole item shows: at least 25 pixels, more when the font
        // this machine has needs them for its descenders; without a frame
        // the box keeps inside its 30-pixel row.
        BOX(n)->setFrameShape(QFrame::NoFrame);
        // Without a frame the second term is 0. An item 22 high gives a box of 25, one of 28 gives
        // 28.
        const int alto = std::max(25, BOX(n)->sizeHintForRow(0) + 2 * BOX(n)->frameWidth());
        // Replaces the fixed height set in creaWidget; left in force, that limit would make
        // setGeometry cut the box back to 25.
        BOX(n)->setFixedHeight(alto);
        BOX(n)->setGeometry(x, top, larghezza, alto);
        BOX(n)->hide();
    };

    // Page "Generali".
    riga(2, "Descrizione rigo 2:", 2, 90, 300);
    riga(3, "Testo libero:", 3, 120, 300);
    riga(4, "Prezzo di vendita:", 4, 150, 130);
    chk_->setText(QStringLiteral("Albilita variazione prezzo"));
    chk_->setFont(carattere(QStringLiteral("Arial"), 15, true));
    // Wider and higher when the font this machine has needs it, within
    // its 30-pixel row.
    chk_->setGeometry(150, 180, std::max(300, chk_->sizeHint().width()), std::clamp(chk_->sizeHint().height(), 25, 30));
    sfondo(chk_, coloreVb(Colori.Colore08));
    // A check box fills with its button colour unless told otherwise.
    chk_->setBackgroundRole(QPalette::Window);
    coloreScritte(chk_, coloreVb(Colori.Colore11));
    chk_->hide();
    riga(5, "Tipo Vendita:", -1, 210, 0);
    lista(0, {QStringLiteral("PESATO"), QStringLiteral("CONFEZIONATO")}, 160, 210, 200);
    // The Enter hints stand 10 pixels right of their box: 160 + 200 + 10 here, and 470 beside the
    // boxes that are 300 wide.
    INFOTASTO(1)->move(370, 215);
    riga(6, "Cod. Merceologico:", 5, 240, 130);
    riga(7, "Tasto associato:", 6, 270, 130);
    riga(8, "Tara g.:", 7, 300, 130);
    riga(9, "Reparto Iva:", 8, 330, 130);
    riga(10, "Sconto:", 9, 360, 130);

    // Page "Etichetta".
    riga(11, "Layout Etichetta:", 10, 90, 100);
    riga(12, "Formato Ean:", 11, 120, 250);
    // The Ean field ends at 120 + 25 = 145, so the help opens just beneath it.
    helpEan_->move(158, 148);
    helpEan_->hide();
    riga(13, "Tipo Barcode:", -1, 150, 0);
    lista(1, {QStringLiteral("EAN13"), QStringLiteral("EAN8")}, 160, 150, 200);
    INFOTASTO(2)->move(370, 155);
    riga(14, "Giorni di scadenza:", 12, 180, 100);
    // Placed without riga because it shares the row of "Giorni di scadenza", whose field ends at x
    // = 260. BOX(2) then starts from this label's fitted width, so adjustSize has to come first.
    LBL(15)->setText(QStringLiteral("Modo stampa:"));
    LBL(15)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LBL(15)->adjustSize();
    LBL(15)->move(280, 183);
    LBL(15)->hide();
    lista(2, {QStringLiteral("Scadenza & Confezione"), QStringLiteral("Solo data di Scadenza"),
              QStringLiteral("Solo data di Confezione")},
          LBL(15)->x() + LBL(15)->width() + 10, 180, 300);
    INFOTASTO(3)->move(BOX(2)->x() + 310, 185);
    // Index order is not screen order here: label 17, "Tipo lotto", is at 210, above label 16 at
    // 240.
    riga(16, "Testo Lotto:", 13, 240, 300);
    riga(17, "Tipo lotto:", -1, 210, 0);
    lista(3, {QStringLiteral("Senza lotto"), QStringLiteral("Lotto formato data"), QStringLiteral("Lotto formato auto"),
              QStringLiteral("Lotto come testo")},
          160, 210, 300);
    INFOTASTO(4)->move(470, 215);
    riga(18, "Ricetta n.:", 14, 270, 100);
    // The buttons start 8 pixels after fields that end at x = 260. Being 29 high they step by 32
    // instead of 30, which keeps 3 pixels between them while each stays level with its row.
    SELEZIONA(0)->move(268, 268);
    SELEZIONA(1)->move(268, 300);
    SELEZIONA(2)->move(268, 332);
    riga(19, "Tracciabilita n.:", 15, 300, 100);
    riga(20, "Dati nutrizionali n.:", 16, 330, 100);
    riga(21, "Glassatura Perc.%:", 17, 360, 100);
    riga(22, "Glassatura come:", -1, 390, 0);
    lista(4, {QStringLiteral("Peso sgocciolato"), QStringLiteral("Tara")}, 160, 390, 300);
    INFOTASTO(5)->move(470, 395);

    // Page "Immagine".
    riga(23, "Numero immagine:", 18, 90, 100);
    ordinaTab(this);
}

// Hides every page control, then shows those of paginaCorrente_: -1 means no article open, 1 to 3
// are the pages. Hiding first means no earlier page has to be known. The header and the command
// buttons from 3 on are not touched.
void Plu::MOSTRA_PAGINA()
{
    for (QToolButton* s : seleziona_)
        s->hide();
    // Fields and labels 0 and 1 are the header, common to all pages, so the loops start at 2.
    for (int i = 2; i < 19; ++i)
        TXT(i)->hide();
    for (int i = 2; i < 24; ++i)
        LBL(i)->hide();
    chk_->hide();
    for (QListWidget* b : box_)
        b->hide();
    for (int i = 0; i < 3; ++i)
        BT(i)->hide();
    for (QLabel* l : infotasto_)
        l->hide();
    listimg_->hide();

    // Back to the search state: empty header, focus in the code and the hint in view. The return
    // keeps the page buttons hidden.
    if (paginaCorrente_ == -1) {
        TXT(0)->clear();
        TXT(1)->clear();
        TXT(0)->setFocus();
        info_->show();
        infoKeyRet_->show();
        return;
    }
    info_->hide();
    infoKeyRet_->hide();
    for (int n = 0; n < 3; ++n) {
        // Page numbers start at 1 and buttons at 0: on page 2 it is BT(1) that gets the highlight
        // colour.
        sfondoPulsante(BT(n), paginaCorrente_ == n + 1 ? Colori.Colore05 : Colori.Colore02);
        BT(n)->show();
    }
    if (paginaCorrente_ == 1) {
        // Nine labels for eight fields: LBL(5) belongs to BOX(0). A row added to a page must
        // extend these ranges as well as CREA_CONTROLLI.
        for (int i = 2; i <= 10; ++i)
            LBL(i)->show();
        for (int i = 2; i <= 9; ++i)
            TXT(i)->show();
        chk_->show();
        BOX(0)->show();
    } else if (paginaCorrente_ == 2) {
        // Twelve labels serve eight text fields and four boxes, which is why the label and field
        // numbers drift apart.
        for (int i = 11; i <= 22; ++i)
            LBL(i)->show();
        for (int i = 10; i <= 17; ++i)
            TXT(i)->show();
        for (int n = 1; n <= 4; ++n)
            BOX(n)->show();
        for (QToolButton* s : seleziona_)
            s->show();
    } else if (paginaCorrente_ == 3) {
        TXT(18)->show();
        LBL(23)->show();
        auto* griglia = static_cast<UcListaImmaggini*>(listimg_);
        griglia->move(300, 90);
        griglia->show();
        // The upper end matches the limit that LIMITI_PLU sets for "NumeroANI". All hundred are
        // loaded again each time the page is shown.
        for (int n = 1; n <= 100; ++n)
            griglia->CARICA(n);
    }
}

} // namespace qz
