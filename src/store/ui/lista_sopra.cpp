/*
 * Gives an item view laid over other controls its keyboard behaviour through one helper object,
 * which is both the view's child and its event filter. Showing the view takes the covered controls
 * out of the Tab walk and moves the focus to the view; hiding it, or destroying the helper, puts
 * the saved focus policies back. Key presses and keyboard context-menu events lead to the caller's
 * callback or to the menu. The view must already have its model, since a signal of the model is
 * connected at once.
 */
#include "lista_sopra.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QPair>
#include <QPointer>

namespace qz {

namespace {

class ListaSopra : public QObject {
public:
    ListaSopra(QAbstractItemView* lista, std::function<void(int)> apri, QMenu* menu)
        : QObject(lista), lista_(lista), apri_(std::move(apri)), menu_(menu)
    {
        lista->installEventFilter(this);
        // Rows come after the list is made: the first one becomes current.
        connect(lista->model(), &QAbstractItemModel::rowsInserted, this, [this] {
            if (!lista_->currentIndex().isValid() && lista_->model()->rowCount() > 0)
                lista_->setCurrentIndex(lista_->model()->index(0, 0));
        });
        // A list already on screen sends no new Show event, so the work is done here.
        if (lista->isVisible())
            mostrata();
    }
    // Covers a list deleted while still showing. restituisci() uses only the guarded pointers in
    // coperti_, not the list.
    ~ListaSopra() override { restituisci(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != lista_)
            return false;
        switch (e->type()) {
        case QEvent::Show: mostrata(); break;
        case QEvent::Hide: restituisci(); break;
        case QEvent::KeyPress: return tasto(static_cast<QKeyEvent*>(e));
        case QEvent::ContextMenu:
            // The Menu key reaches here too on some systems: one menu only.
            if (static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
                apriMenu();
                return true;
            }
            break;
        default: break;
        }
        return false;
    }

private:
    bool tasto(QKeyEvent* k)
    {
        // The keypad's Enter carries KeypadModifier, so that bit is dropped first; Enter with
        // Shift or Ctrl still goes on to the list.
        const Qt::KeyboardModifiers mod = k->modifiers() & ~Qt::KeypadModifier;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mod == Qt::NoModifier) {
            const QModelIndex i = lista_->currentIndex();
            // An Enter held down, or pressed with no current row, is swallowed: it opens nothing
            // and never reaches the list's own handling.
            if (!i.isValid() || k->isAutoRepeat())
                return true;
            lista_->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            apri_(i.row());
            return true;
        }
        if ((k->key() == Qt::Key_Menu && mod == Qt::NoModifier) || (k->key() == Qt::Key_F10 && mod == Qt::ShiftModifier)) {
            apriMenu();
            return true;
        }
        return false;
    }

    void apriMenu()
    {
        if (!menu_)
            return;
        const QModelIndex i = lista_->currentIndex();
        if (i.isValid())
            lista_->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // visualRect() answers in viewport coordinates, hence the mapping below. With no current
        // row, or one without a valid rectangle, the menu opens at the middle of the viewport.
        const QRect r = i.isValid() ? lista_->visualRect(i) : QRect();
        const QPoint dove = r.isValid() ? r.bottomLeft() + QPoint(20, 0) : lista_->viewport()->rect().center();
        menu_->popup(lista_->viewport()->mapToGlobal(dove));
    }

    // The controls of the window under the list: their middle inside it
    // and their place in the window below the list's.
    void mostrata()
    {
        QWidget* padre = lista_->parentWidget();
        if (!padre || !coperti_.isEmpty())
            return;
        const QObjectList figli = padre->children();
        const qsizetype quota = figli.indexOf(lista_);
        for (QWidget* w : padre->findChildren<QWidget*>()) {
            if (w == lista_ || lista_->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible())
                continue;
            // Stacking order can be compared only among siblings, so climb to the ancestor that
            // stands beside the list. One later in children() is drawn above the list and is not
            // covered.
            QWidget* diretto = w;
            while (diretto->parentWidget() != padre)
                diretto = diretto->parentWidget();
            if (diretto->isWindow() || figli.indexOf(diretto) > quota)
                continue;
            const QRect dove(w->mapTo(padre, QPoint(0, 0)), w->size());
            // A list spanning x 0 to 199 leaves a 60-pixel-wide button at x 180 its Tab stop, as
            // the button's centre is at 209.
            if (!lista_->geometry().contains(dove.center()))
                continue;
            coperti_.append({QPointer<QWidget>(w), w->focusPolicy()});
            // Only the Tab bit goes: a StrongFocus control can still be focused by a click.
            w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
        }
        if (!lista_->currentIndex().isValid() && lista_->model()->rowCount() > 0)
            lista_->setCurrentIndex(lista_->model()->index(0, 0));
        lista_->setFocus(Qt::OtherFocusReason);
    }

    void restituisci()
    {
        for (const auto& [w, politica] : std::as_const(coperti_))
            if (w)
                w->setFocusPolicy(politica);
        coperti_.clear();
    }

    QPointer<QAbstractItemView> lista_;
    std::function<void(int)> apri_;
    QPointer<QMenu> menu_;
    // The controls held back, each with its policy from before the change; a control deleted
    // meanwhile reads as null and is skipped.
    QList<QPair<QPointer<QWidget>, Qt::FocusPolicy>> coperti_;
};

} // namespace

void listaSopra(QAbstractItemView* lista, std::function<void(int riga)> apri, QMenu* menu)
{
    new ListaSopra(lista, std::move(apri), menu);
}

} // namespace qz
