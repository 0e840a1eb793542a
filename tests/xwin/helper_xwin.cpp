/*
 * Starts the program, works its windows through real X input and judges what they paint. Ambiente
 * brings the program up and Principale puts the main window on top of it, so apri() has to run
 * before menus or toolbar are clicked. Clicks and keys go to the native top window, and Qt passes
 * them on to the control at that place or with the focus. Modal windows block the call that opens
 * them, so timers running in their event loop answer them. controlla() then saves a picture of a
 * window and measures its place, controls, captions and colours, reporting the failures of each
 * check together.
 */
#include "helper_xwin.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include "database.h"
#include "db.h"
#include "layout_prova.h"
#include "menuprincipale.h"
#include "qtdomande.h"
#include "registra_finestre.h"
#include "startup.h"
#include "state.h"

namespace xwin {

namespace {

// The centre check allows twice this, because its distance adds the horizontal and the vertical
// offset.
constexpr int kTolleranza = 3;   // pixels of place and size

// At 96 dots per inch a pixel is 15 twips, so 4800 twips give 320 pixels. The division is in
// floating point so that 100 twips round to 7 and are not cut to 6.
int px(int twips) { return qRound(twips / 15.0); }

// The environment variable wins over the folder under the current directory. The folder is made on
// every call, so a picture can be saved without any preparation.
QString cartellaSchermate()
{
    QString d = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (d.isEmpty())
        d = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(d);
    return d;
}

// Check boxes and radio buttons come under QAbstractButton. Other kinds of widget give an empty
// text, so corrisponde() has to find them by object name or place.
QString testoDi(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    return {};
}

// The place is relative to the parent, in pixels, the same figures an "@x,y" key takes. The text
// is cut at 40 characters to keep a failure on one line.
QString descrivi(const QWidget* w)
{
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        s += QStringLiteral(" ") + w->objectName();
    const QString t = testoDi(w);
    if (!t.isEmpty())
        s += QStringLiteral(" \"") + t.left(40) + QStringLiteral("\"");
    const QRect g = w->geometry();
    return s + QStringLiteral(" [%1,%2 %3x%4]").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// Widgets that draw their own insides: their children are their own business.
// So are this program's own controls (the picture grid, the info bar).
bool foglia(const QWidget* w)
{
    // The test for 'Q' is case-sensitive, so a class whose name starts with the namespace qz
    // counts as a leaf too. QTabWidget is in the list, yet raccogli() looks into its current page
    // because it tests for tabs before it asks here.
    return !QByteArray(w->metaObject()->className()).startsWith('Q') || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QScrollBar*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabWidget*>(w);
}

// A pane that a scroll bar of its own container moves: it may reach beyond.
bool scorrevole(const QWidget* w)
{
    // Only scroll bars beside w count, not those deeper down. w must have a parent, which holds
    // for raccogli() since it passes children only.
    for (const QScrollBar* b : w->parentWidget()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (b->isVisible())
            return true;
    return false;
}

// The visible controls under w, each with its parent.
void raccogli(QWidget* w, QList<QWidget*>& out)
{
    // A container is listed before its own children, an order the colour check in controlla()
    // relies on. What is skipped here is skipped with everything inside it.
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        // The resize grip sits in its corner over whatever is there.
        if (!c || c->isWindow() || !c->isVisible() || (!foglia(c) && scorrevole(c)) || qobject_cast<QSizeGrip*>(c))
            continue;
        out << c;
        // Only the controls of the page in front are taken, since the other pages are hidden. The
        // page itself is not listed.
        if (auto* t = qobject_cast<QTabWidget*>(c)) {
            if (QWidget* pagina = t->currentWidget())
                raccogli(pagina, out);
        } else if (!foglia(c)) {
            raccogli(c, out);
        }
    }
}

QString senzaMnemonico(QString t)
{
    // Doubled ampersands are parked as a control character while the single ones are removed, then
    // come back as one: "Sale && &Pepe" gives "Sale & Pepe".
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// The rows of pixels the glyphs of t cover, from the top of a box altezza
// high in which the lines stand as the alignment puts them.
std::pair<int, int> inchiostro(const QFontMetrics& fm, const QString& t, int altezza, Qt::Alignment a)
{
    const QStringList righe = t.split(QLatin1Char('\n'));
    // The last line needs no spacing below it. With ascent 12, descent 3 and spacing 16, two lines
    // take 31 rows; centred in a box 25 high they start at row -3, above its top.
    const int blocco = fm.ascent() + fm.descent() + (righe.size() - 1) * fm.lineSpacing();
    int cima = 0;
    if (a & Qt::AlignBottom)
        cima = altezza - blocco;
    else if (!(a & Qt::AlignTop))
        cima = (altezza - blocco) / 2;
    // These starting values survive when every line is blank, and then neither limit the callers
    // test is exceeded.
    int sopra = INT_MAX, sotto = INT_MIN;
    for (int i = 0; i < righe.size(); ++i) {
        if (righe[i].trimmed().isEmpty())
            continue;
        // The rectangle is measured from the baseline, so its top is usually negative: a baseline
        // at row 12 and a top of -9 put the highest ink at row 3.
        const QRect r = fm.tightBoundingRect(righe[i]);
        const int base = cima + fm.ascent() + i * fm.lineSpacing();
        sopra = std::min(sopra, base + r.top());
        sotto = std::max(sotto, base + r.bottom());
    }
    return {sopra, sotto};
}

// Why the caption of w does not fit it, or empty: wider than its place, or
// glyphs cut at the top or bottom.
QString testoTagliato(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    // Shared by the kinds of control that have a caption: larghezza and altezza are the room left
    // for text once the caller has taken off frame, indicator or icon. An empty answer means the
    // text fits.
    auto misura = [&](const QString& t, int larghezza, int altezza, bool aCapo,
                      Qt::Alignment a = Qt::AlignVCenter) -> QString {
        if (t.trimmed().isEmpty())
            return {};
        if (aCapo) {
            // The rectangle is practically endless downwards, so only the width makes the text
            // wrap and the height that comes back is what the text really needs.
            const QSize serve =
                fm.boundingRect(QRect(0, 0, std::max(larghezza, 1), 100000), Qt::TextWordWrap, t).size();
            if (serve.height() > altezza + 1)
                return QStringLiteral("wrapped needs %1 high, has %2").arg(serve.height()).arg(altezza);
            return {};
        }
        // Without wrapping, the widest single line decides. One pixel over is let pass here and in
        // the height tests, to absorb rounding in the font metrics.
        int l = 0;
        for (const QString& r : t.split(QLatin1Char('\n')))
            l = std::max(l, fm.horizontalAdvance(r.trimmed()));
        if (l > larghezza + 1)
            return QStringLiteral("needs %1 wide, has %2").arg(l).arg(larghezza);
        const auto [sopra, sotto] = inchiostro(fm, t, altezza, a);
        if (sopra < -1 || sotto > altezza + 1)
            return QStringLiteral("glyphs from row %1 to %2, box %3 high").arg(sopra).arg(sotto).arg(altezza);
        return {};
    };
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        // Plain font metrics cannot measure rich text or a picture, so such labels are not judged.
        if (l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text()) || !l->pixmap().isNull())
            return {};
        const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        // A negative indent leaves the choice to Qt and is counted as none.
        const int rientro = l->indent() > 0 ? l->indent() : 0;
        // QLabel treats an ampersand as a mnemonic only when it has a buddy; without one the
        // ampersand is painted and must be measured.
        return misura(l->buddy() ? senzaMnemonico(l->text()) : l->text(), r.width() - rientro, r.height(), l->wordWrap(), l->alignment());
    }
    if (auto* c = qobject_cast<const QCheckBox*>(w)) {
        // The style is asked where the caption goes, because the room taken by the indicator
        // depends on it.
        QStyleOptionButton o;
        o.initFrom(c);
        o.text = senzaMnemonico(c->text());
        const QRect r = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, c);
        return misura(o.text, r.width(), r.height(), false);
    }
    if (auto* c = qobject_cast<const QRadioButton*>(w)) {
        QStyleOptionButton o;
        o.initFrom(c);
        o.text = senzaMnemonico(c->text());
        const QRect r = c->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, c);
        return misura(o.text, r.width(), r.height(), false);
    }
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        // Four pixels go to the frame, and an icon takes its own width and a gap of four more: a
        // button 100 wide with a 16 pixel icon leaves 76 for the text.
        int larghezza = b->width() - 4;
        if (!b->icon().isNull())
            larghezza -= b->iconSize().width() + 4;
        return misura(senzaMnemonico(b->text()), larghezza, b->height() - 2, false);
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return misura(g->title(), g->width() - 8, g->height(), false);
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.editable = c->isEditable();
        const QRect r = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
        // All the items are strung together to find the highest and lowest glyph among them. Only
        // the height is judged, so the length of the string does not matter.
        QString voci;
        for (int i = 0; i < c->count(); ++i)
            voci += c->itemText(i);
        if (voci.trimmed().isEmpty())
            return {};
        const auto [sopra, sotto] = inchiostro(fm, voci, r.height(), Qt::AlignVCenter);
        if (sopra < -1 || sotto > r.height() + 1)
            return QStringLiteral("items' glyphs from row %1 to %2, box shows %3").arg(sopra).arg(sotto).arg(r.height());
        return {};
    }
    if (auto* v = qobject_cast<const QAbstractItemView*>(w)) {
        // A list's first item must show whole (a table's rows scroll).
        if (!v->model() || v->model()->rowCount(v->rootIndex()) == 0 || v->inherits("QTableView") ||
            v->inherits("QTreeView"))
            return {};
        const QModelIndex i = v->model()->index(0, 0, v->rootIndex());
        const QRect r = v->visualRect(i);
        const QFontMetrics fi(v->font());
        // The row must be tall enough for a line of the view's font and lie wholly in the
        // viewport. Its last column is left out, so a row one pixel too wide still passes.
        if (r.height() < fi.ascent() + fi.descent() || !v->viewport()->rect().contains(r.adjusted(0, 0, -1, 0)))
            return QStringLiteral("first item %1 high, view shows %2").arg(r.height()).arg(v->viewport()->height());
        return {};
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        // What a user types: capitals, accents and descenders.
        const QRect r = e->contentsRect().adjusted(1, 1, -1, -1);
        const auto [sopra, sotto] = inchiostro(fm, QStringLiteral("ÀBgjpqy"), r.height(), Qt::AlignVCenter);
        if (sopra < -1 || sotto > r.height() + 1)
            return QStringLiteral("typed glyphs from row %1 to %2, box %3 high").arg(sopra).arg(sotto).arg(r.height());
        return {};
    }
    return {};
}

// The colour most of the rectangle shows.
QColor coloreDominante(const QImage& img, const QRect& r)
{
    // Every second pixel each way is counted, which is enough to find the main colour. The alpha
    // byte is masked off so that it cannot split one colour into several. A rectangle wholly
    // outside the image counts nothing and gives black.
    QHash<QRgb, int> conta;
    const QRect dentro = r.intersected(img.rect());
    for (int y = dentro.top(); y <= dentro.bottom(); y += 2)
        for (int x = dentro.left(); x <= dentro.right(); x += 2)
            ++conta[img.pixel(x, y) & 0xFFFFFF];
    QRgb migliore = 0;
    int massimo = -1;
    for (auto it = conta.cbegin(); it != conta.cend(); ++it)
        if (it.value() > massimo) {
            massimo = it.value();
            migliore = it.key();
        }
    return QColor(migliore);
}

// A control by its object name, its caption or, as "@x,y", its place.
bool corrisponde(const QWidget* w, const QString& chiave)
{
    // The place is what x() and y() return, so "@120,45" means pixels within the parent, not twips
    // and not window coordinates.
    if (chiave.startsWith(QLatin1Char('@')))
        return chiave == QStringLiteral("@%1,%2").arg(w->x()).arg(w->y());
    // A caption may be broken over lines where its button is narrow.
    return w->objectName() == chiave || senzaMnemonico(testoDi(w)).simplified() == chiave.simplified();
}

// Failures of one check of one window, reported together.
class Verifica {
public:
    Verifica(const QString& finestra, const char* nome) : chiave_(finestra + ":" + nome) {}
    // The report goes out when the object leaves its scope, so the block around a Verifica decides
    // which errors are gathered into one failure. Without errors it says nothing.
    ~Verifica()
    {
        if (errori_.isEmpty())
            return;
        ADD_FAILURE() << (chiave_ + QStringLiteral(":\n  ") + errori_.join(QStringLiteral("\n  "))).toStdString();
    }
    void errore(const QString& e) { errori_ << e; }

private:
    QString chiave_;
    QStringList errori_;
};

} // namespace

// The Verifica is a temporary that dies at the end of the statement, so the failure is reported at
// once.
void guasto(const QString& finestra, const char* verifica, const QString& errore)
{
    Verifica(finestra, verifica).errore(errore);
}

// ---------------------------------------------------------------------------

struct Ambiente::Dati {
    // The program holds a pointer to this object from the constructor of Ambiente until its
    // destructor, so it has to live as long as the environment.
    qz::QtDomande vere;
    QTimer guardiano;
    // A QPointer turns null when its window is destroyed, so a later window at the same address is
    // still taken for a new one.
    QPointer<QWidget> modale;
    QElapsedTimer da;
};

Ambiente::Ambiente(bool apriDb) : d_(std::make_unique<Dati>())
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    qz::setFineProgramma([] {});
    cartella.write("ORBCFG.INI", "PASSWORD_OP1=Admin1\r\nCODICE_SETTING=4321\r\n");
    {
        // The script serves the start-up alone and ends with this block. The lasting object is
        // installed after that, and the questions asked are printed if the operator check fails.
        qztest::ScriptedDomande script;
        script.answerFile(cartella.file("ARCHIVIO.MDB"));
        EXPECT_TRUE(qz::AVVIO_PROGRAMMA());
        EXPECT_TRUE(qz::VERIFICA_OPERATORE("admin1", false)) << script.asked.join("|").toStdString();
        if (!apriDb)
            qz::CHIUDE_DB();
    }
    qz::setDomande(&d_->vere);
    // Standard buttons in Italian, as the program has them.
    qz::CARICA_TRADUZIONE_QT();
    // A window left open by a broken case would hang the run: after a
    // few seconds it fails and is closed.
    d_->guardiano.setInterval(500);
    QObject::connect(&d_->guardiano, &QTimer::timeout, [this] {
        QWidget* m = QApplication::activeModalWidget();
        // A change of the modal window restarts the clock, so one opened over another gives both a
        // fresh 20 seconds. The timer keeps firing while a modal window blocks the test, because
        // that window runs an event loop of its own.
        if (m != d_->modale) {
            d_->modale = m;
            d_->da.start();
        } else if (m && d_->da.elapsed() > 20000) {
            ADD_FAILURE() << "window left open: " << m->windowTitle().toStdString();
            cattura(m).save(cartellaSchermate() + "/left-open.png");
            // A window may refuse to close or take its time; the clock starts again so that the
            // next attempt comes 20 seconds later and not at every tick.
            m->close();
            d_->da.start();
        }
    });
    d_->guardiano.start();
}

Ambiente::~Ambiente()
{
    // This comes first because the object it withdraws is freed with d_ right after this
    // destructor.
    qz::setDomande(nullptr);
    qz::CHIUDE_DB();
    qz::setFineProgramma({});
}

void Ambiente::indirizzaBilancia()
{
    // The update serves a database that already has row 1; the insert below adds the row where it
    // is absent. Either way it ends with a loopback address and port 1001. The database must be
    // open.
    qz::Archivio.DB->execute("UPDATE BILANCE SET IP = ?, Porta = ? WHERE ID = 1", {"127.0.0.2", 1001});
    if (qz::Archivio.DB->select("SELECT ID FROM BILANCE WHERE ID = 1").isEmpty())
        qz::Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (1, 1, 1, 1001, ?)",
                                 {"127.0.0.2"});
}

void Principale::apri()
{
    // The environment comes first, since the scale's row is written to its database and the main
    // window is built on the started program. If the window is never exposed, the assertion leaves
    // this function with both pointers set, and chiudi() can still clean up.
    ambiente = new Ambiente;
    ambiente->indirizzaBilancia();
    qz::REGISTRA_FINESTRE();
    principale = new qz::MENUPRINCIPALE;
    // No window manager maximises it: it takes the screen itself.
    principale->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    principale->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(principale));
    attiva(principale);
}

void Principale::chiudi()
{
    // The window goes before the environment, whose destructor closes the database. Both pointers
    // are cleared, so a second call deletes nothing.
    delete principale;
    principale = nullptr;
    delete ambiente;
    ambiente = nullptr;
}

void Principale::svuota()
{
    for (QMdiSubWindow* s : principale->area()->subWindowList())
        s->close();
    // Closed and gone: a window may close half a second after it is asked to.
    EXPECT_TRUE(qztest::attendiFinche([] {
        // The loop needs the window numbers to run without gaps from the first to the last one
        // named here. Both the main window's own record and the MDI area must be empty, or a late
        // closing window would reach into the next case.
        for (int f = int(qz::Finestra::BANCHI); f <= int(qz::Finestra::F_PUBBLICITA); ++f)
            if (principale->finestra(static_cast<qz::Finestra>(f)))
                return false;
        return principale->area()->subWindowList().isEmpty();
    }));
}


// ---------------------------------------------------------------------------

void attiva(QWidget* top)
{
    // Qt may still take itself for active while the X focus went back to the
    // root window when a modal window closed: the request goes out anyway.
    // No window manager runs here to hand the keyboard back once a modal
    // window closes, and the X server ignores a request stamped before that:
    // the window asks for it now, as a window manager would on a click.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x11->connection();
        // The current time stands in for a timestamp, so the server cannot take the request for an
        // outdated one.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(top->winId()), XCB_CURRENT_TIME);
        // xcb only queues the request; without the flush it might not leave before the wait below
        // starts.
        xcb_flush(c);
    }
    // A window that does not become active within two seconds is a failure, but the caller goes
    // on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(top, 2000)) << top->windowTitle().toStdString();
}

void clic(QWidget* w, QPoint dove)
{
    // The point (-1,-1) stands for the centre of the control.
    if (dove == QPoint(-1, -1))
        dove = w->rect().center();
    // The click goes to the top window at the mapped point and Qt looks up the control there. A
    // control covered by another therefore does not get it, just as for a user.
    QWidget* top = w->window();
    // A click activates its window, as a window manager does (none runs here).
    if (top->windowType() != Qt::Popup)
        attiva(top);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, dove));
    QCoreApplication::processEvents();
}

void tasto(QWidget* w, int chiave)
{
    // The key goes to the window and from there to whatever holds the focus, which need not be w.
    // In a message box Return thus reaches its default button.
    QTest::keyClick(w->window()->windowHandle(), static_cast<Qt::Key>(chiave));
    QCoreApplication::processEvents();
}

void scrivi(QLineEdit* box, const QString& testo)
{
    // Clicked, all of it selected, then typed over.
    clic(box);
    // The first character typed replaces the selection, so an empty testo leaves the old text in
    // place, selected. The characters must be in Latin-1, since toLatin1() gives 0 for others.
    QWindow* finestra = box->window()->windowHandle();
    QTest::keyClick(finestra, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : testo)
        QTest::keyClick(finestra, c.toLatin1());
    QCoreApplication::processEvents();
}

void clicMenu(qz::MENUPRINCIPALE* m, const char* voce)
{
    auto* a = m->findChild<QAction*>(QLatin1String(voce));
    ASSERT_NE(a, nullptr) << voce;
    QMenu* menu = nullptr;
    // The bar's menus are searched for the one that holds the action, because the item can be
    // clicked only once that menu is open.
    for (QMenu* candidato : m->menuBar()->findChildren<QMenu*>())
        if (candidato->actions().contains(a))
            menu = candidato;
    if (!menu) {   // an item of the bar itself
        clic(m->menuBar(), m->menuBar()->actionGeometry(a).center());
        return;
    }
    clic(m->menuBar(), m->menuBar()->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(qztest::attendiFinche([menu] { return menu->isVisible(); })) << voce;
    attendiDisegno(menu);
    QWidget* top = menu->window();
    // A menu is a window of its own, so the item's place in the menu is already its place in the
    // window.
    const QPoint p = menu->actionGeometry(a).center();
    // The item runs on release: a window it shows modally holds this call.
    QTest::mouseMove(top->windowHandle(), p);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, p);
    QCoreApplication::processEvents();
}

void clicToolbar(qz::MENUPRINCIPALE* m, const char* nome)
{
    // The action is looked up among the toolbar's children, then turned into the button that shows
    // it, since only a widget can be clicked.
    auto* a = m->toolbar()->findChild<QAction*>(QLatin1String(nome));
    ASSERT_NE(a, nullptr) << nome;
    QWidget* b = m->toolbar()->widgetForAction(a);
    ASSERT_NE(b, nullptr) << nome;
    clic(b);
}

namespace {
// An assertion that fails in clicMenu() or clicToolbar() ends only that function; the wait here
// then runs out and the caller gets null. Callers must test for it.
QWidget* attendiFiglia(qz::MENUPRINCIPALE* m, qz::Finestra f)
{
    if (!qztest::attendiFinche([m, f] { return m->finestra(f) != nullptr; }))
        return nullptr;
    QWidget* w = m->finestra(f);
    attendiDisegno(w);
    return w;
}
} // namespace

QWidget* apriDaToolbar(qz::MENUPRINCIPALE* m, const char* pulsante, qz::Finestra f)
{
    clicToolbar(m, pulsante);
    return attendiFiglia(m, f);
}

QWidget* apriDaMenu(qz::MENUPRINCIPALE* m, const char* voce, qz::Finestra f)
{
    clicMenu(m, voce);
    return attendiFiglia(m, f);
}

QStringList passo(const std::function<void()>& azione)
{
    QStringList messaggi;
    // The text is read before the key goes out, because Return may close the window and destroy
    // its labels.
    const auto rispondi = [&](QWidget* m) {
        messaggi << testoModale(m);
        tasto(m, Qt::Key_Return);
    };
    // The same answer is given up to three times, so a step may raise three messages in a row. A
    // fourth gets no answer from here.
    conModali(azione, {rispondi, rispondi, rispondi});
    return messaggi;
}

void attendiDisegno(QWidget* w)
{
    QWidget* top = w->window();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(top));
    // Exposed means the window is on the screen, not that its contents are painted; the pause lets
    // the paint events run before a picture is taken.
    QTest::qWait(150);
}

QImage cattura(QWidget* w)
{
    QWidget* top = w->window();
    // The picture is read from the X window rather than painted afresh, so it shows what a user
    // sees. A child is cut out by its offset in the top window.
    const QPoint o = w->mapTo(top, QPoint(0, 0));
    QScreen* s = top->screen();
    return s->grabWindow(top->winId(), o.x(), o.y(), w->width(), w->height()).toImage();
}

int conModali(const std::function<void()>& azione, const QList<std::function<void(QWidget*)>>& suModali)
{
    // A modal window already open at the call is not answered; only one that appears afterwards
    // is.
    QPointer<QWidget> ultima = QApplication::activeModalWidget();
    int visti = 0;
    bool dentro = false;
    QTimer t;
    t.setInterval(20);
    QObject::connect(&t, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        // Handlers run event loops, so this timer may fire inside one; dentro keeps the next
        // handler from starting before the current one has returned. A window that comes to the
        // front again after another over it has closed counts as new and takes the next handler.
        if (dentro || visti >= suModali.size() || !m || m == ultima || !m->isVisible())
            return;
        ultima = m;
        dentro = true;
        suModali[visti++](m);
        dentro = false;
    });
    t.start();
    // The action usually blocks until its windows are closed, and the timer works inside it. A
    // window that opens after the action has returned is not seen here; rispondiModale() is for
    // those.
    azione();
    t.stop();
    return visti;
}

bool conModale(const std::function<void()>& azione, const std::function<void(QWidget*)>& suModale)
{
    // With a single handler the count is 0 or 1, so false means that no new modal window came up
    // during the action.
    return conModali(azione, {suModale}) == 1;
}

bool rispondiModale(int ms, const std::function<void(QWidget*)>& suModale)
{
    // The window may be shown from a timer inside this wait: the watch runs
    // inside its event loop.
    bool visto = false;
    QTimer t;
    t.setInterval(20);
    QObject::connect(&t, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (visto || !m || !m->isVisible())
            return;
        // Marked before the handler runs, since the handler may let events through and must not be
        // called again. Unlike conModali(), this also takes a window that was open before the
        // call.
        visto = true;
        t.stop();
        suModale(m);
    });
    t.start();
    QElapsedTimer tempo;
    tempo.start();
    // The limit applies to the wait for the window only; a handler that has started runs to its
    // end.
    while (!visto && tempo.elapsed() < ms)
        QTest::qWait(20);
    return visto;
}

QString testoModale(QWidget* m)
{
    QStringList testi;
    for (QLabel* l : m->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty())
            testi << l->text();
    return testi.join(QLatin1Char(' '));
}

QAbstractButton* pulsante(QWidget* dentro, const QString& testo)
{
    // The caption must match exactly once mnemonics and outer blanks are gone. Hidden buttons are
    // passed over, so one on a tab page behind is not found.
    for (QAbstractButton* b : dentro->findChildren<QAbstractButton*>())
        if (b->isVisible() && senzaMnemonico(b->text()).trimmed() == testo)
            return b;
    return nullptr;
}

QWidget* conTesto(QWidget* dentro, const QString& testo)
{
    for (QWidget* w : dentro->findChildren<QWidget*>())
        if (w->isVisible() && corrisponde(w, testo))
            return w;
    return nullptr;
}

// ---------------------------------------------------------------------------

void controlla(QWidget* interno, QWidget* cornice, const Attese& a)
{
    attendiDisegno(cornice);
    // The key, when given, names the window in failures; the picture's file takes the plain name
    // in either case.
    const QString nome = a.chiave.isEmpty() ? a.nome : a.chiave;
    cattura(cornice).save(cartellaSchermate() + "/" + a.nome + ".png");

    // Place and size of the whole window.
    {
        Verifica v(nome, "cornice");
        // A top-level window needs frameGeometry() to include its title bar and border; an MDI
        // child draws its frame inside its own geometry.
        const QRect g = cornice->isWindow() ? cornice->frameGeometry() : cornice->geometry();
        // A width or height of zero or less is not checked. An expected 4800 twips is 320 pixels,
        // and 317 to 323 pass.
        if (a.cornice.larghezza > 0 && std::abs(g.width() - px(a.cornice.larghezza)) > kTolleranza)
            v.errore(QStringLiteral("width %1, expected %2").arg(g.width()).arg(px(a.cornice.larghezza)));
        if (a.cornice.altezza > 0 && std::abs(g.height() - px(a.cornice.altezza)) > kTolleranza)
            v.errore(QStringLiteral("height %1, expected %2").arg(g.height()).arg(px(a.cornice.altezza)));
        if (a.centrata) {
            const QPoint centro = cornice->screen()->availableGeometry().center();
            if ((g.center() - centro).manhattanLength() > 2 * kTolleranza)
                v.errore(QStringLiteral("centre %1,%2, screen's %3,%4")
                             .arg(g.center().x()).arg(g.center().y()).arg(centro.x()).arg(centro.y()));
        } else if (!a.senzaLuogo && (std::abs(g.x() - px(a.cornice.sinistra)) > kTolleranza ||
                                     std::abs(g.y() - px(a.cornice.alto)) > kTolleranza)) {
            v.errore(QStringLiteral("at %1,%2, expected %3,%4")
                         .arg(g.x()).arg(g.y()).arg(px(a.cornice.sinistra)).arg(px(a.cornice.alto)));
        }
        // Every window shows more than its title: a collapsed one does not.
        if (interno->height() < 60 || interno->width() < 120)
            v.errore(QStringLiteral("collapsed: inside %1x%2").arg(interno->width()).arg(interno->height()));
        // When the value is unset, the maximise box is not checked at all.
        if (a.massimizza.has_value()) {
            const bool ha = cornice->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
            if (ha != *a.massimizza)
                v.errore(ha ? QStringLiteral("has a maximise box") : QStringLiteral("lacks its maximise box"));
        }
    }

    QList<QWidget*> controlli;
    raccogli(interno, controlli);

    // Every control inside its window and its container.
    {
        Verifica v(nome, "dentro");
        const QRect finestra = interno->rect().adjusted(-1, -1, 1, 1);
        for (QWidget* c : controlli) {
            const QRect r(c->mapTo(interno, QPoint(0, 0)), c->size());
            // geometry() is in the parent's coordinates, so it is compared with the parent's own
            // rectangle, while r is in those of the window. Both get one pixel of slack, and a
            // control outside both is reported once, against the window.
            const QRect genitore = c->parentWidget()->rect().adjusted(-1, -1, 1, 1);
            if (!finestra.contains(r))
                v.errore(descrivi(c) + QStringLiteral(" out of the window %1x%2")
                                           .arg(interno->width()).arg(interno->height()));
            else if (!genitore.contains(c->geometry()))
                v.errore(descrivi(c) + QStringLiteral(" out of its container ") + descrivi(c->parentWidget()));
        }
    }

    // No control covered by a sibling, but where the design overlaps them.
    {
        Verifica v(nome, "coperto");
        // The names of an allowed pair may stand in either order.
        auto ammesso = [&](QWidget* x, QWidget* y) {
            for (const auto& p : a.sovrapposti)
                if ((corrisponde(x, p.first) && corrisponde(y, p.second)) ||
                    (corrisponde(y, p.first) && corrisponde(x, p.second)))
                    return true;
            return false;
        };
        for (int i = 0; i < controlli.size(); ++i)
            for (int j = i + 1; j < controlli.size(); ++j) {
                QWidget* x = controlli[i];
                QWidget* y = controlli[j];
                // Only siblings share coordinates; a control always lies over its own container,
                // which is no fault.
                if (x->parentWidget() != y->parentWidget())
                    continue;
                // Both sides of the shared area must exceed two pixels: a strip 100 by 2 where
                // borders touch passes, a patch of 3 by 3 does not.
                const QRect comune = x->geometry() & y->geometry();
                if (comune.width() > 2 && comune.height() > 2 && !ammesso(x, y))
                    v.errore(descrivi(x) + QStringLiteral(" and ") + descrivi(y) + QStringLiteral(" overlap"));
            }
    }

    // Every caption fits its control.
    {
        Verifica v(nome, "testo");
        for (QWidget* c : controlli) {
            const QString perche = testoTagliato(c);
            if (!perche.isEmpty())
                v.errore(descrivi(c) + QStringLiteral(": ") + perche);
        }
    }

    // The painted colours.
    const QImage img = cattura(interno);
    if (a.sfondo.isValid()) {
        Verifica v(nome, "sfondo");
        // The direct children cover the background, so samples falling on them are left out. Three
        // pixels more around each keep borders from being counted.
        QList<QRect> occupato;
        for (QObject* o : interno->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && c->isVisible() && !c->isWindow())
                occupato << c->geometry().adjusted(-3, -3, 3, 3);
        int campioni = 0, giusti = 0;
        QColor visto;
        for (int y = 4; y < img.height() - 4; y += 9)
            for (int x = 4; x < img.width() - 4; x += 9) {
                const QPoint p(x, y);
                if (std::any_of(occupato.cbegin(), occupato.cend(), [&](const QRect& r) { return r.contains(p); }))
                    continue;
                ++campioni;
                const QColor c = img.pixelColor(p);
                if (qztest::coloriSimili(c, a.sfondo, 8))
                    ++giusti;
                else
                    visto = c;
            }
        // Fewer than ten samples prove nothing and are ignored. Nine tenths must match, worked out
        // in whole numbers: of 100 samples 90 pass and 89 fail. The colour printed as an example
        // is the last one that differed.
        if (campioni >= 10 && giusti * 10 < campioni * 9)
            v.errore(QStringLiteral("%1 of %2 samples show %3 (e.g. %4)")
                         .arg(giusti).arg(campioni).arg(a.sfondo.name(), visto.name()));
    }
    {
        Verifica v(nome, "colori");
        for (const ColoreControllo& cc : a.colori) {
            QWidget* c = nullptr;
            // The last match wins. As containers come before their children in the list, the inner
            // control is chosen when both answer to the same text.
            for (QWidget* w : controlli)
                if (corrisponde(w, cc.testo))
                    c = w;
            if (!c) {
                v.errore(QStringLiteral("no control \"%1\"").arg(cc.testo));
                continue;
            }
            const QRect r(c->mapTo(interno, QPoint(0, 0)), c->size());
            // Three pixels are taken off each side so that the border does not weigh in; the text
            // is outvoted by the fill around it.
            const QColor visto = coloreDominante(img, r.adjusted(3, 3, -3, -3));
            if (!qztest::coloriSimili(visto, cc.colore, 20))
                v.errore(descrivi(c) + QStringLiteral(" shows %1, expected %2").arg(visto.name(), cc.colore.name()));
        }
    }
}

} // namespace xwin
