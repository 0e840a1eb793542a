/*
 * Sizes and places dialogs from a table kept in twips. collocaDialogo sets the title-bar buttons,
 * applies the geometry at once, then leaves a CorrezioneCornice on the window to apply it again
 * after the first show. The second pass is needed because table sizes include the frame, which is
 * known only once the window system has drawn it. A side given as 0 is measured from the controls,
 * so those added before the first show are counted too.
 */
#include "geometria_dialoghi.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace qz {

namespace {

int px(int twips) { return qRound(twips / 15.0); }

Geometria centrata(int l, int a, Qt::WindowFlags pulsanti, bool fissa)
{
    Geometria g;
    g.larghezza = l;
    g.altezza = a;
    g.pulsanti = pulsanti;
    g.fissa = fissa;
    g.centrata = true;
    return g;
}

// The returned reference stays valid because the table is static. Each Dialogo passed in needs a
// row here, as the lookup result is used directly.
const Geometria& geometria(Dialogo d)
{
    static const QHash<int, Geometria> tabella = {
        {int(Dialogo::FTX), centrata(12000, 9000, kChiudi, true)},
        {int(Dialogo::FRX), centrata(12000, 9000, kChiudi, true)},
        // As wide as the load makes it, as high as its controls reach.
        {int(Dialogo::FrmTXLogo), centrata(17100, 0, kChiudi, true)},
        {int(Dialogo::FrmCHECKDB), centrata(12000, 9000, kChiudi, false)},
        {int(Dialogo::F_LOGIN), centrata(9690, 6360, kChiudi, true)},
        {int(Dialogo::F_SETTING), centrata(10080, 7530, kChiudi, false)},
        {int(Dialogo::F_PANELLO), centrata(9000, 7000, kTutti, false)},
        {int(Dialogo::FSOSTITUISCI), centrata(8910, 3570, kChiudi, false)},
        {int(Dialogo::FMAIN), centrata(9615, 7020, kChiudi, true)},
    };
    return *tabella.constFind(int(d));
}

// A widget that shows once its parent shows: not hidden by hand.
bool visibileConGenitore(const QWidget* w)
{
    // Before the parent shows, isHidden is true for its children as well; the attribute tells
    // those hidden by an explicit call from those merely waiting. Children that are windows of
    // their own take no room in the parent.
    return !w->isWindow() && !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// Corrects a top-level window by the frame the window system gave it, once.
class CorrezioneCornice : public QObject {
public:
    // The window is the parent, so the filter is destroyed with it if it never shows.
    CorrezioneCornice(QWidget* w, const Geometria& g) : QObject(w), finestra_(w), g_(g)
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == finestra_ && e->type() == QEvent::Show) {
            // Removed at the first show, so a size the user chooses later is not overridden when
            // the window shows again.
            finestra_->removeEventFilter(this);
            // Waits for the event loop to turn, since the frame may not be known yet while the
            // show event is being delivered.
            QTimer::singleShot(0, this, [this] {
                if (finestra_)
                    applica(finestra_, g_);
                deleteLater();
            });
        }
        return false;
    }

public:
    static void applica(QWidget* w, const Geometria& g)
    {
        const QRect r = rettangoloPixel(g);
        // The frame the window system draws around it (none before it shows).
        const QSize cornice = w->isVisible() ? w->frameGeometry().size() - w->size() : QSize(0, 0);
        // With a frame of 16 x 39, a table size of 800 x 600 leaves 784 x 561 for the contents.
        QSize interno = r.size() - cornice;
        if (g.larghezza == 0 || g.altezza == 0) {
            const QSize bisogno = dimensioneControlli(w);
            if (g.larghezza == 0)
                interno.setWidth(bisogno.width());
            if (g.altezza == 0)
                interno.setHeight(bisogno.height());
        }
        if (g.fissa)
            w->setFixedSize(interno);
        else
            w->resize(interno);
        QPoint pos = r.topLeft();
        if (g.centrata) {
            QScreen* schermo = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
            const QRect area = schermo->availableGeometry();
            // Centres the window with its frame: on an area of 1920 x 1080 at the origin, 800 x
            // 600 lands at (559, 239).
            pos = area.center() - QPoint((interno.width() + cornice.width()) / 2,
                                         (interno.height() + cornice.height()) / 2);
            // A dialog larger than the screen overflows to the right and below, so its title bar
            // stays within reach.
            pos.setX(std::max(pos.x(), area.left()));
            pos.setY(std::max(pos.y(), area.top()));
        }
        w->move(pos);
    }

private:
    QPointer<QWidget> finestra_;
    Geometria g_;
};

} // namespace

QRect rettangoloPixel(const Geometria& g)
{
    return QRect(px(g.sinistra), px(g.alto), px(g.larghezza), px(g.altezza));
}

QSize dimensioneControlli(const QWidget* w)
{
    // The controls keep a small margin from the right and bottom edges; a
    // status bar lies on the bottom edge.
    constexpr int kMargine = 8;
    // A size set on the window counts as the least result; the default size of a widget nobody
    // resized does not.
    QRect r(QPoint(0, 0), w->testAttribute(Qt::WA_Resized) ? w->size() : QSize(0, 0));
    for (const QObject* o : w->children()) {
        const auto* c = qobject_cast<const QWidget*>(o);
        if (!c || !visibileConGenitore(c))
            continue;
        r |= qobject_cast<const QStatusBar*>(c) ? c->geometry() : c->geometry().adjusted(0, 0, kMargine, kMargine);
    }
    // QRect::right is the last pixel inside, hence the 1: a control at x 10, 100 wide, gives 10 +
    // 100 + 8 = 118.
    return QSize(r.right() + 1, r.bottom() + 1);
}

void impostaPulsanti(QWidget* w, Qt::WindowFlags pulsanti)
{
    // Only the button hints are cleared; the window type and other flags survive.
    Qt::WindowFlags f = w->windowFlags() & ~(kTutti | Qt::WindowContextHelpButtonHint);
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | pulsanti;
    if (pulsanti & (kMin | kMax))
        f |= Qt::WindowSystemMenuHint;
    // Qt hides a visible window when its flags change, so this belongs before the first show.
    w->setWindowFlags(f);
}

void collocaDialogo(QWidget* w, Dialogo d)
{
    const Geometria& g = geometria(d);
    impostaPulsanti(w, g.pulsanti);
    // After the buttons, because changing the flags can change the frame.
    CorrezioneCornice::applica(w, g);
    new CorrezioneCornice(w, g);
}

} // namespace qz
