/*
 * Edits one recipe at a time in the working record r_, which the text boxes, the font list and the
 * grid fill in. A code confirmed with Enter goes through invioCodice and carica, then
 * mostraRicetta and aggiornaFinestra put it on screen; leggiRicetta copies the controls back
 * before an action uses the record. stato_ decides what is visible, while flgNuova_ and
 * codiceCaricato_ decide whether a save inserts or updates. Follow pulisci with aggiornaFinestra
 * when emptying the window, since the first resets the state and the second makes the controls
 * match it. Loops that yield raise occupato_, which blocks the guarded buttons and closing.
 */
#include "f_ricette.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QPointer>
#include <cmath>

#include "ask.h"
#include "comune_schede.h"
#include "errore.h"
#include "fuoco.h"
#include "lista_sopra.h"
#include "log.h"
#include "rilascio.h"
#include "ripresa.h"
#include "state.h"
#include "util.h"
#include "vb.h"
#include "tastiera.h"

namespace qz {


namespace {

const QString kErrore = QStringLiteral("ERRORE");

} // namespace

// The order matters: the font is set before the captions copy it, the controls exist before
// pulisci unticks the check boxes, and pulisci sets stato_ before aggiornaFinestra reads it. The
// recipe count needs the status bar, so it comes after creaControlli.
F_RICETTE::F_RICETTE(QWidget* parent)
    : QWidget(parent), r_(ricette::Ricetta), fuoco_(this, schede::marcaCasella)
{
    setObjectName(QStringLiteral("F_RICETTE"));
    setWindowTitle(QStringLiteral("SCHEDE RICETTE"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    sfondoPieno(this, coloreVb(Colori.Colore08));
    setFont(carattere(QStringLiteral("Arial"), 11));
    schede::preparaCodice(codice_);
    banco_ = StatoProgramma.BANCO;
    creaControlli();
    pulisci();
    aggiornaFinestra();
    contaRicette();
    primoFuoco(this, txt0_);
}

F_RICETTE::~F_RICETTE() = default;

// Captions exist for 0, 2 and 51 only; any other index gives nullptr, which the caller must
// expect.
QLabel* F_RICETTE::LBL(int i) const
{
    switch (i) {
    case 0: return lbl0_;
    case 2: return lbl2_;
    case 51: return lbl51_;
    default: return nullptr;
    }
}

// Builds the controls once as children of the window, which therefore owns them. Signals are
// connected here too, so later code changes the grid's style and scroll position through the check
// boxes and the bar.
void F_RICETTE::creaControlli()
{
    auto etichetta = [this](const QString& t, int x, int y, int w, int h) {
        return schede::etichetta(this, t, x, y, w, h, font());
    };
    lbl0_ = etichetta(QStringLiteral("Ricetta n. :"), 5, 8, 150, 25);
    txt0_ = new QLineEdit(this);
    txt0_->setObjectName(QStringLiteral("TXT0"));
    txt0_->setGeometry(165, 5, 80, 25);
    txt0_->installEventFilter(this);
    schede::marcaCasella(txt0_, false);
    lbl51_ = etichetta(QStringLiteral("Descrizione:"), 170, 8, 200, 25);
    txt51_ = new QLineEdit(this);
    txt51_->setObjectName(QStringLiteral("TXT51"));
    txt51_->setGeometry(380, 5, 250, 25);
    txt51_->installEventFilter(this);
    schede::marcaCasella(txt51_, false);
    lbl2_ = etichetta(QStringLiteral("Proprieta' singolo carattere:"), 5, 43, 234, 25);

    // The position in this table is the index in bt_ and in the connects below, so a new or moved
    // button must change in both places, and the table must be as long as bt_. The doubled &&
    // shows as a single ampersand on the button.
    const schede::Pulsante pulsanti[] = {
        {"Salva", 5, 510, 150, Colori.Colore13},          {"Salva && Duplica", 175, 510, 150, Colori.Colore14},
        {"Annulla", 345, 510, 150, Colori.Colore02},      {"Elimina ricetta", 540, 510, 150, Colori.Colore15},
        {"Lista", 730, 510, 180, Colori.Colore07},        {"Trasmetti", 730, 560, 180, Colori.Colore07},
        {"Esci", 345, 560, 150, Colori.Colore05}};
    for (size_t i = 0; i < bt_.size(); ++i)
        bt_[i] = schede::creaPulsante(this, static_cast<int>(i), pulsanti[i]);
    // A click that arrives while a search yields waits for it to end.
    auto guardia = [this](void (F_RICETTE::*f)()) { return schede::guardia(occupato_, [this, f] { (this->*f)(); }); };
    connect(bt_[0], &QPushButton::clicked, this, guardia(&F_RICETTE::clickSalva));
    connect(bt_[1], &QPushButton::clicked, this, guardia(&F_RICETTE::clickDuplica));
    connect(bt_[2], &QPushButton::clicked, this, guardia(&F_RICETTE::clickAnnulla));
    connect(bt_[3], &QPushButton::clicked, this, guardia(&F_RICETTE::clickElimina));
    connect(bt_[4], &QPushButton::clicked, this, guardia(&F_RICETTE::clickLista));
    connect(bt_[5], &QPushButton::clicked, this, guardia(&F_RICETTE::clickTrasmetti));
    // Exit skips guardia because closeEvent makes its own busy and unsaved-record checks.
    connect(bt_[6], &QPushButton::clicked, this, [this] { schede::chiudiFinestra(this); });

    cornice_ = new QFrame(this);
    cornice_->setObjectName(QStringLiteral("CORNICE"));
    cornice_->setGeometry(90, 118, 600, 350);
    sfondoPieno(cornice_, QColor(255, 255, 192));
    sco_ = new ricette::GrigliaRicetta(r_, cornice_);
    connect(sco_, &ricette::GrigliaRicetta::esc, this, [this] { txt0_->setFocus(); });

    barra_ = new QScrollBar(Qt::Vertical, this);
    barra_->setObjectName(QStringLiteral("BARRA"));
    barra_->setGeometry(694, 120, 26, 348);
    barra_->setRange(1, 10);
    barra_->setSingleStep(1);
    barra_->setPageStep(2);
    // Scrolling slides the whole grid up behind the frame, 20 pixels a step: value 1 puts it at 0,
    // value 10 at -180.
    connect(barra_, &QScrollBar::valueChanged, this, [this](int v) { sco_->move(1, -(v - 1) * 20); });

    const char* attributi[] = {"INVERTITO", "SOTTOLINEATO"};
    const int xs[] = {540, 680}, ws[] = {130, 150};
    for (int i = 0; i < 2; ++i) {
        auto* c = new QCheckBox(QString::fromLatin1(attributi[i]), this);
        c->setObjectName(QStringLiteral("CKT%1").arg(i));
        c->setGeometry(xs[i], 40, ws[i], 25);
        ckt_[static_cast<size_t>(i)] = c;
    }
    connect(ckt_[0], &QCheckBox::toggled, this, [this](bool v) { sco_->invertito = v; });
    connect(ckt_[1], &QCheckBox::toggled, this, [this](bool v) { sco_->sottolineato = v; });

    box_ = new QComboBox(this);
    box_->setObjectName(QStringLiteral("BOX0"));
    box_->setGeometry(680, 5, 220, 25);
    box_->addItems({QStringLiteral("FONT. 8"), QStringLiteral("FONT. 12"), QStringLiteral("FONT. 16")});
    QFont fb = box_->font();
    fb.setBold(true);
    fb.setPointSize(15);
    box_->setFont(fb);
    box_->installEventFilter(this);
    // activated fires on the user's choice and not on setCurrentIndex, so mostraRicetta can set
    // the font without this handler reading the boxes back into the record in the middle of a
    // load.
    connect(box_, &QComboBox::activated, this, [this](int) {
        if (leggiOLog())
            sco_->ridisegna(0);
    });

    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(false);
    status_->setGeometry(0, height() - 24, width(), 24);
    avvisoLimiti_ = new QLabel(status_);
    avvisoLimiti_->setObjectName(QStringLiteral("AvvisoLimiti"));
    coloraRuolo(avvisoLimiti_, QPalette::WindowText, QColor(200, 0, 0));
    status_->addPermanentWidget(avvisoLimiti_);
    // Each redraw the grid reports recounts the text, which keeps the warning in step with typing
    // without any call from the key handling here.
    connect(sco_, &ricette::GrigliaRicetta::ridisegnata, this, &F_RICETTE::avvisoLimiti);
    ordinaTab(this);
}

// The save limit is tested first, so text over both limits shows only that warning. A text exactly
// at a limit gives none, and the empty string set when neither is passed removes an old warning.
void F_RICETTE::avvisoLimiti()
{
    const int celle = ricette::celleTesto(r_);
    QString testo;
    if (celle > ricette::kCelleSalvate)
        testo = QStringLiteral("Testo oltre %1 caratteri: la parte in eccesso NON sara' salvata!")
                    .arg(ricette::kCelleSalvate);
    else if (celle > ricette::kCelleInviate)
        testo = QStringLiteral("Testo oltre %1 caratteri: la parte in eccesso NON sara' inviata alla bilancia!")
                    .arg(ricette::kCelleInviate);
    avvisoLimiti_->setText(testo);
}

// Puts the record and its flags back to "nothing loaded"; codiceCaricato_ 0 stands for no stored
// row. It does not hide or clear the boxes, and it leaves flgDaPlu_ alone, so a window opened from
// outside still closes after saving.
void F_RICETTE::pulisci()
{
    ricette::puliscicelle(r_);
    flgNuova_ = false;
    flgCaricata_ = false;
    stato_ = InAttesa;
    codiceCaricato_ = 0;
    // Unticking a ticked box emits toggled, which also puts the grid's own invertito and
    // sottolineato back to false.
    ckt_[0]->setChecked(false);
    ckt_[1]->setChecked(false);
    codice_.Clear();
}

// Must run after carica, whose pulisci for a missing recipe would otherwise reset flgCaricata_
// again.
void F_RICETTE::mostraRicetta()
{
    // A font type outside 0 to 2 selects no entry. leggiRicetta then finds no match for the empty
    // text and leaves TipoFNT alone, so an unlisted value survives a save.
    box_->setCurrentIndex(r_.TipoFNT >= 0 && r_.TipoFNT <= 2 ? r_.TipoFNT : -1);
    txt51_->setText(schede::descrizioneMostrata(r_.Descrizione));
    sco_->ridisegna(0);
    flgCaricata_ = true;
}

void F_RICETTE::leggiRicetta()
{
    // A code too large for 16 bits throws: the caller's action ends.
    r_.IdRicetta = CInt(std::trunc(Val(txt0_->text())));
    r_.Descrizione = schede::descrizioneLetta(txt51_->text());
    const int i = box_->findText(box_->currentText());
    if (i >= 0)
        r_.TipoFNT = static_cast<int16_t>(i);
}

bool F_RICETTE::leggiOLog()
{
    return schede::senzaErrori([this] { leggiRicetta(); });
}

// Hides all the recipe controls and then shows them again only if stato_ allows it. Set stato_
// before calling: while it is InAttesa, the call also empties the code and description boxes.
void F_RICETTE::aggiornaFinestra()
{
    for (QWidget* w : std::initializer_list<QWidget*>{lbl2_, box_, cornice_, barra_, ckt_[0], ckt_[1], lbl51_, txt51_})
        w->hide();
    barra_->setRange(1, 10);
    barra_->setValue(1);
    // Needed besides setValue, which emits nothing when the bar already stands at 1 and would
    // leave the grid where it was.
    sco_->move(1, 1);
    if (stato_ == InAttesa) {
        // What is hidden holds nothing a later action could read.
        txt51_->clear();
        txt0_->clear();
        txt0_->setFocus();
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lbl51_, txt51_, lbl2_, ckt_[0], ckt_[1], cornice_, barra_, box_})
        w->show();
    sco_->ridisegna(0);
}

void F_RICETTE::contaRicette()
{
    // A failed count is shown as 0, and clickLista then answers that there are no recipes.
    if (!schede::senzaErrori([this] { numeroRicette_ = ricette::contaRicette(); }))
        numeroRicette_ = 0;
    status_->showMessage(QStringLiteral("  Ricette inserite : ") + QString::number(numeroRicette_));
}

void F_RICETTE::erroreFocus(const QString& testo)
{
    MsgBox(testo, vbOKOnly, kErrore, 3);
    txt0_->setFocus();
}

// Filters the keys of the code box, the description and the font list; true means the key is
// consumed. Focus events are passed to fuoco_ for the yellow mark and still reach the control.
bool F_RICETTE::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        fuoco_.evento(o, e);
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Down counts as Enter in the two text boxes; the font list tests its keys separately, because
    // there Down has to change the choice.
    const bool invio = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down;
    if (o == txt0_) {
        if (invio) {
            invioCodice();
            return true;
        }
        // Either key empties the whole number, not one digit. The box is rewritten from codice_,
        // which holds the digits, so the two must change together.
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
            codice_.Clear();
            txt0_->setText(codice_.GetTesto());
            flgCodiceDigitato_ = true;
            return true;
        }
        // Tab and Shift+Tab move the focus on, Esc closes the window, as
        // from every box.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Escape)
            return false;
        const QString t = k->text();
        if (!t.isEmpty() && !(k->modifiers() & Qt::ControlModifier)) {
            // Only ASCII digits reach the entry; isDigit alone would also accept digits of other
            // scripts. Other characters fall through to the return below and are swallowed.
            if (t.size() == 1 && t.at(0).isDigit() && t.at(0).unicode() < 128) {
                flgCodiceDigitato_ = true;
                codice_.Add(t);
                txt0_->setText(codice_.GetTesto());
            }
            return true;
        }
        return k->modifiers() & Qt::ControlModifier; // no pasting past the entry
    }
    if (o == txt51_ && invio) {
        if (box_->isVisible())
            box_->setFocus();
        return true;
    }
    if (o == box_) {
        if (k->key() == Qt::Key_Up) {
            txt51_->setFocus();
            leggiOLog();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (leggiOLog())
                sco_->setFocus();
            return true;
        }
        // The list has not handled this key yet, so the read is put off to the next event loop
        // pass. Going down from "FONT. 8" to "FONT. 12", a read made now would still store 0
        // instead of 1.
        QTimer::singleShot(0, this, [this] { leggiOLog(); });
    }
    return QWidget::eventFilter(o, e);
}

// Enter loads a recipe only if the code was typed or picked since the last load; otherwise it just
// moves to the font list, so edits in progress are not overwritten by a reload.
void F_RICETTE::invioCodice()
{
    if (!flgCodiceDigitato_) {
        if (box_->isVisible())
            box_->setFocus();
        return;
    }
    double v = 0;
    if (!schede::codiceAccettato(txt0_, Setting.NUM_RICETTE, v))
        return;
    // The conversion is inside the guarded step, so a code beyond 16 bits ends here like a
    // database failure. flgCodiceDigitato_ stays true, and another Enter tries again.
    if (!schede::senzaErrori([this, v] { carica(CInt(v)); }))
        return;
    mostraRicetta();
    flgCodiceDigitato_ = false;
    if (flgNuova_)
        MsgBox(QStringLiteral("NUOVA RICETTA!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    // Must come before aggiornaFinestra, which would otherwise take the window as waiting and
    // clear the code just loaded.
    stato_ = Mostrata;
    aggiornaFinestra();
    txt51_->setFocus();
}

// Notes the counter the recipe is read from, so that later actions can tell whether it has
// changed. Database errors go to the caller, which must wrap the call in senzaErrori.
void F_RICETTE::carica(int codice)
{
    banco_ = StatoProgramma.BANCO;
    if (ricette::caricaRicetta(r_, codice)) {
        flgNuova_ = false;
        codiceCaricato_ = codice;
    } else {
        pulisci();
        // Set after pulisci, which clears this flag.
        flgNuova_ = true;
    }
    txt51_->setText(schede::descrizioneMostrata(r_.Descrizione));
}

// Opens a recipe for a caller outside this window, without the Enter step. flgDaPlu_ makes a
// successful save, or a cancel, close the window.
void F_RICETTE::VISUALIZZA_RICETTA(int16_t NScheda, const QString& NomeScheda)
{
    flgDaPlu_ = true;
    txt0_->setText(QString::number(NScheda));
    if (!schede::senzaErrori([this, NScheda] { carica(NScheda); }))
        return;
    mostraRicetta();
    flgCodiceDigitato_ = false;
    // Comes after mostraRicetta, which has just filled the box from the record; the caller's name
    // is proposed only for a recipe that has no row yet.
    if (flgNuova_)
        txt51_->setText(schede::descrizioneMostrata(NomeScheda));
    stato_ = Mostrata;
    aggiornaFinestra();
}

// Save, delete and a transmission of a loaded recipe stop when this gives false. The callback also
// releases the open list, whose rows come from the counter being left.
bool F_RICETTE::stessoBanco()
{
    // The recipe shown belongs to the other counter: nothing of it is kept.
    return STESSO_BANCO(banco_, [this] {
        rilasciaVista(lista_);
        pulisci();
        aggiornaFinestra();
        contaRicette();
    });
}

bool F_RICETTE::salva()
{
    // The limit is tested here as well because a code retyped over a shown recipe without Enter
    // has not been through codiceAccettato. The caller must have filled r_ with leggiOLog first.
    if (!schede::codiceSalvabile(r_.IdRicetta, Setting.NUM_RICETTE) || !stessoBanco())
        return false;
    try {
        // Nothing loaded (a code typed without Enter): a new row, so no
        // other recipe is overwritten.
        const bool nuova = flgNuova_ || codiceCaricato_ == 0;
        ricette::salvaRicetta(r_, nuova, codiceCaricato_);
        return true;
    } catch (const db::Error& e) {
        schede::erroreSalvataggio(e.numero(), e.testo());
        return false;
    }
}

bool F_RICETTE::mancaCodice()
{
    if (r_.IdRicetta == 0) {
        erroreFocus(QStringLiteral("Ricetta non inserita!"));
        return true;
    }
    return false;
}

// True only once the record is stored. After that the window is empty and r_ has been cleared, so
// a caller that still needs the code must copy it beforehand.
bool F_RICETTE::salvaERiparti()
{
    if (mancaCodice())
        return false;
    if (!salva())
        return false;
    contaRicette();
    pulisci();
    aggiornaFinestra();
    return true;
}

bool F_RICETTE::ricettaMostrata()
{
    if (stato_ == Mostrata)
        return true;
    schede::codiceDaConfermare(txt0_, QStringLiteral("la ricetta"), QStringLiteral("Ricetta non inserita!"));
    return false;
}

void F_RICETTE::clickSalva()
{
    if (!ricettaMostrata())
        return;
    if (!leggiOLog())
        return;
    // A failed save keeps the window open with what the user typed.
    if (salvaERiparti() && flgDaPlu_)
        schede::chiudiFinestra(this);
}

// Stores the recipe shown, then keeps its contents on screen under a free code. The copy is not
// written here: it needs a further save.
void F_RICETTE::clickDuplica()
{
    if (!ricettaMostrata())
        return;
    if (!leggiOLog())
        return;
    if (mancaCodice())
        return;
    if (!salva())
        return;
    contaRicette();
    // From here the contents count as an unsaved new recipe, so the next save inserts a row
    // instead of changing the original just stored.
    flgNuova_ = true;
    codiceCaricato_ = 0;
    int libero = 0;
    {
        schede::Occupato o(occupato_); // released also when the search fails
        // Starts from the code just saved, which is taken, so the proposal is the next gap: with
        // 7, 8 and 10 stored, duplicating 7 proposes 9.
        libero = schede::cercaCodiceLibero(Archivio.RICETTE.get(), r_.IdRicetta, 3000);
    }
    // With a limit of 500 and recipe 500 just saved, the first free code may be 501. It is refused
    // and the window is emptied; the original stays stored.
    if (libero > Setting.NUM_RICETTE) {
        erroreFocus(QStringLiteral("Codice superiore a ") + QString::number(Setting.NUM_RICETTE) +
                    QStringLiteral(" non ammesso!"));
        pulisci();
        aggiornaFinestra();
        return;
    }
    KeypadRequest k;
    k.Testo = QStringLiteral("NUOVA RICETTA");
    k.CifreDecimali = 0;
    k.MaxValore = Setting.NUM_RICETTE;
    k.FlgCheckMax = true;
    k.Valore = libero;
    domande().tastierino(k);
    if (k.SCELTA != 0) {
        try {
            r_.IdRicetta = CInt(std::trunc(k.Valore));
        } catch (const db::Error&) {
            // A number that does not fit becomes 0, and mancaCodice then stops the next save until
            // a code is entered.
            r_.IdRicetta = 0;
        }
        txt0_->setText(QString::number(r_.IdRicetta));
        // stato_ is still Mostrata, so this shows the copied contents again instead of clearing
        // them.
        aggiornaFinestra();
    } else {
        pulisci();
        aggiornaFinestra();
        txt0_->setFocus();
    }
}

void F_RICETTE::clickAnnulla()
{
    // Dropping the record first resets flgCaricata_, so the close below is not refused under
    // mandatory saving.
    pulisci();
    aggiornaFinestra();
    if (flgDaPlu_)
        schede::chiudiFinestra(this);
}

void F_RICETTE::clickElimina()
{
    if (!leggiOLog())
        return;
    if (mancaCodice())
        return;
    // A new recipe has no row yet, so there is nothing to delete.
    if (flgNuova_) {
        erroreFocus(QStringLiteral("Nuova ricetta!"));
        return;
    }
    if (!stessoBanco())
        return;
    if (!schede::senzaErrori([this] { ricette::eliminaRicetta(r_.IdRicetta); }))
        return;
    contaRicette();
    pulisci();
    aggiornaFinestra();
}

// Works as a switch: with a list open, the button closes it. Otherwise it empties the window and
// fills a new list from RICETTE, one row at a time with events running in between.
void F_RICETTE::clickLista()
{
    if (lista_) {
        rilasciaVista(lista_);
        txt0_->setFocus();
        return;
    }
    // The count of the current counter, not the one shown since the last
    // action: the counter may have changed meanwhile.
    contaRicette();
    if (numeroRicette_ == 0) {
        erroreFocus(QStringLiteral("Nessuna ricetta inserita!"));
        return;
    }
    if (!schede::lasciaRecord(flgCaricata_))
        return;
    pulisci();
    aggiornaFinestra();
    lista_ = new QTreeWidget(this);
    lista_->setObjectName(QStringLiteral("LISTA1"));
    lista_->setGeometry(5, 40, 710, 550);
    lista_->setRootIsDecorated(false);
    lista_->setHeaderLabels({QStringLiteral("CODICE"), QStringLiteral("TESTO")});
    lista_->setColumnWidth(0, 100);
    lista_->setColumnWidth(1, 600);
    QFont f = carattere(QStringLiteral("Lucida Console"), 11, true);
    f.setStyleHint(QFont::Monospace);
    lista_->setFont(f);
    sfondoPieno(lista_, coloreVb(Colori.Colore04));
    connect(lista_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it, int) { sceltaLista(lista_->indexOfTopLevelItem(it)); });
    listaSopra(lista_, [this](int riga) { sceltaLista(riga); });
    lista_->raise();
    db::Cursor* cur = Archivio.RICETTE.get();
    if (cur)
        cur->moveFirst();
    if (VERIFICA_VUOTO(cur)) {
        MsgBox(QStringLiteral("Nessuna ricetta presente!"), vbOKOnly, QStringLiteral("QZ"), 3);
        lista_->hide();
        return;
    }
    // Two checks are needed after each yield: the QPointer turns null if the widget is destroyed,
    // and the comparison with lista_ catches a list that was released or replaced but still
    // exists.
    QPointer<QTreeWidget> lista = lista_;
    // The loop walks the RICETTE cursor while events run. A guarded action that moved that cursor
    // would upset the walk, so those actions and closing are held off until this goes out of
    // scope.
    schede::Occupato o(occupato_);
    try {
        for (cur->moveFirst(); !cur->eof(); cur->moveNext()) {
            // A NULL description shows as one blank; any other is padded and cut to 30 characters,
            // so a 4-letter name gets 26 blanks and a 40-letter one loses its last 10.
            const QString descr = cur->isNull(QStringLiteral("Descrizione"))
                                      ? QStringLiteral(" ")
                                      : (cur->text(QStringLiteral("Descrizione")) + QString(30, u' ')).left(30);
            lista->addTopLevelItem(new QTreeWidgetItem(
                QStringList{QString::number(cur->number(QStringLiteral("IdRicetta"))), descr}));
            QCoreApplication::processEvents();
            // Closed meanwhile: a released list lives on until its event ends.
            if (!lista || lista != lista_)
                return;
        }
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("LISTA NON CARICATA"), e.testo());
    }
    // Also reached after a read error, so the rows loaded before it can still be chosen.
    lista_->show();
}

void F_RICETTE::sceltaLista(int riga)
{
    // The row may be -1, which indexOfTopLevelItem gives for an item it does not find.
    if (!lista_ || riga < 0 || riga >= lista_->topLevelItemCount())
        return;
    txt0_->setText(lista_->topLevelItem(riga)->text(0));
    // Makes the picked code count as typed; without it invioCodice would only move the focus and
    // load nothing. The text is copied before the list is released.
    flgCodiceDigitato_ = true;
    // Called from the list's own double click: Qt still uses it afterwards.
    rilasciaVista(lista_);
    invioCodice();
}

// Sends either the recipe shown or a group chosen by the user. selezione stays 0 as long as no
// single recipe is meant, which leads to the second question.
void F_RICETTE::clickTrasmetti()
{
    if (!leggiOLog())
        return;
    int32_t selezione = 0;
    // The code shown names a row of the counter it was loaded from.
    if (flgCaricata_) {
        if (!stessoBanco())
            return;
        // Copied before the save, because salvaERiparti empties the record. Answering No goes on
        // without saving; a failed save ends the transmission.
        selezione = r_.IdRicetta;
        if (MsgBox(QStringLiteral("Salvo prima di inviare?"), vbYesNo, QStringLiteral("QZ"), 4) == vbYes &&
            !salvaERiparti())
            return;
    }
    if (selezione != 0) {
        if (MsgBox(QStringLiteral("Trasmetto la ricetta n.") + QString::number(selezione) +
                       QStringLiteral(" alla bilancia?"),
                   vbYesNo, QStringLiteral("QZ"), 4) != vbYes)
            return;
    } else {
        const int scelta = domande().chiedi(QStringLiteral("Trasmetto Ricette..."), QStringLiteral("QZ"), 4, 1,
                                            {QStringLiteral("Tutte"), QStringLiteral("Solo Variate"),
                                             QStringLiteral("Annulla")});
        if (scelta == 3)
            return;
        // Answers count from 1 in button order: 1 sends all, 2 only the changed ones, and 3 has
        // already left above.
        selezione = scelta == 2 ? SEL_RICETTE_VARIATE : SEL_TUTTI;
    }
    // On false the window stays open, so the user can try again.
    if (!schede::consegnaAFtx(TIPO_RICETTE, selezione))
        return;
    schede::chiudiFinestra(this);
}

void F_RICETTE::closeEvent(QCloseEvent* e)
{
    schede::chiusura(e, occupato_ > 0, flgCaricata_);
}

void F_RICETTE::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    allaRipresa(this, [this] { ripresa(); });
}

// Skipped while a search or a list load is yielding, so that the count does not run in the middle
// of its loop.
void F_RICETTE::ripresa()
{
    // The count shown is the current counter's, whatever changed while
    // another window was in front; a shown recipe stays as it is (its save
    // checks its counter).
    if (occupato_ == 0)
        contaRicette();
}

} // namespace qz
