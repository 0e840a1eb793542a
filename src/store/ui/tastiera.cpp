#include "tastiera.h"

#include <QAbstractButton>
#include <algorithm>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace qz {

namespace {

// Drawn over the focused control, as its last child, so whatever colours
// the control has the frame stays visible: a dark outer line for pale
// controls, a yellow inner band for dark ones. It takes no mouse and no
// focus, so the control behaves as before.
class CorniceFuoco : public QWidget {
public:
    CorniceFuoco()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("CorniceFuoco"));
    }

    void segui(QWidget* w)
    {
        if (controllo_)
            controllo_->removeEventFilter(this);
        controllo_ = w;
        if (!w) {
            hide();
            setParent(nullptr);
            return;
        }
        setParent(w);
        w->installEventFilter(this);
        setGeometry(w->rect());
        raise();
        show();
    }

    QWidget* controllo() const { return controllo_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == controllo_ && e->type() == QEvent::Resize) {
            setGeometry(controllo_->rect());
            raise();
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::black);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Qt::black);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::black);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), Qt::black);
        const QColor giallo(255, 255, 0);
        const QRect d = r.adjusted(1, 1, -1, -1);
        p.fillRect(QRect(d.left(), d.top(), d.width(), 2), giallo);
        p.fillRect(QRect(d.left(), d.bottom() - 1, d.width(), 2), giallo);
        p.fillRect(QRect(d.left(), d.top(), 2, d.height()), giallo);
        p.fillRect(QRect(d.right() - 1, d.top(), 2, d.height()), giallo);
    }

private:
    QPointer<QWidget> controllo_;
};

class Tastiera : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress: return tasto(o, static_cast<QKeyEvent*>(e));
        case QEvent::FocusIn: segna(o); break;
        case QEvent::FocusOut:
            // The frame goes with the focus; a popup or another window
            // taking it leaves the control marked, as it still owns it.
            if (cornice_ && o == cornice_->controllo() && QApplication::focusWidget() != o
                && QApplication::focusWidget())
                cornice_->segui(nullptr);
            break;
        default: break;
        }
        return false;
    }

private:
    static bool tasto(QObject* o, QKeyEvent* k)
    {
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Command buttons only: a check box keeps the meaning its window
        // gives Enter.
        auto* b = qobject_cast<QAbstractButton*>(o);
        if (!b || !(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)))
            return false;
        if (!b->isEnabled() || !b->isVisible() || !b->hasFocus())
            return false;
        if (!k->isAutoRepeat())
            b->click();
        return true;
    }

    void segna(QObject* o)
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !conCorniceFuoco(w) || (w->window()->windowType() == Qt::Popup))
            return;
        if (!cornice_)
            cornice_ = new CorniceFuoco;
        cornice_->segui(w);
    }

    QPointer<CorniceFuoco> cornice_;
};

} // namespace

bool conCorniceFuoco(const QWidget* w)
{
    if (!w || w->focusPolicy() == Qt::NoFocus)
        return false;
    // A picture box that takes the keyboard asks for the frame itself.
    if (w->property("qzCorniceFuoco").toBool())
        return true;
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractItemView*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w))
        return true;
    // A box that only shows text marks as a list does.
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return t->isReadOnly();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return t->isReadOnly();
    const auto* c = qobject_cast<const QComboBox*>(w);
    return c && !c->isEditable();
}

bool tastoScelta(const QKeyEvent* k)
{
    const bool scelta = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space;
    return scelta && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void ordinaTab(QWidget* finestra)
{
    // The window's controls as they stand in the focus chain now, so a
    // frame's own controls keep their order among themselves.
    QList<QWidget*> catena;
    for (QWidget* w = finestra->nextInFocusChain(); w && w != finestra; w = w->nextInFocusChain())
        if (finestra->isAncestorOf(w) && !w->isWindow() && (w->focusPolicy() & Qt::TabFocus) && !catena.contains(w))
            catena.append(w);

    // One block per direct child: the control itself, or the controls a
    // frame holds, placed where the frame stands.
    struct Blocco {
        QRect dove;
        QList<QWidget*> controlli;
    };
    QList<Blocco> blocchi;
    for (QWidget* c : finestra->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isWindow())
            continue;
        Blocco b{c->geometry(), {}};
        if (c->focusPolicy() & Qt::TabFocus)
            b.controlli.append(c);
        else
            for (QWidget* w : catena)
                if (c->isAncestorOf(w))
                    b.controlli.append(w);
        if (!b.controlli.isEmpty())
            blocchi.append(b);
    }
    // Rows by their top edge: a tall control (a picture) reads with the
    // short ones that start beside it.
    std::stable_sort(blocchi.begin(), blocchi.end(), [](const Blocco& a, const Blocco& b) {
        const int ra = a.dove.top() / 15;
        const int rb = b.dove.top() / 15;
        return ra != rb ? ra < rb : a.dove.x() < b.dove.x();
    });
    QWidget* prima = nullptr;
    for (const Blocco& b : blocchi)
        for (QWidget* w : b.controlli) {
            if (prima)
                QWidget::setTabOrder(prima, w);
            prima = w;
        }
}

void installaTastiera()
{
    static QPointer<Tastiera> unica;
    if (unica || !qApp)
        return;
    unica = new Tastiera(qApp);
    qApp->installEventFilter(unica);
}

} // namespace qz
