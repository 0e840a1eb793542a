// The operators editor's window.
#include "f_operatori.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include "ask.h"
#include "clsdigit2txt.h"
#include "fuoco.h"
#include "lista_sopra.h"
#include "db.h"
#include "errore.h"
#include "log.h"
#include "rilascio.h"
#include "secret.h"
#include "util.h"
#include "vb.h"
#include "colori_qt.h"

namespace qz {

namespace {

const QString kArial = QStringLiteral("Arial");

// Empty when the table holds no row: the cursor is moved to its first row
// first, so rows changed by statements since its last move count.
bool tabellaVuota(const std::unique_ptr<db::Cursor>& c)
{
    // A missing cursor counts as an empty table, so callers that test here first need no null
    // check of their own.
    if (!c)
        return true;
    // This gives up whatever row the cursor stood on. Callers must move or seek again before they
    // read or write a record.
    c->moveFirst();
    return VERIFICA_VUOTO(c);
}

// Yellow marks the control that has the focus and the selected row of the list; white is the
// resting colour of both.
const QColor kGiallo(255, 255, 0);
const QColor kBianco(255, 255, 255);

constexpr int kLarghezza = 760;
constexpr int kAltezza = 380;
// The buttons are 40 high, so their row ends at 340 and stays clear of the status bar, which
// starts at 380 - 24 = 356.
constexpr int kRigaPulsanti = 300;

} // namespace

// The order of the steps matters: svuota() hides, clears and focuses controls and
// CONTA_OPERATORI() writes to the status bar, so both must run after all the widgets exist.
F_OPERATORI::F_OPERATORI(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_OPERATORI"));
    // 1.
    setWindowTitle(QStringLiteral("OPERATORI"));
    setFont(carattere(kArial, 15, false));
    sfondo(this, coloreVb(Colori.Colore08));
    resize(kLarghezza, kAltezza);
    cifre_ = std::make_unique<ClsDigit2Txt>();
    // No decimals and no separators: the text this object returns goes into the number box, where
    // IsNumeric() and Val() read it back.
    cifre_->setNumeroDecimali(0);
    cifre_->setCifreRaggruppate(0);
    cifre_->setSeparatoreDecimali(QString());
    cifre_->setSeparatoreRaggruppate(QString());
    cifre_->Clear();
    // The checkbox has no field to fill, so its caption changes colour, while the text boxes
    // change their background. The callback reads chk_ when it runs, so it may be set up before
    // the checkbox is created.
    fuoco_ = std::make_unique<FuocoFinestra>(this, [this](QWidget* w, bool dentro) {
        if (w == chk_)
            coloraRuolo(chk_, QPalette::WindowText, dentro ? kGiallo : coloreVb(Colori.Colore11));
        else
            coloraRuolo(w, QPalette::Base, dentro ? kGiallo : kBianco);
    });

    // 2. The fields, one under the other, and the buttons in one row.
    const QString etichette[3] = {QStringLiteral("Numero Operatore:"), QStringLiteral("Nome :"),
                                  QStringLiteral("Password:")};
    const int larghezze[3] = {140, 480, 240};
    // Label i belongs to box i. The rows fall at 30, 80 and 130, and the checkbox below continues
    // the same step at 180.
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(etichette[i], this);
        l->setObjectName(QStringLiteral("LBL%1").arg(i));
        l->setGeometry(10, 30 + 50 * i, 200, 30);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFont(carattere(kArial, 15, true));
        coloraRuolo(l, QPalette::WindowText, coloreVb(Colori.Colore11));
        lbl_[static_cast<size_t>(i)] = l;
        auto* t = new QLineEdit(this);
        t->setObjectName(QStringLiteral("TXT%1").arg(i));
        t->setGeometry(220, 30 + 50 * i, larghezze[i], 30);
        t->setFont(carattere(kArial, 13, true));
        // Text dropped with the mouse would enter the box without passing through tasto(), which
        // limits what can be typed.
        t->setAcceptDrops(false);
        coloraRuolo(t, QPalette::Base, kBianco);
        // Without the filter neither tasto() nor the focus colouring would see any event of this
        // box.
        t->installEventFilter(this);
        txt_[static_cast<size_t>(i)] = t;
    }
    // The menu's paste would change the number without going through cifre_, and the box and the
    // digit buffer would then disagree.
    txt_[0]->setContextMenuPolicy(Qt::NoContextMenu);
    // The name box limits typing in its key filter: a maximum length would
    // cut a longer stored name.
    txt_[2]->setMaxLength(20);
    txt_[2]->setEchoMode(QLineEdit::Password);
    txt_[2]->setContextMenuPolicy(Qt::NoContextMenu);

    chk_ = new QCheckBox(QStringLiteral("Amministratore"), this);
    chk_->setObjectName(QStringLiteral("CHK0"));
    chk_->setGeometry(220, 180, 300, 30);
    chk_->setFont(carattere(kArial, 15, true));
    coloraRuolo(chk_, QPalette::WindowText, coloreVb(Colori.Colore11));
    chk_->installEventFilter(this);

    const QString didascalie[5] = {QStringLiteral("Salva"), QStringLiteral("Salva && Duplica"),
                                   QStringLiteral("Annulla"), QStringLiteral("Elimina"), QStringLiteral("Lista")};
    const int32_t colori[5] = {Colori.Colore13, Colori.Colore14, Colori.Colore02, Colori.Colore15, Colori.Colore07};
    // With 130 wide buttons and gaps of 10, x runs 10, 150, 290, 430, 570. The last button is 170
    // wide and ends at 740, inside the 760 of the window.
    int x = 10;
    for (int i = 0; i < 5; ++i) {
        // The doubled ampersand of the caption shows as one.
        auto* b = new QPushButton(didascalie[i], this);
        b->setObjectName(QStringLiteral("BT%1").arg(i));
        const int w = i == 4 ? 170 : 130;
        b->setGeometry(x, kRigaPulsanti, w, 40);
        x += w + 10;
        b->setFont(carattere(kArial, 11, true));
        pulsanteColorato(b, coloreVb(colori[i]));
        // The index is captured by value, so each button keeps its own number for the switch in
        // premuto().
        connect(b, &QPushButton::clicked, this, [this, i] { premuto(i); });
        bt_[static_cast<size_t>(i)] = b;
    }

    // A plain QWidget does not lay out a status bar as a main window does, so it is placed by hand
    // along the bottom edge.
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setGeometry(0, kAltezza - 24, kLarghezza, 24);

    // 3.
    svuota();
    // 4.
    try {
        // A database error here is only logged and the window still opens. The count is then 0,
        // because CONTA_OPERATORI() resets it before it touches the table.
        CONTA_OPERATORI();
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    }
    // 5.
    primoFuoco(this, txt_[0]);
}

// Defined here because the header only forward declares the types held by the unique_ptr members,
// and deleting them needs the full types.
F_OPERATORI::~F_OPERATORI() = default;

// The three accessors return null for an index out of range instead of reading past the array.
QLabel* F_OPERATORI::LBL(int i) const { return i >= 0 && i < 3 ? lbl_[static_cast<size_t>(i)] : nullptr; }
QLineEdit* F_OPERATORI::TXT(int i) const { return i >= 0 && i < 3 ? txt_[static_cast<size_t>(i)] : nullptr; }
QPushButton* F_OPERATORI::BT(int i) const { return i >= 0 && i < 5 ? bt_[static_cast<size_t>(i)] : nullptr; }

void F_OPERATORI::CONTA_OPERATORI()
{
    // Set to zero first, so an empty table or an error halfway never leaves an old count.
    // premuto() relies on 0 to refuse opening the list.
    conta_ = 0;
    if (!tabellaVuota(Archivio.OP)) {
        // The cursor is left on the last row, so whoever needs a given operator afterwards must
        // seek it again.
        Archivio.OP->moveLast();
        conta_ = Archivio.OP->recordCount();
    }
    statusBar_->showMessage(QStringLiteral("  Operatori presenti : ") + QString::number(conta_));
}

// Code entry: only the number box stays usable, and with mostrato_ false numeroValido() answers -1
// whatever the box holds.
void F_OPERATORI::modoCodice()
{
    // The casts give the braced list one common element type; labels, boxes and checkbox could not
    // be mixed in it otherwise.
    for (QWidget* w : {static_cast<QWidget*>(lbl_[1]), static_cast<QWidget*>(lbl_[2]),
                       static_cast<QWidget*>(txt_[1]), static_cast<QWidget*>(txt_[2]),
                       static_cast<QWidget*>(chk_)})
        w->hide();
    mostrato_ = false;
    txt_[0]->clear();
    txt_[0]->setFocus();
}

// Counterpart of modoCodice(). It only reveals the fields, so the caller must have filled them
// first, as confermaNumero() does.
void F_OPERATORI::modoOperatore()
{
    for (QWidget* w : {static_cast<QWidget*>(lbl_[1]), static_cast<QWidget*>(lbl_[2]),
                       static_cast<QWidget*>(txt_[1]), static_cast<QWidget*>(txt_[2]),
                       static_cast<QWidget*>(chk_)})
        w->show();
    mostrato_ = true;
    txt_[1]->setFocus();
}

// Back to the starting state without saving: record, confirmed number and digit buffer go
// together. The name, password and checkbox keep their old contents while hidden, and
// confermaNumero() overwrites them before they show again.
void F_OPERATORI::svuota()
{
    nuovo_ = false;
    record_ = OperatoreT{};
    confermato_ = -1;
    cifre_->Clear();
    modoCodice();
}

void F_OPERATORI::messaggio(const QString& testo, const QString& titolo)
{
    MsgBox(testo, vbOKOnly, titolo, 3);
    // The focus goes to the number box after every message sent through here, whichever field it
    // was about.
    txt_[0]->setFocus();
}

// Turns the typed number into a loaded or a new operator. Bad input leaves the window in the mode
// it was in; on success record_, confermato_ and the fields all describe the same number.
void F_OPERATORI::confermaNumero()
{
    const QString testo = txt_[0]->text();
    const bool numero = IsNumeric(testo);
    // The two faults get different messages: "abc" is not a number at all, while 100 is one but
    // exceeds 99. Zero gets through here, but premuto() will not save or delete it.
    if (!numero || Val(testo) > 99) {
        MsgBox(numero ? QStringLiteral("CODICE TROPPO GRANDE!") : QStringLiteral("CODICE ERRATO!"), vbOKOnly,
               QStringLiteral("ERRORE"), 3);
        // The digits go with the box.
        cifre_->Clear();
        txt_[0]->clear();
        txt_[0]->setFocus();
        return;
    }
    // The test above caps the value at 99, so the narrowing cannot overflow.
    const auto n = static_cast<int16_t>(Val(testo));
    try {
        // A closed archive is turned into a db::Error so that it ends in the same handler as a
        // failed read.
        db::Cursor* c = Archivio.OP.get();
        if (!c)
            throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
        // A successful seek leaves the cursor on the operator's row, and the four reads below take
        // their values from that row.
        if (c->seek(n)) {
            nuovo_ = false;
            record_.IdOp = static_cast<int16_t>(c->number(QStringLiteral("IdOp")));
            record_.Nome = c->text(QStringLiteral("Nome"));
            record_.Parola = c->text(QStringLiteral("Parola"));
            record_.FlgMaster = static_cast<int16_t>(c->number(QStringLiteral("FlgMaster")));
        } else {
            nuovo_ = true;
            // Starting from a blank record keeps the name, digest and administrator flag of an
            // operator loaded earlier out of the new one.
            record_ = OperatoreT{};
            record_.IdOp = n;
        }
    } catch (const db::Error& e) {
        // Nothing loaded: the number stays unconfirmed, so no save or delete
        // can reach a record the user never saw.
        MOSTRA_ERRORE(QStringLiteral("OPERATORE N. %1 NON LETTO").arg(n), e.testo());
        return;
    }
    // Reached only when the lookup went through. From here numeroValido() can accept the number,
    // and the buttons can act on it.
    confermato_ = n;
    txt_[1]->setText(record_.Nome);
    // The stored password is never shown.
    txt_[2]->clear();
    // Only the exact value 1 means administrator, the same test that ultimoAmministratore() makes
    // in its query.
    chk_->setChecked(record_.FlgMaster == 1);
    if (nuovo_)
        MsgBox(QStringLiteral("NUOVO OPERATORE!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    // Called after the notice, so that the focus it puts on the name box is the final one.
    modoOperatore();
}

// Guards the buttons against a number changed after it was confirmed: confirm 12, type another
// digit so that the box holds 123, and the result is -1 until Enter loads 123.
int F_OPERATORI::numeroValido() const
{
    if (!mostrato_ || confermato_ < 0)
        return -1;
    const QString testo = txt_[0]->text();
    if (!IsNumeric(testo) || Val(testo) != confermato_)
        return -1;
    return confermato_;
}

// Writes record_ to the table and returns false when nothing was stored. premuto() must have
// copied the name and the flag into record_ beforehand; the password is read here, straight from
// its box.
bool F_OPERATORI::salva()
{
    db::Cursor* c = Archivio.OP.get();
    try {
        if (!c)
            throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
        // The box takes up to 20 characters and MaxParola is 10, so a password of 11 to 20 reaches
        // the test below and is refused with a message instead of being cut silently.
        const QString parola = txt_[2]->text();
        // The stored form is a digest: the length the column once held is
        // checked here, so a password the login is told about stays usable.
        if (parola.size() > MaxParola)
            throw db::Error(db::ErrTooLong, QStringLiteral("Il campo e' troppo piccolo per accettare la quantita' "
                                                           "di dati che si desidera aggiungere."));
        // An operator loaded from the table may have been removed since. The seek then fails and
        // the row is added again rather than edited.
        bool aggiunta = nuovo_;
        if (!aggiunta && !c->seek(confermato_))
            aggiunta = true;
        if (aggiunta)
            c->addNew();
        else
            c->edit();
        c->set(QStringLiteral("IdOp"), record_.IdOp);
        c->set(QStringLiteral("Nome"), record_.Nome);
        // Starts from the digest that was loaded, so a row added again because it had vanished
        // keeps its old password when none is typed.
        QString digest = record_.Parola;
        // The digest is taken from the upper-case text, so "abc" and "ABC" give the same one.
        if (!parola.isEmpty())
            digest = passwordDigest(UCase(parola));
        // An edit with an empty password box does not touch the column; an added row always gets a
        // value, even an empty one.
        if (aggiunta || !parola.isEmpty())
            c->set(QStringLiteral("Parola"), digest);
        c->set(QStringLiteral("FlgMaster"), record_.FlgMaster);
        c->update();
        // Updated only after the write succeeded, so a failed save leaves the earlier digest in
        // the record.
        record_.Parola = digest;
        return true;
    } catch (const db::Error& e) {
        // An error after addNew() or edit() leaves the change pending on the shared cursor. It is
        // dropped here so that the next operation does not start in the middle of it.
        if (c && c->editing())
            c->cancelUpdate();
        REGISTRA_ERRORE(e.testo());
        MsgBox(QStringLiteral("ERRORE!\r\n") + e.testo(), vbOKOnly,
               QStringLiteral("ERR N.") + QString::number(e.numero()), 3);
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        return false;
    }
}

// Looks at the stored rows, not at the checkbox, so it must be asked before the save or the
// delete.
bool F_OPERATORI::ultimoAmministratore(int n)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    // Two rows are enough to tell one administrator from several. With only operator 3 stored as
    // administrator, 3 gives true and 5 gives false; with 3 and 7 both give false.
    const QList<QVariantList> r =
        Archivio.DB->select(QStringLiteral("SELECT IdOp FROM OP WHERE FlgMaster = 1 LIMIT 2"));
    return r.size() == 1 && r.first().value(0).toInt() == n;
}

// Finds the lowest unused number by trying each in turn: with 1, 2 and 4 stored it returns 3. The
// seeks move the shared cursor.
int16_t F_OPERATORI::primoLibero()
{
    for (int n = 1; n <= 30000; ++n) {
        db::Cursor* c = Archivio.OP.get();
        if (!c)
            throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
        if (!c->seek(n))
            return static_cast<int16_t>(n);
    }
    // Zero means that no number is free; premuto() treats 0 as no number and refuses to save it.
    return 0;
}

// Runs one button's action to its end. The fields are copied into record_ before any choice is
// made, so even a refused action leaves the record equal to what is shown.
void F_OPERATORI::premuto(int indice)
{
    // A call that arrives while another action is still running, for instance with a message open,
    // is ignored.
    if (occupato_)
        return;
    occupato_ = true;
    try {
        // The window into the record.
        record_.Nome = txt_[1]->text();
        record_.FlgMaster = chk_->isChecked() ? 1 : 0;
        // Taken once for all cases: -1 when the box no longer matches the confirmed number, and 0
        // or less never reaches the table.
        const int n = numeroValido();
        // Unticking the last administrator is refused; the window keeps its values.
        const auto tolgoUltimoAmministratore = [this](int numero) {
            // The query runs last, and only for a stored operator whose box is unticked. If 4 is
            // the only administrator and is unticked, the message appears and the caller stops.
            if (nuovo_ || record_.FlgMaster == 1 || !ultimoAmministratore(numero))
                return false;
            messaggio(QStringLiteral("Ultimo amministratore: il diritto non può essere tolto!"),
                      QStringLiteral("AVVISO"));
            return true;
        };
        // Every case must leave by break, not by return: occupato_ is cleared after the switch,
        // and a return would leave all the buttons dead.
        switch (indice) {
        case 0:
            if (n <= 0) {
                messaggio(QStringLiteral("Codice non inserito!"));
                break;
            }
            if (tolgoUltimoAmministratore(n))
                break;
            // A failed save keeps everything shown for the user to correct.
            if (!salva())
                break;
            CONTA_OPERATORI();
            svuota();
            break;
        // The braces give libero its own scope; without them the later case labels would jump over
        // its initialisation, which does not compile.
        case 1: {
            if (n <= 0) {
                messaggio(QStringLiteral("Codice non inserito!"));
                break;
            }
            // The save is tried only when the administrator check did not refuse, and a failure of
            // either leaves the window as it is.
            if (tolgoUltimoAmministratore(n) || !salva())
                break;
            CONTA_OPERATORI();
            // The copy keeps the name; the next "Salva" stores it. It gets
            // no password (it cannot log in until one is typed and saved)
            // and no administrator right unless that is ticked again.
            nuovo_ = true;
            // Must follow the save, so that the number just stored counts as taken. Saving 2 with
            // 1, 2 and 3 in the table gives 4 to the copy.
            const int16_t libero = primoLibero();
            record_.IdOp = libero;
            record_.Parola.clear();
            record_.FlgMaster = 0;
            // The record, the confirmed number, the digit buffer and the box must all get the new
            // number. If box and confermato_ differed, the next save would be refused as if no
            // number had been entered.
            confermato_ = libero;
            cifre_->SetImporto(QString::number(libero));
            txt_[0]->setText(QString::number(libero));
            txt_[2]->clear();
            chk_->setChecked(false);
            modoOperatore();
            break;
        }
        case 2:
            svuota();
            break;
        case 3:
            // The refusals go from the cheapest to the one that queries the database, and the
            // first that applies gives the message.
            if (n <= 0) {
                messaggio(QStringLiteral("Codice non inserito!"));
            } else if (n == 99) {
                // Operator 99 is protected by its number alone, however many administrators there
                // are.
                messaggio(QStringLiteral("Questo operatore non può essere cancellato!"), QStringLiteral("AVVISO"));
            } else if (nuovo_) {
                messaggio(QStringLiteral("Impossibile ora. Nuova scheda!"));
            } else if (ultimoAmministratore(n)) {
                messaggio(QStringLiteral("Ultimo amministratore: non può essere cancellato!"), QStringLiteral("AVVISO"));
            } else {
                // remove() acts on the current row, hence the seek right before it. If the row has
                // already gone, the window is still recounted and cleared.
                if (Archivio.OP && Archivio.OP->seek(n))
                    Archivio.OP->remove();
                CONTA_OPERATORI();
                svuota();
            }
            break;
        case 4:
            // The same button opens and closes the list; a non-null lista_ means that it is open.
            if (lista_) {
                chiudiLista();
                txt_[0]->setFocus();
            } else if (conta_ == 0) {
                messaggio(QStringLiteral("Nessun operatore inserito!"));
            } else {
                // Unsaved changes are dropped before the list opens, so closing it without a
                // choice leads back to an empty number box.
                svuota();
                apriLista();
            }
            break;
        default:
            break;
        }
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("OPERAZIONE NON RIUSCITA"), e.testo());
    }
    // Reached after a caught database error too, so the buttons work again.
    occupato_ = false;
}

void F_OPERATORI::apriLista()
{
    // Child of the window, placed over its controls. With "Lista" at x 570 it is 560 wide and ends
    // at 565, just short of that button, and its lower edge at 340 matches the button row.
    lista_ = new QListWidget(this);
    lista_->setObjectName(QStringLiteral("LISTA"));
    // Over the fields and the first four buttons; "Lista" stays free.
    lista_->setGeometry(5, 5, bt_[4]->x() - 10, kRigaPulsanti + 40 - 5);
    lista_->setFont(carattere(QStringLiteral("Lucida Console"), 12, true));
    coloriTesto(lista_, coloreVb(Colori.Colore04), Qt::black);
    coloraRuolo(lista_, QPalette::Highlight, kGiallo);
    coloraRuolo(lista_, QPalette::HighlightedText, Qt::black);
    connect(lista_, &QListWidget::itemDoubleClicked, this, &F_OPERATORI::listaDoppioClick);
    // The helper reports a row index; item() gives null for one that does not exist, and
    // listaDoppioClick() ignores null.
    listaSopra(lista_, [this](int riga) { listaDoppioClick(lista_->item(riga)); });
    // A child created after its parent is on screen stays hidden until it is shown explicitly.
    lista_->show();
    lista_->raise();

    // The rows may have gone since the last count. The empty list then stays open, and "Lista"
    // closes it.
    if (tabellaVuota(Archivio.OP)) {
        MsgBox(QStringLiteral("Nessuna scheda presente!"), vbOKOnly, QStringLiteral("QZ"), 3);
        return;
    }
    db::Cursor* c = Archivio.OP.get();
    c->moveFirst();
    while (!c->eof()) {
        const qint64 id = c->number(QStringLiteral("IdOp"));
        // The number is padded to five places, so 7 and 12 line up in the fixed-width font.
        // Passing lista_ adds the row and makes the list its owner.
        auto* riga = new QListWidgetItem(QStringLiteral("%1").arg(id, 5) + QStringLiteral("  ") +
                                             c->text(QStringLiteral("Nome")),
                                         lista_);
        // The number travels with the row as data, so the choice does not depend on how the text
        // is laid out.
        riga->setData(Qt::UserRole, id);
        riga->setBackground(kBianco);
        c->moveNext();
    }
}

// May run inside the list's own double-click signal, so the widget must not be destroyed on the
// spot. lista_ has to be null afterwards, because premuto() reads it as the open or closed state.
void F_OPERATORI::chiudiLista()
{
    qz::rilasciaVista(lista_);
}

void F_OPERATORI::listaDoppioClick(QListWidgetItem* riga)
{
    if (!riga)
        return;
    // Copied out before the list is closed, since the row belongs to the list and goes with it.
    const QString numero = QString::number(riga->data(Qt::UserRole).toLongLong());
    cifre_->SetImporto(numero);
    txt_[0]->setText(numero);
    chiudiLista();
    // Reads the number back from the box, so the box must be filled first. From here a chosen
    // operator loads exactly like a typed one.
    confermaNumero();
}

// Key handling of the three text boxes. True means the key is used up and the box never sees it;
// false lets QLineEdit treat it as usual.
bool F_OPERATORI::tasto(int n, QKeyEvent* k)
{
    const int key = k->key();
    const bool invio = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (n == 0) {
        if (invio || key == Qt::Key_Down) {
            confermaNumero();
            return true;
        }
        // Both keys wipe the whole number, not one digit: 12 becomes 0. The buffer is emptied too,
        // so the next digit starts a new number.
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            cifre_->Clear();
            txt_[0]->setText(QStringLiteral("0"));
            return true;
        }
        // Pasted text would reach the box without passing through cifre_.
        if (k->matches(QKeySequence::Paste))
            return true;
        const QString testo = k->text();
        if (testo.size() == 1 && testo.at(0) >= QLatin1Char('0') && testo.at(0) <= QLatin1Char('9')) {
            // The digit goes to the buffer and the box shows the result, so any code that sets the
            // box must set the buffer as well.
            cifre_->Add(testo);
            txt_[0]->setText(cifre_->GetTesto());
            return true;
        }
        // Letters and other printable characters are swallowed, while Tab and keys without text
        // pass, so moving the focus still works.
        return !testo.isEmpty() && testo.at(0) >= QLatin1Char(' ');
    }
    if (n == 1) {
        const QString testo = k->text();
        // With 37 characters in the box another printable one is swallowed; Backspace and the
        // arrows still get through.
        if (testo.size() == 1 && testo.at(0) >= QLatin1Char(' ') && txt_[1]->text().size() >= 37)
            return true;
    }
    if (key == Qt::Key_Up) {
        (n == 1 ? txt_[0] : txt_[1])->setFocus();
        return true;
    }
    // Down and Enter lead from name to password to checkbox, and eventFilter() closes the ring
    // from the checkbox back to the name.
    if (key == Qt::Key_Down || invio) {
        if (n == 1)
            txt_[2]->setFocus();
        else
            chk_->setFocus();
        return true;
    }
    return false;
}

bool F_OPERATORI::eventFilter(QObject* o, QEvent* e)
{
    // Handled before the widgets are told apart, since all of them change colour. Returning false
    // lets the widget process its own focus change too.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        fuoco_->evento(o, e);
        return false;
    }
    // The checkbox has no text to filter, so only the keys that move the focus are taken; the
    // space bar still toggles it.
    if (o == chk_) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Up) {
                txt_[2]->setFocus();
                return true;
            }
            if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
                txt_[1]->setFocus();
                return true;
            }
        }
        return false;
    }
    // The position in txt_ is the number tasto() expects. The cast to a key event happens only
    // after the type has been checked.
    for (int n = 0; n < 3; ++n) {
        if (o == txt_[static_cast<size_t>(n)])
            return e->type() == QEvent::KeyPress && tasto(n, static_cast<QKeyEvent*>(e));
    }
    return QWidget::eventFilter(o, e);
}

} // namespace qz
