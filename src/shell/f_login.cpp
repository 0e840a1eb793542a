/*
 * Runs the start-up, shows the password window and opens the main window once the operator is
 * recognised. apri creates the window and carica prepares it; conferma then checks the password,
 * called by the button or, through eventFilter, by Enter. Two flags steer the closing: inVerifica_
 * blocks it while the operators are being read, and accesso_ tells closeEvent whether the window
 * goes because of a login or because the program is to end.
 */
#include "f_login.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "geometria_finestre.h"
#include "tastiera.h"
#include "ask.h"
#include "database.h"
#include "errore.h"
#include "menuprincipale.h"
#include "startup.h"
#include "state.h"
#include "vb.h"
#include "colori_qt.h"

namespace qz {

namespace {

// Places in twips, as the window was drawn; 15 twips to a pixel.
QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

} // namespace

F_LOGIN::F_LOGIN(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("F_LOGIN"));
    installaTastiera();

    Label1_ = new QLabel(QStringLiteral("Inserire password operatore:"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setGeometry(twips(300, 120, 8850, 375));
    Label1_->setFont(carattere(QStringLiteral("Tahoma"), 14.25, false));

    TXT_PASS_ = new QLineEdit(this);
    TXT_PASS_->setObjectName(QStringLiteral("TXT_PASS"));
    TXT_PASS_->setGeometry(twips(240, 540, 9000, 630));
    TXT_PASS_->setEchoMode(QLineEdit::Password);
    TXT_PASS_->setFont(carattere(QStringLiteral("Tahoma"), 21, true));
    TXT_PASS_->installEventFilter(this);

    Check1_ = new QCheckBox(QStringLiteral("RICORDA ULTIMA PASSWORD"), this);
    Check1_->setObjectName(QStringLiteral("Check1"));
    Check1_->setGeometry(twips(225, 1500, 9015, 465));
    Check1_->setFont(carattere(QStringLiteral("Arial"), 11.25, true));
    Check1_->setChecked(true);

    BT_CONFERMA_ = new QPushButton(QStringLiteral("CONFERMA"), this);
    BT_CONFERMA_->setObjectName(QStringLiteral("BT_CONFERMA"));
    BT_CONFERMA_->setGeometry(twips(405, 4650, 3315, 1095));
    BT_EXIT_ = new QPushButton(QStringLiteral("ANNULLA"), this);
    BT_EXIT_->setObjectName(QStringLiteral("BT_EXIT"));
    BT_EXIT_->setGeometry(twips(6000, 4650, 3315, 1095));
    for (QPushButton* b : {BT_CONFERMA_, BT_EXIT_}) {
        b->setFont(carattere(QStringLiteral("Arial"), 15.75, true));
        b->setAutoDefault(false);
        // The disabled rule is what shows while conferma has the buttons switched off.
        b->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: rgb(60, 60, 110);"
                                        " border: 2px outset rgb(120, 120, 170); }"
                                        "QPushButton:pressed { border-style: inset; }"
                                        "QPushButton:disabled { color: rgb(170, 170, 170); }"));
    }

    connect(BT_CONFERMA_, &QPushButton::clicked, this, &F_LOGIN::conferma);
    connect(BT_EXIT_, &QPushButton::clicked, this, &F_LOGIN::annulla);
}

F_LOGIN::~F_LOGIN() = default;

bool F_LOGIN::carica()
{
    // When the start-up fails, accesso_ is still false, so this close goes through closeEvent,
    // which closes the database and ends the program.
    if (!AVVIO_PROGRAMMA()) {
        close();
        return false;
    }
    setWindowTitle(QStringLiteral("EFFETTUA IL LOGIN"));
    collocaDialogo(this, Dialogo::F_LOGIN);

    // The colours are read here and not in the constructor, so they follow whatever the start-up
    // has set.
    sfondo(this, coloreVb(Colori.Colore11));
    coloraRuolo(Label1_, QPalette::WindowText, coloreVb(Colori.Colore02));
    // Lets the window's own colour show behind the text.
    Label1_->setAutoFillBackground(false);

    // A check box paints with the button roles.
    sfondoPieno(Check1_, coloreVb(Colori.Colore11));
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText})
        coloraRuolo(Check1_, r, Qt::white);

    TXT_PASS_->clear();
    Check1_->setChecked(true);
    return true;
}

F_LOGIN* F_LOGIN::apri()
{
    auto* w = new F_LOGIN;
    // Set before carica, so that the close inside it also deletes the window. Once carica has
    // returned false, w must not be used again.
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!w->carica())
        return nullptr;
    w->show();
    w->activateWindow();
    w->TXT_PASS_->setFocus();
    return w;
}

void F_LOGIN::conferma()
{
    if (inVerifica_)
        return;
    // The check gets the password in upper case, so abc counts as ABC.
    TXT_PASS_->setText(UCase(TXT_PASS_->text()));

    // The controls stay off while the operators are read, so nothing can
    // start a second check or leave the window meanwhile.
    inVerifica_ = true;
    for (QWidget* w : {static_cast<QWidget*>(TXT_PASS_), static_cast<QWidget*>(Check1_),
                       static_cast<QWidget*>(BT_CONFERMA_), static_cast<QWidget*>(BT_EXIT_)})
        w->setEnabled(false);
    QString guasto;
    // The callback lets the window redraw during the reading but holds back keys and clicks.
    // guasto tells an archive that could not be read from a password that matches no operator.
    const bool trovato = VERIFICA_OPERATORE(TXT_PASS_->text(), Check1_->isChecked(), [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }, &guasto);
    // Switched on again before the setFocus further down, since a disabled box cannot take the
    // focus.
    for (QWidget* w : {static_cast<QWidget*>(TXT_PASS_), static_cast<QWidget*>(Check1_),
                       static_cast<QWidget*>(BT_CONFERMA_), static_cast<QWidget*>(BT_EXIT_)})
        w->setEnabled(true);
    // Must be false before close is called, or closeEvent would refuse it.
    inVerifica_ = false;

    if (trovato) {
        // Must come before close: otherwise closeEvent would take this for a cancelled login,
        // close the database and end the program just when the main window is due.
        accesso_ = true;
        TXT_PASS_->clear();
        // WA_DeleteOnClose puts the deletion off until control is back in the event loop, so the
        // rest of this function still runs on a live object.
        close();
        auto* m = new MENUPRINCIPALE;
        m->setAttribute(Qt::WA_DeleteOnClose);
        // The whole screen also where no window manager maximises.
        if (QScreen* s = QGuiApplication::primaryScreen())
            m->setGeometry(s->availableGeometry());
        m->showMaximized();
        // The keys go to the main window at once, also where no window
        // manager hands it the focus.
        m->activateWindow();
        return;
    }
    if (!guasto.isEmpty())
        MOSTRA_ERRORE(QStringLiteral("IMPOSSIBILE LEGGERE GLI OPERATORI DELL'ARCHIVIO %1!")
                          .arg(QDir::toNativeSeparators(StatoProgramma.ATTUALEDB)),
                      guasto);
    else
        MsgBox(QStringLiteral("OPERATORE NON RICONOSCIUTO!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
    TXT_PASS_->clear();
    TXT_PASS_->setFocus();
}

void F_LOGIN::annulla()
{
    if (inVerifica_)
        return;
    close();
}

void F_LOGIN::closeEvent(QCloseEvent* e)
{
    // Refuses every way of closing, the title bar's button included, while conferma is waiting for
    // VERIFICA_OPERATORE and will still touch the controls.
    if (inVerifica_) {
        e->ignore();
        return;
    }
    e->accept();
    // Without a login there is no main window to carry on, so closing this one ends the program.
    // The database is closed first.
    if (!accesso_) {
        CHIUDE_DB();
        FINE_PROGRAMMA();
    }
}

bool F_LOGIN::eventFilter(QObject* o, QEvent* e)
{
    if (o == TXT_PASS_ && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            conferma();
            // The key ends here; the box does not handle it a second time.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace qz
