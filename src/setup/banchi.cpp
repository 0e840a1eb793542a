// The counters editor's window: controls, pages, keys, buttons and closing.
#include "banchi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "clsdigit2txt.h"
#include "fuoco.h"
#include "log.h"
#include "errore.h"
#include "finestre.h"
#include "util.h"
#include "vb.h"
#include "colori_qt.h"
#include "tastiera.h"

namespace qz {

namespace {

const QString kArial = QStringLiteral("Arial");

// A tare box shows its number with a decimal separator of the locale and
// is read back as the other boxes are, group separators dropped.
float leggiTara(const QString& testo) { return static_cast<float>(NumeroLocale(testo)); }

// Empty when the table holds no row: the cursor is moved to its first row
// first, so rows changed by statements since its last move count.
bool tabellaVuota(const std::unique_ptr<db::Cursor>& c)
{
    // A null cursor counts as an empty table, so a caller that gets false may use the cursor
    // without testing it again; MOSTRA_PAGINA relies on this for the scales table.
    if (!c)
        return true;
    c->moveFirst();
    return VERIFICA_VUOTO(c);
}

const QColor kGiallo(255, 255, 0);
const QColor kBianco(255, 255, 255);

} // namespace

// The order matters: the holders and the focus object exist before the controls, the controls
// before the first reads, and MOSTRA_PAGINA comes last because it copies the loaded record into
// the boxes.
BANCHI::BANCHI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BANCHI"));
    // 1. Caption, place, size, font and colours.
    flgUscita_ = false;
    setWindowTitle(QStringLiteral("GESTIONE BANCHI DA LAVORO"));
    setFont(carattere(kArial, 15, false));
    sfondo(this, coloreVb(Colori.Colore08));

    // 2. The digit holders of the boxes (only the tares use theirs).
    for (auto& c : cifre_) {
        // One holder per box under the same number, so box 12 works on cifre_[12]; tasto
        // dereferences them without a null test, which is why all 21 are made here.
        c = std::make_unique<ClsDigit2Txt>();
        c->setNumeroDecimali(0);
        c->setCifreRaggruppate(0);
        c->setSeparatoreDecimali(QString());
        c->setSeparatoreRaggruppate(QString());
        c->Clear();
    }
    // 3.
    flgCaricato_ = false;
    tipoInvio_ = 0;

    // Made before the controls because eventFilter dereferences fuoco_ on focus events. The
    // callback reads chk_ when it runs, not now, so it may still be null here. The check box shows
    // focus by its text colour, the other controls by their background.
    fuoco_ = std::make_unique<FuocoFinestra>(this, [this](QWidget* w, bool dentro) {
        if (w == chk_)
            coloraRuolo(chk_, QPalette::WindowText, dentro ? kGiallo : coloreVb(Colori.Colore11));
        else
            coloraRuolo(w, QPalette::Base, dentro ? kGiallo : kBianco);
    });
    CREA_CONTROLLI();
    // 4.
    try {
        // Each database step has its own try block: a db::Error is logged and the following steps
        // still run, so the window opens even when the counters cannot be read. The status bar
        // written here must already exist.
        CONTA_BANCHI();
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    }
    // 5.
    AZZERA_BANCO();
    paginaCorrente_ = 1;
    // 7.
    try {
        CARICA_BANCHI();
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    }
    // 8. The first page.
    try {
        MOSTRA_PAGINA();
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    }

    // Closing the main window closes this one at once.
    if (ospite())
        proprietarioDialoghi()->installEventFilter(this);
}

// Defined here and not in the header because the unique_ptr members need the full ClsDigit2Txt and
// FuocoFinestra types to destroy them, and the header only forward-declares those.
BANCHI::~BANCHI() = default;

// Stores each control under its number, which the rest of the class uses to reach it. Labels and
// text boxes fill their arrays without gaps; buttons do not: 3, 8 to 20 and 25 to 29 stay null, so
// a loop over bt_ must test for null or list the numbers.
void BANCHI::CREA_CONTROLLI()
{
    auto pulsante = [this](int i, const QString& testo, int x, int y, int w, int h, int32_t rgb) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QStringLiteral("BT%1").arg(i));
        b->setGeometry(x, y, w, h);
        b->setFont(carattere(kArial, 11, true));
        pulsanteColorato(b, coloreVb(rgb));
        // The number is captured by value and becomes the case label in premuto, so a new button
        // needs a case there as well.
        connect(b, &QPushButton::clicked, this, [this, i] { premuto(i); });
        bt_[static_cast<size_t>(i)] = b;
        return b;
    };
    auto etichetta = [this](int i, const QString& testo, int x, int y) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(QStringLiteral("LBL%1").arg(i));
        l->setFont(carattere(kArial, 15, true));
        coloraRuolo(l, QPalette::WindowText, coloreVb(Colori.Colore11));
        // Sized before it is placed, because page 1 uses the label's width to put the name box
        // right after it.
        l->adjustSize();
        l->move(x, y);
        l->hide();
        lbl_[static_cast<size_t>(i)] = l;
        return l;
    };
    auto casella = [this](int i, int x, int y, int w) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QStringLiteral("TXT%1").arg(i));
        t->setGeometry(x, y, w, 25);
        t->setFont(carattere(kArial, 12, true));
        t->installEventFilter(this);
        // Text dropped with the mouse would reach the box without a key press and so escape the
        // rules in tasto. The tare boxes lose their context menu for the same reason: its paste
        // would bring in more than digits.
        t->setAcceptDrops(false);
        // The text boxes limit typing in their key filter, not with a
        // maximum length, which would cut a longer stored description.
        if (i > 8)
            t->setContextMenuPolicy(Qt::NoContextMenu);
        coloraRuolo(t, QPalette::Base, kBianco);
        t->hide();
        txt_[static_cast<size_t>(i)] = t;
        return t;
    };

    // The list of counters.
    lista_ = new QTreeWidget(this);
    lista_->setObjectName(QStringLiteral("LISTA"));
    lista_->setGeometry(5, 5, 880, 130);
    lista_->setColumnCount(2);
    lista_->setHeaderLabels({QStringLiteral("Numero"), QStringLiteral("Descrizione")});
    lista_->setColumnWidth(0, 100);
    lista_->setColumnWidth(1, 600);
    lista_->setRootIsDecorated(false);
    lista_->setFont(carattere(kArial, 13, true));
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    coloriTesto(lista_, coloreVb(Colori.Colore04), Qt::black);
    connect(lista_, &QTreeWidget::itemClicked, this, [this] { listaClick(); });
    // Enter on the chosen row loads it, as a click does.
    lista_->installEventFilter(this);
    lista_->raise();

    pulsante(31, QStringLiteral("Seleziona\nBanco"), 890, 5, 100, 130, Colori.Colore04);
    pulsante(0, QStringLiteral("Nome del banco"), 5, 140, 150, 35, Colori.Colore02);
    pulsante(1, QStringLiteral("Operatori"), 195, 140, 150, 35, Colori.Colore02);
    pulsante(2, QStringLiteral("Tare"), 395, 140, 150, 35, Colori.Colore02);
    pulsante(21, QStringLiteral("Salva"), 5, 610, 150, 35, Colori.Colore13);
    pulsante(30, QStringLiteral("Nuovo banco"), 175, 610, 150, 35, Colori.Colore05);
    pulsante(22, QStringLiteral("Annulla"), 345, 610, 150, 35, Colori.Colore02);
    pulsante(23, QStringLiteral("Elimina banco"), 540, 610, 150, 35, Colori.Colore15);
    pulsante(24, QStringLiteral("Trasmetti"), 730, 610, 180, 35, Colori.Colore07);

    // Page 1.
    QLabel* nome = etichetta(0, QStringLiteral("Nome del banco:"), 5, 203);
    casella(0, 5 + nome->width() + 5, 200, 500);
    etichetta(23, QStringLiteral("Bilance presenti:"), 61, 273);
    for (int i = 1; i <= 4; ++i) {
        // Rows are 35 pixels apart: row 3 starts at 300 + 35 * 2 = 370. The row number also gives
        // the control numbers, i + 3 for the button and i + 23 for the label, so row 3 has button
        // 6 and label 26.
        const int t = 300 + 35 * (i - 1);
        auto* d = new QToolButton(this);
        d->setObjectName(QStringLiteral("DUPLICA%1").arg(i));
        d->setGeometry(38, t + 3, 30, 30);
        d->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
        d->setToolTip(QStringLiteral("DUPLICA LA BILANCIA"));
        // Goes straight to esegui with the row number, so LEGGI_CAMPI does not run before the
        // action as it does for the numbered buttons.
        connect(d, &QToolButton::clicked, this, [this, i] {
            esegui([this, i] { duplicaBilancia(i); });
        });
        duplica_[static_cast<size_t>(i)] = d;
        auto* s = new QToolButton(this);
        s->setObjectName(QStringLiteral("SELEZIONA%1").arg(i));
        s->setGeometry(78, t + 3, 30, 30);
        s->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        s->setToolTip(QStringLiteral("SELEZIONE QUESTA BILANCIA"));
        connect(s, &QToolButton::clicked, this, [this, i] {
            esegui([this, i] { selezionaBilancia(i); });
        });
        seleziona_[static_cast<size_t>(i)] = s;
        pulsante(i + 3, QStringLiteral("Bilancia"), 110, t, 220, 35, Colori.Colore07);
        auto* l = new QLabel(QStringLiteral("Prova"), this);
        l->setObjectName(QStringLiteral("LBL%1").arg(i + 23));
        l->setGeometry(336, t + 7, 500, 22);
        l->setFrameShape(QFrame::Box);
        sfondo(l, coloreVb(Colori.Colore04));
        coloraRuolo(l, QPalette::WindowText, Qt::black);
        l->setFont(carattere(kArial, 11, true));
        lbl_[static_cast<size_t>(i + 23)] = l;
    }
    chk_ = new QCheckBox(QStringLiteral("Invia in automatico a tutte le bilance."), this);
    chk_->setObjectName(QStringLiteral("CHK0"));
    chk_->setGeometry(65, 450, 500, 30);
    chk_->setFont(carattere(kArial, 15, true));
    coloraRuolo(chk_, QPalette::WindowText, coloreVb(Colori.Colore11));
    chk_->installEventFilter(this);
    chk_->hide();

    // Page 2.
    etichetta(1, QStringLiteral("Nome degli operatori:"), 61, 203);
    for (int k = 1; k <= 8; ++k) {
        QLabel* l = etichetta(k + 1, QStringLiteral("%1:").arg(k), 5, 233 + 30 * (k - 1));
        l->setFixedWidth(50);
        l->setAlignment(Qt::AlignRight);
        casella(k, 60, 230 + 30 * (k - 1), 300);
    }
    // Page 3.
    etichetta(10, QStringLiteral("Tare programmate:"), 61, 203);
    // Tare k sits in box k + 8 and beside label k + 10, since boxes 1 to 8 hold the operator
    // names: tare 1 is box 9 and tare 12 is box 20. LEGGI_CAMPI, MOSTRA_PAGINA and tasto count on
    // the same offsets.
    for (int k = 1; k <= 12; ++k) {
        QLabel* l = etichetta(k + 10, QStringLiteral("%1:").arg(k), 5, 233 + 30 * (k - 1));
        l->setFixedWidth(50);
        l->setAlignment(Qt::AlignRight);
        casella(k + 8, 60, 230 + 30 * (k - 1), 100);
    }

    // Never shown.
    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("LOG"));
    log_->setGeometry(5, 5, 880, 130);
    log_->hide();
    box_ = new QListWidget(this);
    box_->setObjectName(QStringLiteral("BOX0"));
    box_->addItems({QStringLiteral("PESO"), QStringLiteral("CONFEZIONATO")});
    box_->hide();

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setGeometry(0, height() - 24, width(), 24);
    // The log box has the same rectangle as the list and was created later, which would stack it
    // above; raising the list again keeps it on top.
    lista_->raise();
    ordinaTab(this);
}

// Null both for a number outside the array and for one without a button, such as 3, so the caller
// has to test the result.
QPushButton* BANCHI::BT(int i) const
{
    return i >= 0 && i < static_cast<int>(bt_.size()) ? bt_[static_cast<size_t>(i)] : nullptr;
}
QLabel* BANCHI::LBL(int i) const
{
    return i >= 0 && i < static_cast<int>(lbl_.size()) ? lbl_[static_cast<size_t>(i)] : nullptr;
}
QLineEdit* BANCHI::TXT(int i) const
{
    return i >= 0 && i < static_cast<int>(txt_.size()) ? txt_[static_cast<size_t>(i)] : nullptr;
}
QToolButton* BANCHI::DUPLICA(int i) const { return i >= 1 && i <= 4 ? duplica_[static_cast<size_t>(i)] : nullptr; }
QToolButton* BANCHI::SELEZIONA(int i) const
{
    return i >= 1 && i <= 4 ? seleziona_[static_cast<size_t>(i)] : nullptr;
}

void BANCHI::ADD_LOG(const QString& Testo)
{
    // Insertion happens at the cursor, so it is first moved to the end; otherwise a line could
    // land in the middle of the earlier text.
    log_->moveCursor(QTextCursor::End);
    log_->insertPlainText(Testo + QStringLiteral("\r\n"));
    log_->repaint();
}

void BANCHI::CONTA_BANCHI()
{
    // Set to 0 first so that an empty table, or an error during the read, does not leave the
    // former count. When there are rows the shared cursor ends on the last one, so code that needs
    // a given counter has to find it again afterwards.
    numBanchi_ = 0;
    if (!tabellaVuota(Archivio.BANCHI)) {
        Archivio.BANCHI->moveLast();
        numBanchi_ = static_cast<int16_t>(Archivio.BANCHI->recordCount());
    }
    statusBar_->showMessage(QStringLiteral("  Banchi presenti : ") + QString::number(numBanchi_));
}

void BANCHI::pubblica() { DatiBanco = dati_; }

// The reverse of the filling in MOSTRA_PAGINA. It reads all the boxes, hidden pages included, so
// they must have been filled from the current record, or old text would overwrite it. The scale
// slots in IDBIL have no box and keep their values.
void BANCHI::LEGGI_CAMPI()
{
    dati_.Descrizione = txt_[0]->text();
    for (int k = 1; k <= 8; ++k)
        dati_.NomeOP[k] = txt_[static_cast<size_t>(k)]->text();
    for (int k = 1; k <= 12; ++k)
        dati_.Tara[k] = leggiTara(txt_[static_cast<size_t>(k + 8)]->text());
    dati_.FLGTUTTE = chk_->isChecked() ? 1 : 0;
}

// Hides what belongs to the pages, refills all the boxes from dati_, then shows the controls of
// the current page. Text typed but not yet read by LEGGI_CAMPI is lost here, so a caller that
// wants to keep it reads the boxes first, as premuto does.
void BANCHI::MOSTRA_PAGINA()
{
    // 1.
    for (int i = 1; i <= 4; ++i) {
        duplica_[static_cast<size_t>(i)]->hide();
        seleziona_[static_cast<size_t>(i)]->hide();
    }
    for (QLineEdit* t : txt_)
        t->hide();
    for (QLabel* l : lbl_)
        if (l)
            l->hide();
    chk_->hide();
    box_->hide();
    // Listed one by one because button 3 does not exist and its null pointer would be
    // dereferenced. The action buttons from 21 up are left out as they serve more than one page.
    for (int i : {0, 1, 2, 4, 5, 6, 7})
        bt_[static_cast<size_t>(i)]->hide();

    // 2.-3.
    const int p = paginaCorrente_ == -1 ? 1 : paginaCorrente_;
    for (int i = 0; i <= 2; ++i) {
        pulsanteColorato(bt_[static_cast<size_t>(i)], coloreVb(i + 1 == p ? Colori.Colore05 : Colori.Colore02));
        bt_[static_cast<size_t>(i)]->show();
    }
    QPushButton* invio = bt_[24];

    // Every page's boxes take the record, shown or not: the next button
    // reads them all back, so a page never seen keeps the stored values.
    chk_->setChecked(dati_.FLGTUTTE == 1);
    txt_[0]->setText(dati_.Descrizione);
    for (int k = 1; k <= 8; ++k)
        txt_[static_cast<size_t>(k)]->setText(dati_.NomeOP[static_cast<size_t>(k)]);
    for (int k = 1; k <= 12; ++k)
        txt_[static_cast<size_t>(k + 8)]->setText(CStrSng(dati_.Tara[static_cast<size_t>(k)]));

    if (p == 1) {
        chk_->show();
        lbl_[0]->show();
        txt_[0]->show();
        lbl_[23]->show();
        // Becomes true once a row can take a new scale. With slots 12, 0, 0, 15 and both scales of
        // model 1, rows 2 and 3 set it, and the copy buttons on rows 1 and 4 are enabled; with
        // four scales of model 1 it stays false and there is nowhere to copy to.
        bool copia = false;
        const bool vuoto = tabellaVuota(Archivio.BILANCE);
        db::Cursor* b = Archivio.BILANCE.get();
        for (int i = 1; i <= 4; ++i) {
            QPushButton* riga = bt_[static_cast<size_t>(i + 3)];
            if (!vuoto) {
                const int16_t id = dati_.IDBIL[static_cast<size_t>(i)];
                // Slot value 0 means free and is tested first, so no search is made for it. A
                // number whose scale is no longer in the table is treated as free too. A
                // successful seek leaves the cursor on the row that the reads below use.
                if (id == 0 || !b->seek(id)) {
                    riga->setText(QStringLiteral("Nuova"));
                    copia = true;
                } else {
                    if (b->number(QStringLiteral("Modello")) == 1) {
                        riga->setText(QStringLiteral("VESTRA"));
                    } else {
                        // A scale of another model is offered as a new one and counts as a place
                        // for a copy, yet its number and address are still shown because the row
                        // exists.
                        riga->setText(QStringLiteral("Nuova"));
                        copia = true;
                    }
                    QLabel* l = lbl_[static_cast<size_t>(i + 23)];
                    l->setText(QStringLiteral(" BILANCIA N. ") + QString::number(b->number(QStringLiteral("ID"))) +
                               QStringLiteral("    IP = ") + b->text(QStringLiteral("IP")) +
                               QStringLiteral("    PORT = ") + b->text(QStringLiteral("Porta")));
                    l->show();
                    seleziona_[static_cast<size_t>(i)]->show();
                    duplica_[static_cast<size_t>(i)]->show();
                }
            }
            riga->show();
        }
        // Page 1 has nothing of its own to transmit, so the kind is cleared and the button hidden.
        // Pages 2 and 3 set the kind together with the caption, which keeps the two in agreement.
        tipoInvio_ = 0;
        invio->hide();
        // Done after the row loop because copia is known only when all four rows have been looked
        // at: a free row 4 must also enable the copy button of row 1.
        for (int i = 1; i <= 4; ++i)
            duplica_[static_cast<size_t>(i)]->setEnabled(copia);
    } else if (p == 2) {
        lbl_[1]->show();
        for (int k = 1; k <= 8; ++k) {
            lbl_[static_cast<size_t>(k + 1)]->show();
            txt_[static_cast<size_t>(k)]->show();
        }
        tipoInvio_ = TIPO_OPERATORI;
        invio->setText(QStringLiteral("Trasmetti Operatori"));
        invio->show();
    } else if (p == 3) {
        lbl_[10]->show();
        for (int k = 1; k <= 12; ++k) {
            lbl_[static_cast<size_t>(k + 10)]->show();
            txt_[static_cast<size_t>(k + 8)]->show();
        }
        tipoInvio_ = TIPO_TARE;
        invio->setText(QStringLiteral("Trasmetti Tare"));
        invio->show();
    }
}

template <typename F>
void BANCHI::esegui(F&& f)
{
    // An action that waits (a question, the transmit window, a walk that
    // yields) cannot be started again under itself.
    if (occupato_ > 0)
        return;
    // Stays raised until the error message, if any, has been closed, so no other action starts
    // beneath it and closeEvent refuses to close the window. Catching the exception here lets a
    // failed action still reach the decrement; without it the buttons would stay dead.
    ++occupato_;
    try {
        f();
    } catch (const std::exception& e) {
        MOSTRA_ERRORE(QStringLiteral("OPERAZIONE NON RIUSCITA"), motivoEccezione(e));
    }
    --occupato_;
}

void BANCHI::premuto(int indice)
{
    esegui([this, indice] {
        // Runs before every button's action so that the record holds what was typed. For the page
        // buttons this is what carries the text across, since MOSTRA_PAGINA then rewrites the
        // boxes from the record.
        LEGGI_CAMPI();
        switch (indice) {
        case 0:
        case 1:
        case 2:
            paginaCorrente_ = static_cast<int16_t>(indice + 1);
            MOSTRA_PAGINA();
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            // Buttons 4 to 7 belong to scale rows 1 to 4, so button 6 opens row 3.
            apriBilancia(indice - 3);
            break;
        case 21:
            // A missing row writes nothing and still reloads; a failed
            // write keeps what was typed.
            if (SALVA_BANCO() || !salvaFallito_) {
                AZZERA_BANCO();
                CARICA_BANCHI();
                MOSTRA_PAGINA();
            }
            break;
        case 22:
            // MOSTRA_PAGINA must come last: run earlier, it would put the former record in the
            // boxes, and the next button would read that back as if it had been typed.
            AZZERA_BANCO();
            CARICA_BANCHI();
            MOSTRA_PAGINA();
            break;
        case 23:
            eliminaBanco();
            break;
        case 24:
            trasmetti();
            break;
        case 30:
            CREA_BANCO();
            CARICA_BANCHI();
            // The count is taken after the insertion so that the status bar includes the new
            // counter.
            CONTA_BANCHI();
            MOSTRA_PAGINA();
            break;
        case 31:
            selezionaBanco();
            break;
        default:
            break;
        }
    });
}

// Does not read the boxes first, so unsaved typing gives way to the counter being loaded. If the
// row is missing, the page and its text stay as they are.
void BANCHI::listaClick()
{
    esegui([this] {
        const QList<QTreeWidgetItem*> scelte = lista_->selectedItems();
        const int16_t n = scelte.isEmpty() ? 0 : static_cast<int16_t>(Val(scelte.first()->text(0)));
        if (!caricaBanco(n))
            return;
        paginaCorrente_ = 1;
        MOSTRA_PAGINA();
    });
}

void BANCHI::focusA(int n)
{
    if (QLineEdit* t = TXT(n))
        t->setFocus();
}

// Returns true when the key is used up here and false when the box should handle it itself. Box 0
// belongs to neither group, so Enter and the arrows pass through to it and only the length limit
// applies.
bool BANCHI::tasto(int n, QKeyEvent* k)
{
    const int key = k->key();
    const bool nomi = n >= 1 && n <= 8;
    const bool tare = n >= 9 && n <= 20;
    if (nomi || tare) {
        const int primo = nomi ? 1 : 9;
        const int ultimo = nomi ? 8 : 20;
        if (key == Qt::Key_Up) {
            // At either end of the group the key is still consumed but the focus stays: Down in
            // box 8 does not go on to box 9, which is on another page and hidden.
            if (n > primo)
                focusA(n - 1);
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (n < ultimo)
                focusA(n + 1);
            return true;
        }
    }
    if (!tare) {
        // A character is taken while the box holds fewer than 30.
        const QString testo = k->text();
        return testo.size() == 1 && testo.at(0) >= QLatin1Char(' ') &&
               txt_[static_cast<size_t>(n)]->text().size() >= 30;
    }

    ClsDigit2Txt& cifre = *cifre_[static_cast<size_t>(n)];
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // The shown text is rebuilt from the holder at each digit, so holder and box are cleared
        // together; with only the box set to 0, the old digits would come back with the next one
        // typed.
        cifre.Clear();
        txt_[static_cast<size_t>(n)]->setText(QStringLiteral("0"));
        return true;
    }
    // Tested apart because a paste shortcut may carry no printable character, and the final test
    // would then let it through, putting text in the box that the holder does not know.
    if (k->matches(QKeySequence::Paste))
        return true;
    const QString testo = k->text();
    if (testo.size() == 1 && testo.at(0) >= QLatin1Char('0') && testo.at(0) <= QLatin1Char('9')) {
        cifre.Add(testo);
        // Passing through a number drops leading zeros: a holder text of 007 is shown as 7, and
        // zeros alone as a single 0.
        txt_[static_cast<size_t>(n)]->setText(Format(Val(cifre.GetTesto()), QStringLiteral("#0")));
        return true;
    }
    // Any other character is dropped; moves along the box pass.
    return !testo.isEmpty() && testo.at(0) >= QLatin1Char(' ');
}

bool BANCHI::eventFilter(QObject* o, QEvent* e)
{
    // Only notes that the main window is closing and lets the event go on. closeEvent then accepts
    // at once instead of asking for its half-second delay.
    if (e->type() == QEvent::Close && ospite() && o == proprietarioDialoghi()) {
        principaleInChiusura_ = true;
        return false;
    }
    if (o == lista_) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !lista_->selectedItems().isEmpty()) {
            listaClick();
            // Consumed so that the list does not also act on Enter. Without a selection the key
            // goes on to the list as usual.
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        // Returns false after the colouring because the control still needs the event for its own
        // focus handling, such as the text cursor.
        fuoco_->evento(o, e);
        return false;
    }
    for (int n = 0; n < static_cast<int>(txt_.size()); ++n) {
        if (o == txt_[static_cast<size_t>(n)])
            return e->type() == QEvent::KeyPress && tasto(n, static_cast<QKeyEvent*>(e));
    }
    return QWidget::eventFilter(o, e);
}

// Three outcomes: refused while an action runs, accepted once an exit was requested or the main
// window is closing, otherwise refused now and repeated by the timer. If an action is running when
// the timer fires, that close is refused too, but flgUscita_ stays set, so the next request after
// the action ends is accepted at once.
void BANCHI::closeEvent(QCloseEvent* e)
{
    if (occupato_ > 0) {
        e->ignore();
        return;
    }
    if (flgUscita_ || principaleInChiusura_) {
        e->accept();
        return;
    }
    // The first request closes the window half a second later.
    flgUscita_ = true;
    QTimer::singleShot(500, this, [this] {
        // Inside an MDI area the surrounding frame is closed, and it asks this widget in turn,
        // which comes back to closeEvent with flgUscita_ set. With this as its context, the timer
        // does nothing if the window is destroyed first.
        if (auto* s = qobject_cast<QMdiSubWindow*>(parentWidget()))
            s->close();
        else
            close();
    });
    e->ignore();
}

} // namespace qz
