/*
 * Gives a new MDI child its buttons, position and size from a table keyed by window. A width or
 * height of 0 there means it is measured: what the controls need plus the sub-window's own frame.
 * The child's widget also gets a filter that keeps its status bars at the bottom, installed before
 * the geometry is set so that it sees the resizes that follow.
 */
#include "geometria_finestre.h"

#include <QEvent>
#include <QHash>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QWidget>

namespace qz {

namespace {

Geometria figlia(int x, int y, int l, int a, Qt::WindowFlags pulsanti = kTutti, bool fissa = false)
{
    Geometria g;
    g.sinistra = x;
    g.alto = y;
    g.larghezza = l;
    g.altezza = a;
    g.pulsanti = pulsanti;
    g.fissa = fissa;
    return g;
}

// Keeps a window's status bars docked along its bottom edge, whatever size
// the window takes.
class BarraInBasso : public QObject {
public:
    // w is also the parent, so the filter is deleted with the window it watches.
    explicit BarraInBasso(QWidget* w) : QObject(w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            auto* w = static_cast<QWidget*>(o);
            // A resize event arrives once the new size is in place, so w's height is current: 600
            // with a bar of 22 puts it at 578. Bars are looked up each time, so one added later is
            // docked at the next resize or show.
            for (QStatusBar* b : w->findChildren<QStatusBar*>(Qt::FindDirectChildrenOnly))
                b->setGeometry(0, w->height() - b->height(), w->width(), b->height());
        }
        return false;
    }
};

const Geometria& geometria(Finestra f)
{
    // Stands in for a window missing from the table, which then opens at 10, 10 and is measured.
    // Both statics are built once and never changed, so the returned reference stays good.
    static const Geometria nessuna = figlia(10, 10, 0, 0);
    static const QHash<int, Geometria> tabella = {
        {int(Finestra::BANCHI), figlia(10, 10, 15000, 11000, kMin | kChiudi)},
        {int(Finestra::FBIL), figlia(10, 10, 15000, 10650)},
        {int(Finestra::Plu), figlia(10, 10, 15000, 10000)},
        {int(Finestra::F_RICETTE), figlia(10, 10, 14000, 10000, kMin | kChiudi)},
        {int(Finestra::F_TRACCIABILITA), figlia(10, 10, 15000, 10650, kMin | kChiudi)},
        {int(Finestra::F_NUTRIZIONALI), figlia(10, 10, 15000, 10650, kMin | kChiudi)},
        // Categories, quick price change and operators: no size of their
        // own, as much as their controls need.
        {int(Finestra::F_MERCEOLIGICI), figlia(10, 10, 0, 0)},
        {int(Finestra::F_VELOCE), figlia(10, 10, 0, 0)},
        {int(Finestra::F_OPERATORI), figlia(10, 10, 0, 0)},
        {int(Finestra::F_IMPORTAPLU_DANEA), figlia(10, 10, 15000, 9000)},
        {int(Finestra::F_IMPORTAPLU), figlia(10, 10, 15000, 9000)},
        {int(Finestra::F_IMMAGINI), figlia(20, 20, 12000, 8500)},
        {int(Finestra::F_PUBBLICITA), figlia(20, 20, 9000, 8500, kChiudi, true)},
        {int(Finestra::F_PARZIALI), figlia(10, 10, 17000, 10000)},
        {int(Finestra::F_TOTALI), figlia(10, 10, 15000, 10650)},
    };
    const auto it = tabella.constFind(int(f));
    return it == tabella.constEnd() ? nessuna : *it;
}

} // namespace

void collocaFiglia(QMdiSubWindow* s, Finestra f)
{
    const Geometria& g = geometria(f);
    impostaPulsanti(s, g.pulsanti);
    QRect r = rettangoloPixel(g);
    if (g.larghezza == 0 || g.altezza == 0) {
        // The sub-window's own frame and title around the controls' area.
        if (s->layout())
            s->layout()->activate();
        // A measured side replaces the table's only where that is 0. Controls of 600 by 400 with
        // margins 4, 30, 4, 4 ask for 608 by 434.
        const QMargins m = s->contentsMargins();
        QSize bisogno = dimensioneControlli(s->widget()).grownBy(m);
        if (g.larghezza == 0)
            r.setWidth(bisogno.width());
        if (g.altezza == 0)
            r.setHeight(bisogno.height());
    }
    if (QWidget* w = s->widget())
        new BarraInBasso(w);
    // Comes after the measuring, so that a fixed window locks at its final size.
    if (g.fissa)
        s->setFixedSize(r.size());
    s->setGeometry(r);
}

} // namespace qz
