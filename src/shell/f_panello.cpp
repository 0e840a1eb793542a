/*
 * Shows a modal number pad whose entry is held in cifre_, while the read-only box Txt merely
 * displays it. Pad buttons arrive through tasto and the keyboard through eventFilter; both change
 * cifre_ and then rewrite the box, with stars when FlgInseriscePassword is set. The first showing
 * runs carica, which sets up cifre_ and loads Valore into it, so Valore, Testo and the flags must
 * be set before the dialog is shown. conferma and annulla leave the result in Valore and SCELTA.
 */
#include "f_panello.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "geometria_finestre.h"
#include "ask.h"
#include "state.h"
#include "vb.h"
#include "colori_qt.h"

namespace qz {

namespace {

// Each measure is rounded by itself at 15 twips to a pixel: 1740 gives 116.
QRect twips(int left, int top, int width, int height)
{
    auto px = [](int t) { return qRound(t / 15.0); };
    return QRect(px(left), px(top), px(width), px(height));
}

// Every text of the pad in bold Verdana.
QFont verdana(double punti) { return carattere(QStringLiteral("Verdana"), punti, true); }

} // namespace

F_PANELLO::F_PANELLO(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setFont(verdana(12.75));
    collocaDialogo(this, Dialogo::F_PANELLO);

    // Made before Txt, so that this band lies behind the box and continues its yellow across the
    // window.
    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setGeometry(twips(0, 435, 9000, 780));
    Frame1->setAutoFillBackground(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(twips(675, 75, 0, 0).topLeft());

    Txt = new QLineEdit(this);
    Txt->setObjectName(QStringLiteral("Txt"));
    Txt->setGeometry(twips(1050, 450, 6690, 765));
    Txt->setReadOnly(true); // every key goes through the entry, never into the box
    Txt->setContextMenuPolicy(Qt::NoContextMenu);
    Txt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Txt->setFont(verdana(24.75));
    Txt->installEventFilter(this);

    const QFont tasti = verdana(24.75);
    const int lefts[3] = {600, 2400, 4200};
    const int tops[3] = {1350, 2550, 3750};
    // For 1 to 9 the column is (k - 1) % 3 and the row counts from the bottom: 7 gives column 0
    // and tops[0], 5 gives column 1 and tops[1]. Index 10 is the tall clear key, the same number
    // tasto tests for.
    for (int k = 0; k <= 10; ++k) {
        auto* b = new QPushButton(k < 10 ? QString::number(k) : QStringLiteral("C"), this);
        b->setObjectName(QStringLiteral("N%1").arg(k));
        b->setFont(tasti);
        b->setAutoDefault(false);
        if (k == 0)
            b->setGeometry(twips(6000, 3750, 1740, 1140));
        else if (k == 10)
            b->setGeometry(twips(6000, 1350, 1740, 2340));
        else // 7 8 9 / 4 5 6 / 1 2 3
            b->setGeometry(twips(lefts[(k - 1) % 3], tops[2 - (k - 1) / 3], 1740, 1140));
        connect(b, &QPushButton::clicked, this, [this, k] { tasto(k); });
        N.append(b);
    }

    auto* ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                               QStringLiteral("CONFERMA"), this);
    ok->setGeometry(twips(150, 5100, 2490, 1215));
    auto* no = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                               QStringLiteral("ANNULLA"), this);
    no->setGeometry(twips(6225, 5100, 2490, 1215));
    for (QPushButton* b : {ok, no}) {
        // A QDialog could otherwise let Enter press one of its buttons; here Enter in the box
        // means conferma.
        b->setAutoDefault(false);
        b->setIconSize(QSize(32, 32));
        Cmd.append(b);
    }
    ok->setObjectName(QStringLiteral("Cmd0"));
    no->setObjectName(QStringLiteral("Cmd1"));
    connect(ok, &QPushButton::clicked, this, &F_PANELLO::conferma);
    connect(no, &QPushButton::clicked, this, &F_PANELLO::annulla);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Txt->setFocus(); });

    setTabOrder(Txt, ok);
}

// Loads once only: a dialog hidden and shown again keeps its entry.
void F_PANELLO::showEvent(QShowEvent* e)
{
    if (!caricato_) {
        caricato_ = true;
        carica();
    }
    QDialog::showEvent(e);
}

void F_PANELLO::carica()
{
    setWindowTitle(QStringLiteral(" "));

    sfondo(this, coloreVb(Colori.Colore08));
    for (QPushButton* b : Cmd)
        coloraRuolo(b, QPalette::Button, Qt::white);
    coloraRuolo(Txt, QPalette::Base, QColor(255, 255, 0));
    coloraRuolo(Frame1, QPalette::Window, QColor(255, 255, 0));
    coloraRuolo(Label1, QPalette::WindowText, Qt::white);

    // The decimals and separators must be set before SetImporto hands over a text written with
    // them.
    cifre_.setNumeroDecimali(decimali());
    cifre_.setCifreRaggruppate(decimali() != 0 ? 3 : 0);
    cifre_.setSeparatoreDecimali(QString(QLocale().decimalPoint()));
    cifre_.setSeparatoreRaggruppate(QStringLiteral("."));
    cifre_.Clear();

    Label1->setText(Testo);
    Label1->adjustSize();

    // This local text hides the method of the same name inside carica. Two decimals give #0.00, so
    // 12.5 goes in with its second decimal filled up.
    const QString maschera = decimali() != 0
        ? QStringLiteral("#0.") + QString(decimali(), QLatin1Char('0'))
        : QStringLiteral("#0");
    cifre_.SetImporto(Format(Valore, maschera));
    mostraGrezzo();

    Txt->setFocus();
    // Gives the box the focus once more 200 ms later, when the window is on the screen.
    Timer1->start(200);
}

// What the box may show: the text itself, or one star for each character when a password is typed.
// An empty entry or a lone 0 then shows nothing.
QString F_PANELLO::maschera(const QString& t) const
{
    if (!FlgInseriscePassword)
        return t;
    if (t.isEmpty() || t == QLatin1String("0"))
        return QString();
    return QString(t.size(), QLatin1Char('*'));
}

// The entry as a number: no leading zeros, the locale's decimal separator
// and exactly the fixed decimals. Built from the digits rather than through
// a double, so a long entry shows every digit it holds.
QString F_PANELLO::formatta(const QString& t) const
{
    // Expects t to end in the separator and d decimals when d is not zero. With d = 2, 0012,50
    // splits into 0012 and 50 and comes out as 12,50 where the locale uses a comma.
    const int d = decimali();
    const int sep = cifre_.SeparatoreDecimali().size();
    QString intera = d > 0 ? t.left(t.size() - d - sep) : t;
    int zeri = 0;
    // Stops before the last digit, so 000 becomes 0 and not an empty text.
    while (zeri < intera.size() - 1 && intera[zeri] == QLatin1Char('0'))
        ++zeri;
    intera = intera.mid(zeri);
    if (d == 0)
        return intera;
    return intera + QLocale().decimalPoint() + t.right(d);
}

void F_PANELLO::mostraFormattato() { Txt->setText(maschera(formatta(cifre_.GetTesto()))); }

void F_PANELLO::mostraGrezzo() { Txt->setText(maschera(cifre_.GetTesto())); }

void F_PANELLO::tasto(int k)
{
    if (k == 10) {
        cifre_.Clear();
        mostraGrezzo();
    } else {
        cifre_.Add(QString::number(k));
        mostraFormattato();
    }
    // The click took the focus to the button; giving it back lets typing go on from the keyboard.
    Txt->setFocus();
}

bool F_PANELLO::eventFilter(QObject* o, QEvent* e)
{
    if (o == Txt && e->type() == QEvent::FocusIn) {
        // The box shows the entry; it never holds a selection to type over.
        // Focus given back with the window or after a menu is no change.
        const Qt::FocusReason perche = static_cast<QFocusEvent*>(e)->reason();
        if (perche == Qt::ActiveWindowFocusReason || perche == Qt::PopupFocusReason)
            return QDialog::eventFilter(o, e);
        // Calling event directly does not pass through this filter again. The box handles the
        // focus first, because that may select its text, and deselect then undoes it; returning
        // true prevents a second delivery.
        Txt->event(e);
        Txt->deselect();
        return true;
    }
    if (o != Txt || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        conferma();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Both keys clear the whole entry, like the C button; single digits are not taken back.
        cifre_.Clear();
        mostraGrezzo();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false; // focus moves on as in any window
    default:
        break;
    }
    const QString t = k->text();
    if (t.isEmpty())
        return false; // arrows and the like keep their usual work
    // Only the plain digits 0 to 9 reach the entry. Other characters are swallowed by the return
    // below and leave cifre_ as it was.
    if (t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9')) {
        cifre_.Add(t);
        mostraFormattato();
    } else {
        Txt->setText(maschera(Txt->text()));
    }
    return true;
}

void F_PANELLO::conferma()
{
    QString t = cifre_.GetTesto();
    // Val reads only a point as decimal separator; a comma would end the number, and 1,50 would
    // count as 1.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    Valore = Val(t);
    // The limit itself is allowed: with MaxValore 100, 100 passes and 101 is refused. The pad then
    // stays open with the entry unchanged.
    if (FlgCheckMax && Valore > MaxValore) {
        MsgBox(QStringLiteral("NON AMMESSO!"), vbOKOnly, QStringLiteral("AVVISO"), 3);
        return;
    }
    SCELTA = 1;
    done(1);
}

void F_PANELLO::annulla()
{
    // Zero is also a value that can be confirmed, so SCELTA, not Valore, tells a cancelled pad
    // from an entered 0.
    Valore = 0;
    SCELTA = 0;
    done(0);
}

} // namespace qz
