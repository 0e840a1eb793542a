#include "menuprincipale.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "ask.h"
#include "attesa.h"
#include "database.h"
#include "db.h"
#include "dbmenu.h"
#include "esportaplu.h"
#include "f_attesa.h"
#include "f_setting.h"
#include "geometria_finestre.h"
#include "paths.h"
#include "set_info.h"
#include "startup.h"
#include "state.h"
#include "tastiera.h"
#include "info_bilancia.h"
#include "link.h"

namespace qz {

namespace {

const QString kTitolo = QStringLiteral(" CONFIGURATORE BILANCE ORBELA RODIDU - Versione N. 0.");
constexpr int kRevisione = 47;

QPointer<MENUPRINCIPALE>& corrente()
{
    static QPointer<MENUPRINCIPALE> p;
    return p;
}

void attendiEventi() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The answer of a child window's own true-or-false slot ("lavoroInCorso",
// "chiusuraInCorso"); false when it has none.
bool dice(QWidget* f, const char* domanda)
{
    bool si = false;
    return f && f->metaObject()->indexOfMethod(QByteArray(domanda) + "()") >= 0
           && QMetaObject::invokeMethod(f, domanda, Qt::DirectConnection, Q_RETURN_ARG(bool, si)) && si;
}

// A window that answers its first close request by announcing its own close
// a little later refuses only for the moment: it takes a second request at
// once. False for a real refusal.
bool chiusaAlSecondoInvito(QPointer<QMdiSubWindow> s)
{
    if (!s || !dice(s->widget(), "chiusuraInCorso"))
        return false;
    return s->close() || !s || s->isHidden();
}

// The menu bar's title under the keyboard is drawn as a pressed one: the
// platform style leaves it looking like the others.
class StileBarraMenu : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement elemento, const QStyleOption* opzione, QPainter* p,
                     const QWidget* w) const override
    {
        if (elemento == CE_MenuBarItem && (opzione->state & State_Selected) && (opzione->state & State_Enabled)) {
            if (const auto* voce = qstyleoption_cast<const QStyleOptionMenuItem*>(opzione)) {
                QStyleOptionMenuItem acceso(*voce);
                acceso.state |= State_Sunken;
                QProxyStyle::drawControl(elemento, &acceso, p, w);
                return;
            }
        }
        QProxyStyle::drawControl(elemento, opzione, p, w);
    }
    int styleHint(StyleHint hint, const QStyleOption* opzione, const QWidget* w,
                  QStyleHintReturn* ritorno) const override
    {
        // Alt alone enters the bar, and the titles' letters stay underlined.
        if (hint == SH_MenuBar_AltKeyNavigation || hint == SH_UnderlineShortcut)
            return 1;
        return QProxyStyle::styleHint(hint, opzione, w, ritorno);
    }
};

} // namespace

QIcon iconaProgramma()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(4, 4, 26));
    p.setPen(QPen(QColor(173, 255, 47), 2));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(255, 239, 213));
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("QZ"));
    p.end();
    return QIcon(pm);
}

MENUPRINCIPALE* MENUPRINCIPALE::istanza() { return corrente().data(); }

MENUPRINCIPALE::MENUPRINCIPALE(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MENUPRINCIPALE"));
    installaTastiera();
    corrente() = this;
    installaOspite(this);
    master_ = Operatore.FlgMaster == 1;

    // 1. Caption and background.
    setWindowTitle(kTitolo + QString::number(kRevisione) + QStringLiteral(" ** BETA **"));
    setWindowIcon(iconaProgramma());

    auto* centro = new QWidget(this);
    auto* layout = new QVBoxLayout(centro);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    area_ = new QMdiArea(centro);
    area_->setObjectName(QStringLiteral("MDI"));
    area_->setBackground(Qt::white);
    info_ = new InfoBar(centro);
    layout->addWidget(area_, 1);
    layout->addWidget(info_, 0);
    setCentralWidget(centro);
    connect(info_, &InfoBar::premuto, this, [this](int i) {
        switch (i) {
        case 0: nuovoDatabase(); break;
        case 1: mostraBanchi(); break;
        case 2: cambioOperatore(); break;
        case 3: trasmetti(); break;
        case 4: impostazioni(); break;
        case 5: avviaSimbal(); break;
        default: break;
        }
    });

    // The scale link lives as long as the main window.
    auto* link = new ScaleLink(this);
    ScaleLink::install(link);
    collegamento_ = link;

    creaMenu();
    // 2. The toolbar.
    creaToolbar();
    aggiornaVoci();

    // 3. The current scale must belong to the current counter.
    try {
        db::Cursor* bilance = Archivio.BILANCE.get();
        if (bilance && bilance->recordCount() > 0 && bilance->seek(StatoProgramma.ATTUALEBIL)
            && bilance->number(QStringLiteral("NBanco")) != StatoProgramma.BANCO)
            SELEZIONA_PRIMA_BILANCIA(StatoProgramma.BANCO, attendiEventi);
    } catch (const db::Error&) {
        // A database that cannot be read shows an empty bar below.
    }

    // 4. The info bar.
    SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);

    // The first focus is the empty area, where Enter runs nothing; so is the
    // focus once the last child window has gone (Qt would hand it on to the
    // info bar's first button, "nuovo database").
    area_->setFocusPolicy(Qt::ClickFocus);
    area_->setFocus();
    connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        if (!s)
            QTimer::singleShot(0, this, &MENUPRINCIPALE::fuocoSenzaFiglie);
    });
}

void MENUPRINCIPALE::fuocoSenzaFiglie()
{
    for (QMdiSubWindow* s : area_->subWindowList())
        if (s->isVisible())
            return;
    // Only a focus Qt handed to a button of the bar is taken back.
    QWidget* f = QApplication::focusWidget();
    if (!isActiveWindow()) {
        // Qt hands the focus on when this window is active again: the bar's
        // button it picked is taken back then.
        fuocoInSospeso_ = true;
        return;
    }
    // No focus at all (the child that held it has gone): Qt would pick the
    // bar's first button when asked for one.
    if (!f || (f->window() == this && (info_->isAncestorOf(f) || toolbar_->isAncestorOf(f))))
        area_->setFocus();
}

void MENUPRINCIPALE::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && fuocoInSospeso_) {
        fuocoInSospeso_ = false;
        QTimer::singleShot(0, this, &MENUPRINCIPALE::fuocoSenzaFiglie);
    }
}

MENUPRINCIPALE::~MENUPRINCIPALE() { rimuoviOspite(this); }

void MENUPRINCIPALE::creaMenu()
{
    QMenuBar* barra = menuBar();
    auto aggiungiMenu = [&](int i, const QString& testo) {
        QMenu* m = barra->addMenu(testo);
        m->setObjectName(QStringLiteral("MnMain%1").arg(i));
        return m;
    };
    auto voce = [](QMenu* m, const QString& nome, int i, const QString& testo) {
        QAction* a = m->addAction(testo);
        a->setObjectName(nome + QString::number(i));
        return a;
    };
    auto voceFinestra = [&](QMenu* m, const QString& nome, int i, const QString& testo, Finestra f) {
        QAction* a = voce(m, nome, i, testo);
        vociFinestre_.insert(static_cast<int>(f), a);
        connect(a, &QAction::triggered, this, [this, f] { mostraFinestra(f); });
        return a;
    };

    QMenu* banchi = aggiungiMenu(0, QStringLiteral("&BANCHI"));
    voceFinestra(banchi, QStringLiteral("MnBANCO"), 0, QStringLiteral("&LISTA BANCHI"), Finestra::BANCHI);
    voceFinestra(banchi, QStringLiteral("MnBANCO"), 1, QStringLiteral("&GESTIONE BILANCE"), Finestra::FBIL);

    QMenu* plu = aggiungiMenu(1, QStringLiteral("&PLU"));
    voceFinestra(plu, QStringLiteral("MnPLU"), 0, QStringLiteral("&ARTICOLI"), Finestra::Plu);
    voceFinestra(plu, QStringLiteral("MnPLU"), 1, QStringLiteral("&RICETTE"), Finestra::F_RICETTE);
    voceFinestra(plu, QStringLiteral("MnPLU"), 2, QStringLiteral("&TRACCIABILITA'"), Finestra::F_TRACCIABILITA);
    voceFinestra(plu, QStringLiteral("MnPLU"), 3, QStringLiteral("&NUTRIZIONALI"), Finestra::F_NUTRIZIONALI);
    voceFinestra(plu, QStringLiteral("MnPLU"), 4, QStringLiteral("&MERCEOLOGICI"), Finestra::F_MERCEOLIGICI);
    voceFinestra(plu, QStringLiteral("MnPLU"), 5, QStringLiteral("&CAMBIO PREZZO VELOCE"), Finestra::F_VELOCE);
    voceFinestra(plu, QStringLiteral("MnPLU"), 6, QStringLiteral("&IMPORTA PLU DA DANEA"), Finestra::F_IMPORTAPLU_DANEA);
    voceFinestra(plu, QStringLiteral("MnPLU"), 7, QStringLiteral("IMPORTA PLA DA ALTRO &QZ"), Finestra::F_IMPORTAPLU);
    voceFinestra(plu, QStringLiteral("MnPLU"), 8, QStringLiteral("&GESTIONE IMMAGINI DEI PLU"), Finestra::F_IMMAGINI);
    connect(voce(plu, QStringLiteral("MnPLU"), 9, QStringLiteral("&ESPORTA PLU SU FILE")), &QAction::triggered,
            this, [this] { menuPlu(9); });
    connect(voce(plu, QStringLiteral("MnPLU"), 10, QStringLiteral("&SEGNA TUTTI I PLU VARIATI")),
            &QAction::triggered, this, [this] { menuPlu(10); });

    QMenu* op = aggiungiMenu(2, QStringLiteral("&OPERATORI"));
    vociMaster_ << voceFinestra(op, QStringLiteral("MnOP"), 0, QStringLiteral("&ANAGRAFICA OP."), Finestra::F_OPERATORI);
    voce(op, QStringLiteral("MnOP"), 1, QStringLiteral("&OPERAZIONI EFFETTUATE")); // does nothing

    QMenu* tot = aggiungiMenu(3, QStringLiteral("&TOTALI"));
    QAction* a = voce(tot, QStringLiteral("MnTOT"), 0, QStringLiteral("&RICEVE TOTALI"));
    vociModali_.append({a, Modale::FRX});
    connect(a, &QAction::triggered, this, &MENUPRINCIPALE::riceveTotali);
    voceFinestra(tot, QStringLiteral("MnTOT"), 1, QStringLiteral("TOTALI &PARZIALI"), Finestra::F_PARZIALI);
    a = voce(tot, QStringLiteral("MnTOT"), 2, QStringLiteral("VISUALIZZA TOTALI &BANCO"));
    connect(a, &QAction::triggered, this, [this] { visualizzaTotali(VISTA_PLU); });
    a = voce(tot, QStringLiteral("MnTOT"), 3, QStringLiteral("VISUALIZZA TOTALI &OPERATORI"));
    connect(a, &QAction::triggered, this, [this] { visualizzaTotali(VISTA_OPERATORI); });

    menuDatabase_ = aggiungiMenu(4, QStringLiteral("&DATABASE"));
    const QStringList vociDb = {QStringLiteral("&NUOVO DATABASE"), QStringLiteral("&APRI DATABASE"),
                                QStringLiteral("&SALVA DATABASE"), QStringLiteral("A&GGIORNA VER. <  0.60"),
                                QStringLiteral("&VERIFICA DATABASE")};
    for (int i = 0; i < vociDb.size(); ++i) {
        a = voce(menuDatabase_, QStringLiteral("MnDB"), i, vociDb[i]);
        vociMaster_ << a;
        connect(a, &QAction::triggered, this, [this, i] { menuDatabase(i); });
    }

    QMenu* tx = aggiungiMenu(5, QStringLiteral("T&RASMISSIONI"));
    a = voce(tx, QStringLiteral("MnTX"), 0, QStringLiteral("&TRASMETTI ALLA BILANCIA"));
    vociModali_.append({a, Modale::FTX});
    connect(a, &QAction::triggered, this, &MENUPRINCIPALE::trasmetti);
    a = voce(tx, QStringLiteral("MnTX"), 1, QStringLiteral("&RICEVE DATI DALLA BILANCIA"));
    vociModali_.append({a, Modale::FRX});
    connect(a, &QAction::triggered, this, &MENUPRINCIPALE::ricevi);
    voceFinestra(tx, QStringLiteral("MnTX"), 2, QStringLiteral("&INVIA IMMAGINI"), Finestra::F_IMMAGINI);
    a = voce(tx, QStringLiteral("MnTX"), 3, QStringLiteral("INVIA &LOGO"));
    vociModali_.append({a, Modale::FrmTXLogo});
    connect(a, &QAction::triggered, this, &MENUPRINCIPALE::inviaLogo);
    voceFinestra(tx, QStringLiteral("MnTX"), 4, QStringLiteral("&PUBBLICITA'"), Finestra::F_PUBBLICITA);

    menuFinestre_ = aggiungiMenu(6, QStringLiteral("&FINESTRE"));
    connect(menuFinestre_, &QMenu::aboutToShow, this, &MENUPRINCIPALE::riempiFinestre);

    QAction* uscita = barra->addAction(QStringLiteral("&USCITA"));
    uscita->setObjectName(QStringLiteral("MnMain7"));
    connect(uscita, &QAction::triggered, this, &QWidget::close);

    // The title the keyboard is on (after Alt or F10) shows as plainly as
    // one opened with the mouse; Tab and Shift+Tab move along the bar.
    auto* stile = new StileBarraMenu(QApplication::style()->name());
    stile->setParent(barra);
    barra->setStyle(stile);
    barra->installEventFilter(this);
    // F10 opens the first menu, as in other desktop programs.
    auto* f10 = new QAction(this);
    f10->setObjectName(QStringLiteral("F10"));
    f10->setShortcut(QKeySequence(Qt::Key_F10));
    f10->setShortcutContext(Qt::WindowShortcut);
    addAction(f10);
    connect(f10, &QAction::triggered, this, [barra] {
        for (QAction* a : barra->actions())
            if (a->isVisible() && a->isEnabled() && a->menu()) {
                barra->setActiveAction(a);
                return;
            }
    });
}

void MENUPRINCIPALE::creaToolbar()
{
    toolbar_ = addToolBar(QStringLiteral("Toolbar1"));
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setFixedHeight(600 / 15);
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    struct Pulsante {
        const char* chiave;
        const char* suggerimento;
        const char* voce;   // objectName of the menu item it runs
        QStyle::StandardPixmap icona;
    };
    static const Pulsante pulsanti[] = {
        {"GESTBANCHI", "Gestione dei banchi", "MnBANCO0", QStyle::SP_DirHomeIcon},
        {"BILANCIA", "Configura le bilance", "MnBANCO1", QStyle::SP_ComputerIcon},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"ARTICOLI", "Gestione dei PLU bilancia", "MnPLU0", QStyle::SP_FileDialogListView},
        {"RICETTE", "Ricette dei PLU", "MnPLU1", QStyle::SP_FileDialogContentsView},
        {"LOTTI", "Lotti e tracciabilita'", "MnPLU2", QStyle::SP_FileDialogInfoView},
        {"NUTRIZIONALI", "Schede nutrizionali", "MnPLU3", QStyle::SP_FileDialogDetailedView},
        {"LOGHIPLU", "Gestione Immagini PLU", "MnPLU7", QStyle::SP_DialogOpenButton},
        {"PUBBLICITA", "Pubblicita", "MnTX4", QStyle::SP_MediaPlay},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"SEND", "Trasmetti alla bilancia", "MnTX0", QStyle::SP_ArrowUp},
        {"RECEIVE", "Riceve dati dalla bilancia", "MnTX1", QStyle::SP_ArrowDown},
        {"LOGOTX", "Invia un logo grafico", "MnTX2", QStyle::SP_DriveNetIcon},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"CLOSE", "Riceve totali dalle bilance", "MnTOT0", QStyle::SP_DialogApplyButton},
        {"TOTALI", "Visualizza totali banco", "MnTOT2", QStyle::SP_FileIcon},
        {"TOTALIOP", "Visualizza totali operatori", "MnTOT3", QStyle::SP_DirIcon},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"VELOCE", "Cambio prezzo veloce", "MnPLU5", QStyle::SP_MediaSeekForward},
        {"MONITORVEN", "Monitor vendite", "MnTOT1", QStyle::SP_DesktopIcon},
        {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {"USCITA", "Uscita dal programma", "MnMain7", QStyle::SP_DialogCloseButton},
    };
    for (const Pulsante& p : pulsanti) {
        if (!p.chiave) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* menu = findChild<QAction*>(QLatin1String(p.voce));
        QAction* a = toolbar_->addAction(style()->standardIcon(p.icona), QString());
        a->setObjectName(QLatin1String(p.chiave));
        a->setToolTip(QLatin1String(p.suggerimento));
        if (menu) {
            // The button runs exactly the menu item's handler and follows its state.
            connect(a, &QAction::triggered, menu, &QAction::trigger);
            connect(menu, &QAction::changed, a, [a, menu] { a->setEnabled(menu->isEnabled()); });
            a->setEnabled(menu->isEnabled());
        }
    }
}

void MENUPRINCIPALE::aggiornaVoci()
{
    for (auto it = vociFinestre_.cbegin(); it != vociFinestre_.cend(); ++it)
        it.value()->setEnabled(finestraRegistrata(static_cast<Finestra>(it.key())));
    for (const auto& v : vociModali_)
        v.first->setEnabled(modaleRegistrata(v.second));
    if (QAction* a = findChild<QAction*>(QStringLiteral("MnTOT2")))
        a->setEnabled(finestraRegistrata(Finestra::F_TOTALI));
    if (QAction* a = findChild<QAction*>(QStringLiteral("MnTOT3")))
        a->setEnabled(finestraRegistrata(Finestra::F_TOTALI));
    // The database menu and the operators editor belong to administrators.
    for (QAction* a : vociMaster_)
        if (!master_)
            a->setEnabled(false);
    menuDatabase_->menuAction()->setEnabled(master_);
    info_->BINFO(0)->setEnabled(master_);
    info_->BINFO(1)->setEnabled(finestraRegistrata(Finestra::BANCHI));
    info_->BINFO(3)->setEnabled(modaleRegistrata(Modale::FTX));
}

bool MENUPRINCIPALE::ricaricaInfo(const QString& TDB, int16_t IDBanco, const QString& Top)
{
    return info_->SET_INFO(TDB, IDBanco, Top);
}

QWidget* MENUPRINCIPALE::finestra(Finestra f) const
{
    const QPointer<QMdiSubWindow> s = figlie_.value(static_cast<int>(f));
    return s ? s->widget() : nullptr;
}

QWidget* MENUPRINCIPALE::mostraFinestra(Finestra f)
{
    if (QPointer<QMdiSubWindow> s = figlie_.value(static_cast<int>(f))) {
        if (s->isMinimized())
            s->showNormal();
        s->show();
        area_->setActiveSubWindow(s);
        s->raise();
        return s->widget();
    }
    QWidget* w = creaFinestra(f);
    if (!w)
        return nullptr;
    QMdiSubWindow* s = area_->addSubWindow(w);
    s->setAttribute(Qt::WA_DeleteOnClose);
    chiusuraDaTastiera(s);
    s->setWindowTitle(w->windowTitle());
    collocaFiglia(s, f);
    figlie_.insert(static_cast<int>(f), s);
    s->show();
    area_->setActiveSubWindow(s);
    return w;
}

void MENUPRINCIPALE::chiusuraDaTastiera(QMdiSubWindow* s)
{
    // Ctrl+F4 beside the platform's own key for the window menu's "Chiudi".
    if (QMenu* menu = s->systemMenu())
        for (QAction* a : menu->actions())
            if (a->shortcut().matches(QKeySequence::Close) == QKeySequence::ExactMatch) {
                QList<QKeySequence> tasti = a->shortcuts();
                const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
                if (!tasti.contains(ctrlF4))
                    tasti << ctrlF4;
                a->setShortcuts(tasti);
            }
    s->installEventFilter(this);
}

bool MENUPRINCIPALE::eventFilter(QObject* o, QEvent* e)
{
    if (o == menuBar() && e->type() == QEvent::KeyPress && menuBar()->activeAction()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            QKeyEvent freccia(QEvent::KeyPress, k->key() == Qt::Key_Tab ? Qt::Key_Right : Qt::Key_Left,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(menuBar(), &freccia);
            return true;
        }
    }
    // The last child window gone, also while a message box is up.
    if (e->type() == QEvent::Hide && qobject_cast<QMdiSubWindow*>(o))
        QTimer::singleShot(0, this, &MENUPRINCIPALE::fuocoSenzaFiglie);
    // An Esc that no control of a child window took closes the window as its
    // close box does: the window's own close rules still apply.
    if (e->type() == QEvent::KeyPress) {
        auto* s = qobject_cast<QMdiSubWindow*>(o);
        auto* k = static_cast<QKeyEvent*>(e);
        if (s && k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier && QWidget::keyboardGrabber() != s) {
            if (!k->isAutoRepeat())
                s->close();
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void MENUPRINCIPALE::riempiFinestre()
{
    menuFinestre_->clear();
    const QList<QMdiSubWindow*> elenco = area_->subWindowList();
    for (int i = 0; i < elenco.size(); ++i) {
        QMdiSubWindow* s = elenco[i];
        QAction* a = menuFinestre_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(s->windowTitle()));
        a->setCheckable(true);
        a->setChecked(s == area_->activeSubWindow());
        QPointer<QMdiSubWindow> p(s);
        connect(a, &QAction::triggered, this, [this, p] {
            if (p)
                area_->setActiveSubWindow(p);
        });
    }
}

void MENUPRINCIPALE::apriSuBilancia(Modale m, int16_t idBilancia, int16_t tipo)
{
    db::Cursor* bilance = Archivio.BILANCE.get();
    if (!modaleRegistrata(m) || !bilance)
        return;
    try {
        if (!bilance->seek(idBilancia))
            return;
        // A scale without an address or port is no target: nothing may go
        // to the address of a scale loaded before.
        if (bilance->isNull(QStringLiteral("IP")) || bilance->isNull(QStringLiteral("Porta")))
            return;
        // A job of a child window may hold the link.
        if (!LINK_LIBERO())
            return;
        Connessione.IP = bilance->text(QStringLiteral("IP"));
        Connessione.Porta = QString::number(bilance->number(QStringLiteral("Porta")));
    } catch (const db::Error&) {
        return;
    }
    // No earlier request's target scale or selection carries over.
    RichiestaT richiesta;
    richiesta.Tipo = tipo;
    apriModale(m, richiesta);
}

void MENUPRINCIPALE::trasmetti() { apriSuBilancia(Modale::FTX, StatoProgramma.ATTUALEBIL, TIPO_INTERATTIVO); }

void MENUPRINCIPALE::ricevi() { apriSuBilancia(Modale::FRX, StatoProgramma.ATTUALEBIL, TIPO_INTERATTIVO); }

// Scale 1 only has to exist: the reception window reads the current scale.
void MENUPRINCIPALE::riceveTotali() { apriSuBilancia(Modale::FRX, 1, TIPO_TOTALI); }

void MENUPRINCIPALE::inviaLogo() { apriSuBilancia(Modale::FrmTXLogo, 1, TIPO_INTERATTIVO); }

void MENUPRINCIPALE::impostazioni()
{
    KeypadRequest r;
    r.Valore = 0;
    r.FlgInseriscePassword = true;
    r.Testo = QStringLiteral("PASSWORD");
    domande().tastierino(r);
    if (r.SCELTA != 1 || !CODICE_SETTING_VALIDO(r.Valore))
        return;
    F_SETTING d;
    d.setWindowIcon(iconaProgramma());
    d.setWindowModality(Qt::ApplicationModal);
    d.exec();
}

void MENUPRINCIPALE::avviaSimbal()
{
#ifdef Q_OS_WIN
    const QString programma = inProgramFolder(QStringLiteral("simbal.exe"));
#else
    const QString programma = inProgramFolder(QStringLiteral("simbal"));
#endif
    const QFileInfo fi(programma);
    if (!fi.isFile() || !fi.isExecutable()) {
        MsgBox(QStringLiteral("Programma SIMBAL non trovato!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
        return;
    }
    if (!QProcess::startDetached(fi.absoluteFilePath(), {}, programFolder()))
        MsgBox(QStringLiteral("Impossibile avviare SIMBAL!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
}

void MENUPRINCIPALE::nuovoDatabase()
{
    // An editor that refuses to close keeps everything as it is.
    if (!master_ || !chiudiFiglie(QStringLiteral("DATABASE NON CAMBIATO")))
        return;
    if (MENU_NUOVO_DATABASE(this) == DopoMenuDb::Riavvia)
        riavvia();
}

void MENUPRINCIPALE::cambioOperatore() { riavvia(); }

void MENUPRINCIPALE::mostraBanchi()
{
    if (!mostraFinestra(Finestra::BANCHI))
        return;
    SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
}

void MENUPRINCIPALE::menuDatabase(int indice)
{
    if (!master_)
        return;
    // A change of database first closes every child window: one that refuses
    // leaves settings, database and info bar as they are.
    if ((indice == 0 || indice == 1) && !chiudiFiglie(QStringLiteral("DATABASE NON CAMBIATO")))
        return;
    switch (MENU_DB(indice, this)) {
    case DopoMenuDb::Riavvia:
        riavvia();
        break;
    case DopoMenuDb::AggiornaInfo:
        SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
        break;
    case DopoMenuDb::Niente:
        break;
    }
}

void MENUPRINCIPALE::menuPlu(int indice)
{
    if (indice == 9)
        ESPORTA_PLU(this);
    else if (indice == 10)
        SEGNA_TUTTI_PLU_VARIATI(this);
}

void MENUPRINCIPALE::visualizzaTotali(int16_t tipo)
{
    FiltroTotali.Tipo = tipo;
    mostraFinestra(Finestra::F_TOTALI);
}

bool MENUPRINCIPALE::riavvia()
{
    riavvio_ = true;
    if (!close()) {
        riavvio_ = false;
        return false;
    }
    F_ATTESA::avvia();
    return true;
}

bool MENUPRINCIPALE::editorLiberi()
{
    const Finestra editor[] = {Finestra::Plu, Finestra::FBIL, Finestra::F_RICETTE, Finestra::F_TRACCIABILITA,
                               Finestra::F_NUTRIZIONALI};
    // An editor in the middle of a job refuses without a word: the user is
    // told here which one.
    QList<QMdiSubWindow*> aperti;
    for (Finestra f : editor)
        if (QMdiSubWindow* s = figlie_.value(static_cast<int>(f)))
            aperti << s;
    if (!nessunLavoro(aperti, QStringLiteral("BANCO NON CAMBIATO")))
        return false;
    for (QPointer<QMdiSubWindow> s : aperti) {
        if (!s || s->isHidden() || !s->widget())
            continue;
        // The close request goes to the editor alone: accepted, it closes nothing.
        QCloseEvent domanda;
        QCoreApplication::sendEvent(s->widget(), &domanda);
        if (!domanda.isAccepted())
            return false;
    }
    return true;
}

bool MENUPRINCIPALE::nessunLavoro(const QList<QMdiSubWindow*>& finestre, const QString& perche)
{
    QStringList occupate;
    for (QMdiSubWindow* s : finestre) {
        if (!s->isHidden() && dice(s->widget(), "lavoroInCorso"))
            occupate << QLatin1Char('"') + s->windowTitle().trimmed() + QLatin1Char('"');
    }
    if (!occupate.isEmpty()) {
        const QString chi = occupate.size() == 1
                                ? QStringLiteral("la finestra %1 ha un lavoro in corso.").arg(occupate.first())
                                : QStringLiteral("le finestre %1 hanno un lavoro in corso.").arg(occupate.join(QStringLiteral(", ")));
        MsgBox(perche + QStringLiteral(": ") + chi + QStringLiteral("\nAttenderne la fine o interromperlo, poi riprovare."),
               vbOKOnly, QStringLiteral("AVVISO"), 3);
        return false;
    }
    return true;
}

bool MENUPRINCIPALE::chiudiFiglie(const QString& perche)
{
    // Every window is asked first: one whose job is still running keeps all
    // of them open, rather than leaving the user with half of them closed
    // and no word.
    if (!nessunLavoro(area_->subWindowList(), perche))
        return false;
    // The editors that may hold an unsaved record first, in this order, then
    // any other child window. One closed already (its deletion pending) is
    // not asked again.
    const Finestra ordine[] = {Finestra::BANCHI, Finestra::Plu, Finestra::FBIL, Finestra::F_RICETTE,
                               Finestra::F_TRACCIABILITA};
    for (Finestra f : ordine) {
        if (QPointer<QMdiSubWindow> s = figlie_.value(static_cast<int>(f))) {
            if (!s->isHidden() && !s->close() && !chiusaAlSecondoInvito(s))
                return false;
            attendiEventi();
        }
    }
    for (QMdiSubWindow* s : area_->subWindowList()) {
        QPointer<QMdiSubWindow> p(s);
        if (p && !p->isHidden() && !p->close() && !chiusaAlSecondoInvito(p))
            return false;
        attendiEventi();
    }
    return true;
}

void MENUPRINCIPALE::closeEvent(QCloseEvent* e)
{
    // A child window that refuses to close (a record not saved) keeps the
    // main window and the database open.
    if (!chiudiFiglie(riavvio_ ? QStringLiteral("QZ NON SI RIAVVIA") : QStringLiteral("QZ NON SI CHIUDE"))) {
        e->ignore();
        return;
    }
    CHIUDE_DB();
    attendi(500);
    e->accept();
    if (corrente() == this)
        corrente() = nullptr;
    rimuoviOspite(this);
    if (!riavvio_)
        FINE_PROGRAMMA();
}

} // namespace qz
