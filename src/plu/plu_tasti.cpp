// The article editor's keyboard flow: where Enter, Down and Up lead from
// each field, what the numeric fields take, and the focus marks.
#include "plu.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "ask.h"
#include "fuoco.h"
#include "plu_record.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

// Numeric fields: their accumulator's digits, no decimals.
bool numerico(int i) { return (i >= 5 && i <= 10) || i == 12 || (i >= 14 && i <= 18); }

// Limit of the typed text of a text field (0: none).
int limite(int i)
{
    switch (i) {
    case 1:
    case 2:
    case 3: return LUNGHEZZA_DESCRIZIONE;
    case 11: return 12;
    case 13: return 16;
    // Field 0 and the digit fields land here; tastoTesto settles their keys before it asks for a
    // limit.
    default: return 0;
    }
}

// Where Up goes from each field (-1: nowhere).
constexpr int kSu[19] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 10, 11, 11, 13, 14, 15, 16, 1};

} // namespace

// Sees events before the watched widget does: true consumes the event, false lets the widget
// handle it as well. Focus and mouse events only trigger side work and pass on.
bool Plu::eventFilter(QObject* o, QEvent* e)
{
    const QEvent::Type t = e->type();
    if (t == QEvent::FocusIn || t == QEvent::FocusOut) {
        if (t == QEvent::FocusIn)
            contaSeAltroBanco();
        if (auto* w = qobject_cast<QWidget*>(o)) {
            const bool cambio = fuoco_->evento(o, e);
            if (t == QEvent::FocusIn)
                focusEntrata(w, cambio);
            else
                focusUscita(w);
        }
        return false;
    }
    if (t == QEvent::MouseButtonPress) {
        contaSeAltroBanco();
        if (lista_ && o == lista_->viewport()) {
            helpEan_->hide();
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::RightButton && !occupato_)
                mn_->popup(m->globalPosition().toPoint());
        } else if (qobject_cast<QLabel*>(o)) {
            helpEan_->hide();
        }
        return false;
    }
    if (t != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Esc leaves the window as "Esci" does, from any field.
    if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && qobject_cast<QWidget*>(o)
        && isAncestorOf(static_cast<QWidget*>(o))) {
        if (!occupato_ && BT(10)->isVisible() && BT(10)->isEnabled())
            BT(10)->click();
        // Esc is consumed even when the click was withheld, because the window is busy or the
        // button is hidden or disabled.
        return true;
    }
    for (int i = 0; i < 19; ++i)
        if (o == txt_[size_t(i)])
            return tastoTesto(i, k);
    for (int n = 0; n < 5; ++n)
        if (o == box_[size_t(n)])
            return tastoBox(n, k);
    if (o == chk_)
        return tastoChk(k);
    return false;
}

void Plu::keyPressEvent(QKeyEvent* e)
{
    // Esc on a button or a list the window does not filter.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (!occupato_ && BT(10)->isVisible() && BT(10)->isEnabled())
            BT(10)->click();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Plu::focusEntrata(QWidget* w, bool cambio)
{
    // Only a field that takes the focus from another control closes the list.
    const bool chiude = flgLista_ && cambio;
    if (auto* t = qobject_cast<QLineEdit*>(w); t && txt_.end() != std::find(txt_.begin(), txt_.end(), t)) {
        if (chiude)
            chiudiLista();
        if (t == TXT(11))
            helpEan_->show(), helpEan_->raise();
        return;
    }
    // box_ counts from 0 and INFOTASTO from 1, so box_[0] shows INFOTASTO(1); focusUscita hides
    // the same one.
    for (int n = 0; n < 5; ++n) {
        if (w == box_[size_t(n)]) {
            helpEan_->hide();
            if (chiude)
                chiudiLista();
            INFOTASTO(n + 1)->show();
            return;
        }
    }
    if (w == chk_ && chiude)
        chiudiLista();
}

void Plu::focusUscita(QWidget* w)
{
    helpEan_->hide();
    for (int n = 0; n < 5; ++n)
        if (w == box_[size_t(n)])
            INFOTASTO(n + 1)->hide();
}

// Empties the cifre_ accumulator together with the field: digits are added to the accumulator, so
// one left full would make the next digit extend the refused number.
void Plu::rifiuta(int i)
{
    TXT(i)->clear();
    TXT(i)->setFocus();
    cifre_[size_t(i)].Clear();
    TXT(i)->setText(cifre_[size_t(i)].GetTesto());
}

// Runs on Enter or Down in every field but 0: checks the value, then moves on. The route on page 1
// is 1, 2, 3, 4, chk_, BOX(0), 5 to 9 and back to 1; on page 2 it is 1, 10, 11, BOX(1), 12,
// BOX(2), BOX(3), 13 to 17 and back to 1. tastoBox and tastoChk take the steps that start from a
// box or from chk_.
void Plu::accetta(int i)
{
    for (const LimitePlu& l : LIMITI_PLU()) {
        if (l.campo != i || !l.suInvio)
            continue;
        // A picture number typed must name a picture; 0 (none) only comes
        // with the record.
        const float minimo = i == 18 ? 1.0f : float(l.minimo);
        if (!CONTROLLA_VALORE(TXT(i)->text(), minimo, float(l.massimo))) {
            rifiuta(i);
            return;
        }
    }
    switch (i) {
    case 1:
        // With Cod 0 the text becomes filtroDescrizione_ before comando(7) runs; otherwise the
        // current page decides the next field.
        if (record_.Cod == 0) {
            filtroDescrizione_ = TXT(1)->text();
            comando(7);
        } else if (paginaCorrente_ == 1) {
            TXT(2)->setFocus();
        } else if (paginaCorrente_ == 2) {
            TXT(10)->setFocus();
        }
        break;
    case 4: chk_->setFocus(); break;
    case 9:
    case 17: TXT(1)->setFocus(); break;
    case 11: BOX(1)->setFocus(); break;
    case 12: BOX(2)->setFocus(); break;
    // Field 18 is the last: the default case would ask for TXT(19), which does not exist.
    case 18: break;
    default: TXT(i + 1)->setFocus(); break;
    }
}

// True swallows the key, false leaves it to the line edit. The order of the tests matters, since
// the digit branch swallows whatever reaches it.
bool Plu::tastoTesto(int i, QKeyEvent* k)
{
    // While the window yields to a long step, typing waits.
    if (occupato_)
        return k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab;
    const int tasto = k->key();
    if (tasto == Qt::Key_Up) {
        // Up checks no value and does not simply retrace the Enter route: from 5 it goes to 4,
        // past BOX(0) and chk_, from 13 to 11, and from 10 or 18 to 1.
        if (kSu[i] >= 0)
            TXT(kSu[i])->setFocus();
        return true;
    }
    if (tasto == Qt::Key_Down || tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
        if (i == 0)
            esegui([this] { codiceInserito(); });
        else
            accetta(i);
        return true;
    }
    const bool cifre = i == 4 || numerico(i);
    // Either key drops the whole number, not just its last digit. Field 4 keeps its digits in
    // prezzo_, the other numeric fields in cifre_.
    if (cifre && (tasto == Qt::Key_Backspace || tasto == Qt::Key_Delete)) {
        if (i == 4)
            prezzo_.Clear();
        else
            cifre_[size_t(i)].Clear();
        TXT(i)->setText(i == 4 ? prezzo_.GetTesto() : cifre_[size_t(i)].GetTesto());
        return true;
    }
    // Tab carries a text of its own, so without this test the digit branch would swallow it and
    // trap the focus in a numeric field.
    if (tasto == Qt::Key_Tab || tasto == Qt::Key_Backtab)
        return false;
    const QString testo = k->text();
    if (testo.isEmpty())
        return false;
    const QChar c = testo.at(0);
    if (cifre) {
        // Digits enter at the right of the field's accumulator; nothing
        // typed reaches the box itself.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (i == 4)
                prezzo_.Add(QString(c));
            else
                cifre_[size_t(i)].Add(QString(c));
            aggiornaNumerico(i);
        }
        return true;
    }
    // Control characters such as Backspace (8) pass, so that a full text field can still be
    // shortened.
    if (c.unicode() <= 31)
        return false;
    if (i == 0)
        return !(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    const int max = limite(i);
    // With 25 characters field 1 takes one more; with 26 the key is swallowed.
    return max > 0 && TXT(i)->text().size() >= max;
}

bool Plu::tastoBox(int n, QKeyEvent* k)
{
    if (occupato_)
        return true;
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    switch (n) {
    case 0: TXT(5)->setFocus(); break;
    case 1: {
        const QList<QListWidgetItem*> sel = BOX(1)->selectedItems();
        const QString scelto = sel.isEmpty() ? QString() : sel.first()->text();
        const int lunghezza = Trim(TXT(11)->text()).size();
        int attesi = 0;
        if (scelto == QLatin1String("EAN8"))
            attesi = 7;
        else if (scelto == QLatin1String("EAN13"))
            attesi = 12;
        // The typed code leaves out the check digit, hence 7 for EAN8 and 12 for EAN13. Six digits
        // under EAN8 bring the message and return to field 11, and so does an empty field. With
        // another format or no selection attesi stays 0 and nothing is checked.
        if (attesi > 0 && lunghezza != attesi) {
            MsgBox(QStringLiteral("FORMATO BARCODE NON CORRETTO!\r\nINSERIRE %1 CARATTERI!").arg(attesi), vbOKOnly,
                   QStringLiteral("AVVISO"), 3);
            TXT(11)->setFocus();
        } else {
            TXT(12)->setFocus();
        }
        break;
    }
    case 2: BOX(3)->setFocus(); break;
    case 3:
        esegui([this] {
            LEGGI_MASCHERA();
            TXT(13)->setFocus();
        });
        break;
    case 4:
        esegui([this] {
            LEGGI_MASCHERA();
            TXT(1)->setFocus();
        });
        break;
    default: break;
    }
    return true;
}

// Keys not listed, such as Space, return false and so still toggle the box.
bool Plu::tastoChk(QKeyEvent* k)
{
    if (occupato_)
        return true;
    switch (k->key()) {
    case Qt::Key_Up: TXT(4)->setFocus(); return true;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: BOX(0)->setFocus(); return true;
    default: return false;
    }
}

} // namespace qz
