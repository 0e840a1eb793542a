/*
 * Edits one category at a time in a window with two modes: the number box alone, or number and
 * description once a number is confirmed. Confirming looks the number up through the CATEGORIE
 * cursor and fills Scheda, which the buttons refill from the boxes before they act. flgNuovo_
 * tells a save whether to add or edit, caricato_ holds the confirmed number, and banco_ its
 * counter, checked before a write or a deletion. The pick list sends its choice through the same
 * confirmation. occupato_ shuts out the commands while a loop lets Qt process events.
 */
#include "f_merceologici.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "ask.h"
#include "db.h"
#include "errore.h"
#include "fuoco.h"
#include "lista_sopra.h"
#include "log.h"
#include "rilascio.h"
#include "ripresa.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

using pluui::vuota;

const QString kErrore = QStringLiteral("ERRORE");
// Limits typing only; txt2_ itself accepts up to kLunghezzaColonna, so that a longer stored text
// isn't cut when shown.
constexpr int kMaxDescrizione = 21;
constexpr int kLunghezzaColonna = 50;
// Highest number confermaCodice() accepts; the search for a free number has its own limit,
// kMaxRicerca.
constexpr int kMaxCodice = 2000;
constexpr int kMaxRicerca = 30000;

// The focus mark: yellow while the box has the focus, else white.
void giallo(QWidget* t, bool acceso)
{
    t->setStyleSheet(acceso ? QStringLiteral("background-color: rgb(255,255,0);")
                            : QStringLiteral("background-color: rgb(255,255,255);"));
}

} // namespace

F_MERCEOLIGICI::F_MERCEOLIGICI(QWidget* parent) : FinestraPluBase(parent), fuoco_(this, giallo)
{
    setObjectName(QStringLiteral("F_MERCEOLIGICI"));
    setWindowTitle(QStringLiteral("CATEGORIE MERCEOLOGICHE"));
    setFont(carattere(QStringLiteral("Arial"), 15));
    sfondo(this, coloreVb(Colori.Colore08));
    resize(930, 580);
    // No decimals and no separators: the box's text is later read back with IsNumeric() and Val()
    // as a plain whole number.
    numero_.setNumeroDecimali(0);
    numero_.setCifreRaggruppate(0);
    numero_.setSeparatoreDecimali(QString());
    numero_.setSeparatoreRaggruppate(QString());
    numero_.Clear();

    lbl0_ = new QLabel(QStringLiteral("Numero merc.:"), this);
    lbl0_->setObjectName(QStringLiteral("LBL0"));
    lbl0_->setGeometry(5, 8, 150, 25);
    lbl0_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    {
        coloraRuolo(lbl0_, QPalette::WindowText, coloreVb(Colori.Colore11));
    }
    txt0_ = new QLineEdit(this);
    txt0_->setObjectName(QStringLiteral("TXT0"));
    txt0_->setGeometry(165, 5, 80, 25);
    txt2_ = new QLineEdit(this);
    txt2_->setObjectName(QStringLiteral("TXT2"));
    txt2_->setGeometry(165, 90, 300, 25);
    // Typing stops at 21 characters (the key filter); a longer stored
    // description is shown and saved whole, within its column.
    txt2_->setMaxLength(kLunghezzaColonna);
    txt2_->hide();
    // The window's own font, as the rest of the program's text boxes.
    QFont fTesto = carattere(QStringLiteral("Arial"), 15);
    for (QLineEdit* t : {txt0_, txt2_}) {
        t->setFont(fTesto);
        giallo(t, false);
        // The filter sees each key before the box does, which is how typed digits are routed
        // through numero_.
        t->installEventFilter(this);
    }

    // The order matters: the index of a button is the case that comando() runs. The doubled
    // ampersand shows as a single one.
    const pluui::Bottone def[] = {{"Salva", Colori.Colore13, 5, 150},
                                  {"Salva && Duplica", Colori.Colore14, 175, 150},
                                  {"Annulla", Colori.Colore02, 345, 150},
                                  {"Elimina", Colori.Colore15, 540, 150},
                                  {"Lista", Colori.Colore07, 730, 180}};
    pluui::creaBottoni(this, def, 510, 35, bt_);
    for (int i = 0; i < 5; ++i)
        connect(bt_[size_t(i)], &QPushButton::clicked, this, [this, i] { comando(i); });

    creaBarraStato(QRect(0, height() - 24, width(), 24));

    // The boxes and the status bar must exist by now, since these calls clear and focus the boxes
    // and write the count into the panel.
    pulisci();
    mostraModo(false);
    contaCategorie();
    banco_ = StatoProgramma.BANCO;
    primoFuoco(this, txt0_);
}

F_MERCEOLIGICI::~F_MERCEOLIGICI() = default;

// Returning true swallows the key; returning false lets the box handle it. Focus events go to
// fuoco_ and then on to the box as usual.
bool F_MERCEOLIGICI::eventFilter(QObject* o, QEvent* e)
{
    auto* t = qobject_cast<QLineEdit*>(o);
    if (!t)
        return QWidget::eventFilter(o, e);
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        fuoco_.evento(o, e);
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (t == txt0_) {
        switch (k->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            // Either key drops the whole number, not one digit. numero_ and the box are reset
            // together because the next digit is added to numero_, not to the box's text.
            numero_.Clear();
            txt0_->setText(numero_.GetTesto());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            confermaCodice();
            return true;
        default:
            break;
        }
        const QString s = k->text();
        // Printable characters never reach the box directly: ASCII digits pass through numero_,
        // the others are dropped. The test against 128 is needed because isDigit() also accepts
        // digits of other scripts. Control characters and keys without text are left to the box.
        if (s.size() == 1 && s.at(0).unicode() >= 32) {
            if (s.at(0).isDigit() && s.at(0).unicode() < 128) {
                numero_.Add(s);
                txt0_->setText(numero_.GetTesto());
            }
            return true;
        }
        return false;
    }
    // The description: printable characters while it holds fewer than 21.
    const QString s = k->text();
    // With 20 characters one more is accepted, with 21 it is refused. Control characters lie below
    // 32, so Backspace still works on a full box.
    if (!s.isEmpty() && s.at(0).unicode() >= 32 && txt2_->text().size() >= kMaxDescrizione)
        return true;
    return false;
}

void F_MERCEOLIGICI::errore(const QString& testo)
{
    MsgBox(testo, vbOKOnly, kErrore, 3);
    txt0_->setFocus();
}

// Resets the state and the shared Scheda but not the boxes; callers follow it with
// mostraModo(false), which empties the number box. banco_ keeps its value until the next
// confirmation.
void F_MERCEOLIGICI::pulisci()
{
    flgNuovo_ = false;
    mostrata_ = false;
    caricato_ = 0;
    Scheda.Id = 0;
    for (QString& d : Scheda.D)
        d.clear();
    numero_.Clear();
}

// When a category is shown the number box keeps its text and stays editable, which is why the
// buttons compare it with caricato_.
void F_MERCEOLIGICI::mostraModo(bool mostrata)
{
    mostrata_ = mostrata;
    txt2_->hide();
    if (!mostrata) {
        txt0_->clear();
        txt0_->setFocus();
    } else {
        txt2_->show();
        txt2_->setFocus();
    }
}

// Keeps the count for lista() and the panel, and records which counter it belongs to. Without a
// cursor that record becomes -1, so contaSeAltroBanco() will count again later.
void F_MERCEOLIGICI::contaCategorie()
{
    const int n = pluui::contaRecord(Archivio.CATEGORIE.get());
    numCategorie_ = n;
    // Counted while the database was being reopened: not yet the counter's.
    bancoContato_ = Archivio.CATEGORIE ? StatoProgramma.BANCO : int16_t(-1);
    pannello_->setText(QStringLiteral("  Merceologici presenti : ") + QString::number(n));
}

void F_MERCEOLIGICI::contaSeAltroBanco()
{
    // Skipped while a loop is running and while there is no cursor; bancoContato_ stays different,
    // so a later call still does the work.
    if (bancoContato_ == StatoProgramma.BANCO || occupato_ || !Archivio.CATEGORIE)
        return;
    contaCategorie();
}

void F_MERCEOLIGICI::showEvent(QShowEvent* e)
{
    FinestraPluBase::showEvent(e);
    // Back in front after a change of counter: the count is the current
    // counter's; a category shown stays (its save checks its counter).
    allaRipresa(this, [this] { contaSeAltroBanco(); });
    contaSeAltroBanco();
}

void F_MERCEOLIGICI::confermaCodice()
{
    const QString testo = txt0_->text();
    if (!IsNumeric(testo) || Val(testo) > kMaxCodice) {
        MsgBox(IsNumeric(testo) ? QStringLiteral("CODICE TROPPO GRANDE!") : QStringLiteral("CODICE ERRATO!"),
               vbOKOnly, kErrore, 3);
        // The refused digits go with the box: the next digit starts afresh.
        numero_.Clear();
        txt0_->clear();
        txt0_->setFocus();
        return;
    }
    const int32_t n = static_cast<int32_t>(Val(testo));
    try {
        db::Cursor* c = Archivio.CATEGORIE.get();
        // A null cursor is turned into the same exception as a database failure, so one handler
        // reports both.
        if (!c)
            throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
        if (c->seek(n)) {
            flgNuovo_ = false;
            Scheda.Id = static_cast<int32_t>(c->number(QStringLiteral("Id")));
            Scheda.D[1] = c->text(QStringLiteral("Descrizione"));
        } else {
            flgNuovo_ = true;
            Scheda.Id = n;
            // Scheda is shared with other editors, so texts they left at the other indexes are
            // cleared too, not just the description.
            for (int i = 1; i <= 9; ++i)
                Scheda.D[size_t(i)].clear();
        }
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("SCHEDA NON CARICATA"), e.testo());
        return;
    }
    // Reached only after a successful lookup: a failed read returns above without changing the
    // confirmed number or its counter.
    caricato_ = Scheda.Id;
    banco_ = StatoProgramma.BANCO;
    txt2_->setText(Scheda.D[1]);
    if (flgNuovo_)
        MsgBox(QStringLiteral("NUOVO MERCEOLOGICO!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    mostraModo(true);
}

void F_MERCEOLIGICI::leggiFinestra()
{
    const double v = Val(txt0_->text());
    // The range is tested before the cast because converting a double that doesn't fit int32_t is
    // undefined. 3000000000 therefore becomes -1.
    Scheda.Id = (v >= 0 && v <= 2147483647.0) ? static_cast<int32_t>(v) : -1;
    Scheda.D[1] = txt2_->text();
}

// Relies on leggiFinestra() having just run. With 12 confirmed and 15 typed over it, Scheda.Id is
// 15 and caricato_ is 12, so the result is true.
bool F_MERCEOLIGICI::codiceNonConfermato() const { return !mostrata_ || Scheda.Id != caricato_; }

void F_MERCEOLIGICI::comando(int i)
{
    // Tested before the boxes are read, because a click can arrive through processEvents() while
    // Scheda is in use by a running loop.
    if (occupato_)
        return;
    leggiFinestra();
    switch (i) {
    case 0: salva(); break;
    case 1: salvaDuplica(); break;
    case 2:
        pulisci();
        mostraModo(false);
        break;
    case 3: elimina(); break;
    case 4: lista(); break;
    default: break;
    }
}

bool F_MERCEOLIGICI::stessoBanco()
{
    // The callback closes the list first, as its rows belong to the former counter, then empties
    // the window and counts afresh.
    return STESSO_BANCO(banco_, [this] {
        chiudiLista();
        pulisci();
        mostraModo(false);
        contaCategorie();
    });
}

// The number is checked first, then the counter, and only then is the row written. Scheda keeps
// its contents, which salvaDuplica() needs for the copy.
bool F_MERCEOLIGICI::salvaMostrato()
{
    if (Scheda.Id == 0 || codiceNonConfermato()) {
        errore(QStringLiteral("Codice non inserito!"));
        return false;
    }
    if (!stessoBanco())
        return false;
    SALVA_MERCEOLOGICO();
    contaCategorie();
    return true;
}

void F_MERCEOLIGICI::salva()
{
    if (!salvaMostrato())
        return;
    pulisci();
    mostraModo(false);
}

// Saves the category, then keeps its description under the first free number as a new, unsaved
// one. With 1, 2 and 4 taken, the copy gets 3.
void F_MERCEOLIGICI::salvaDuplica()
{
    if (!salvaMostrato())
        return;
    flgNuovo_ = true;
    // The search processes events on each turn; the flag keeps another command from starting
    // meanwhile.
    occupato_ = true;
    const int32_t libero = TROVA_CODICE_MERCEOLOGICO();
    occupato_ = false;
    Scheda.Id = libero;
    // Scheda, caricato_, numero_ and the box must all hold the new number: the next save reads the
    // box again and refuses it if it differs from caricato_. When no number was found all hold 0,
    // which a save refuses as well.
    caricato_ = libero;
    numero_.SetImporto(QString::number(libero));
    txt0_->setText(QString::number(libero));
    mostraModo(true);
}

// Works on the category shown or, when none is shown, on a number typed but not confirmed. A new
// category has no row yet and is refused.
void F_MERCEOLIGICI::elimina()
{
    if (Scheda.Id == 0) {
        errore(QStringLiteral("Codice non inserito!"));
        return;
    }
    if (flgNuovo_) {
        errore(QStringLiteral("Impossibile ora. Nuova scheda!"));
        return;
    }
    // A number typed over the category shown would delete another one.
    if (mostrata_ && Scheda.Id != caricato_) {
        errore(QStringLiteral("Codice non inserito!"));
        return;
    }
    if (!stessoBanco())
        return;
    try {
        db::Cursor* c = Archivio.CATEGORIE.get();
        // A number outside 1 to 32767 or without a row deletes nothing and gives no message; the
        // window is still emptied below.
        if (c && Scheda.Id > 0 && Scheda.Id <= 32767 && c->seek(Scheda.Id))
            c->remove();
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("SCHEDA NON ELIMINATA"), e.testo());
        return;
    }
    contaCategorie();
    pulisci();
    mostraModo(false);
}

bool F_MERCEOLIGICI::SALVA_MERCEOLOGICO()
{
    db::Cursor* c = Archivio.CATEGORIE.get();
    try {
        if (!c)
            throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
        // The row of the category that was loaded, found by its number; one
        // deleted elsewhere meanwhile is written again as a new row.
        if (flgNuovo_ || !c->seek(caricato_))
            c->addNew();
        else
            c->edit();
        c->set(QStringLiteral("Id"), Scheda.Id);
        c->set(QStringLiteral("Descrizione"), Scheda.D[1]);
        c->update();
        return true;
    } catch (const db::Error& e) {
        // An add or edit left open by the failure is cancelled before the message, so the shared
        // cursor isn't left in editing.
        if (c && c->editing())
            c->cancelUpdate();
        pluui::avvisaErrore(e);
        return false;
    }
}

int32_t F_MERCEOLIGICI::TROVA_CODICE_MERCEOLOGICO()
{
    for (int n = 1; n <= kMaxRicerca; ++n) {
        // Fetched again on each turn, because processEvents() may run code that replaces the
        // cursor. A missing cursor, a read error and a full range all give 0.
        db::Cursor* c = Archivio.CATEGORIE.get();
        if (!c)
            return 0;
        try {
            if (!c->seek(n))
                return n;
        } catch (const db::Error& e) {
            SCRIVI_LOG_TX(kErrore, e.testo());
            return 0;
        }
        QCoreApplication::processEvents();
    }
    return 0;
}

// Works as a switch: with the list open it closes it, otherwise it empties the window and fills a
// new list from one query.
void F_MERCEOLIGICI::lista()
{
    if (lista_) {
        chiudiLista();
        txt0_->setFocus();
        return;
    }
    // The current counter's count: it may have changed since the last one.
    contaCategorie();
    if (numCategorie_ == 0) {
        errore(QStringLiteral("Nessun merceologico inserito!"));
        return;
    }
    pulisci();
    mostraModo(false);

    auto* l = new QTableWidget(this);
    l->setObjectName(QStringLiteral("LISTA1"));
    l->setGeometry(5, 40, 710, 550);
    l->setColumnCount(1);
    l->horizontalHeader()->hide();
    l->verticalHeader()->hide();
    l->setColumnWidth(0, 15000 / 15);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont f = carattere(QStringLiteral("Lucida Console"), 12, true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("QTableWidget { background-color: %1; }"
                                    "QTableWidget::item { background-color: white; color: black; }"
                                    "QTableWidget::item:selected { background-color: rgb(255,255,0); color: black; }")
                         .arg(coloreVb(Colori.Colore04).name()));
    connect(l, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { doppioClicLista(r); });
    listaSopra(l, [this](int r) { doppioClicLista(r); });
    lista_ = l;
    l->show();
    l->raise();
    // Kept above the list, since pressing this button again closes it.
    bt_[4]->raise();

    QList<QVariantList> righe;
    try {
        if (vuota(Archivio.CATEGORIE.get())) {
            MsgBox(QStringLiteral("Nessuna scheda presente!"), vbOKOnly, QStringLiteral("QZ"), 3);
            return;
        }
        // Read at once: the shared cursor may move while the list yields.
        righe = Archivio.DB->select(QStringLiteral("SELECT \"Id\", \"Descrizione\" FROM \"%1\" ORDER BY \"Id\"")
                                        .arg(Archivio.CATEGORIE->table()));
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("LISTA NON CARICATA"), e.testo());
        return;
    }
    // While rows are added, the buttons and a double click are ignored, though events keep being
    // processed.
    occupato_ = true;
    for (const QVariantList& r : righe) {
        // The list may be closed while events run; lista_ is tested before l is touched again.
        if (!lista_)
            break;
        const int id = r.value(0).toInt();
        const int riga = l->rowCount();
        l->insertRow(riga);
        // The number is padded to five places so that the descriptions line up in the fixed-width
        // font: 42 gives three blanks, 42, two blanks, then the text. The item also carries the
        // bare number, so a choice needn't parse the text.
        auto* it = new QTableWidgetItem(QString::number(id).rightJustified(5, u' ') + QStringLiteral("  ") +
                                        r.value(1).toString());
        it->setData(Qt::UserRole, id);
        l->setItem(riga, 0, it);
        QCoreApplication::processEvents();
    }
    occupato_ = false;
}

void F_MERCEOLIGICI::chiudiLista()
{
    qz::rilasciaVista(lista_);
}

void F_MERCEOLIGICI::doppioClicLista(int riga)
{
    if (!lista_ || occupato_ || riga < 0 || riga >= lista_->rowCount() || !lista_->item(riga, 0))
        return;
    // Read before the list is closed, because the item goes with it. confermaCodice() then takes
    // the number from the box, just as if it had been typed.
    const int id = lista_->item(riga, 0)->data(Qt::UserRole).toInt();
    numero_.Clear();
    numero_.SetImporto(QString::number(id));
    txt0_->setText(QString::number(id));
    chiudiLista();
    confermaCodice();
}

} // namespace qz
