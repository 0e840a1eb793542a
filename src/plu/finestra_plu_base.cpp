/*
 * Builds the controls shared by the PLU windows and handles their resizing and closing. A window
 * calls creaBarraStato before testoStato, which reads the label made there. Its grid comes from
 * creaGriglia, is filled with row 0 as the heading, and is then finished by chiudiRiempimento.
 * While occupato_ is set, closeEvent turns the close down.
 */
#include "finestra_plu_base.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include "ask.h"
#include "cp1252.h"
#include "db.h"
#include "errore.h"
#include "log.h"
#include "state.h"

namespace qz {

namespace pluui {

// Stops at the shorter of the two spans: five definitions with three slots make BT0 to BT2. Slots
// past the definitions keep the pointer they had.
void creaBottoni(QWidget* w, std::span<const Bottone> def, int y, int h, std::span<QPushButton*> bt)
{
    QFont fb = carattere(QStringLiteral("Arial"), 11, true);
    for (size_t i = 0; i < def.size() && i < bt.size(); ++i) {
        auto* b = new QPushButton(QString::fromUtf8(def[i].testo), w);
        b->setObjectName(QStringLiteral("BT%1").arg(i));
        b->setGeometry(def[i].x, y, def[i].w, h);
        b->setFont(fb);
        sfondo(b, coloreVb(def[i].colore), QPalette::Button);
        bt[i] = b;
    }
}

QTableWidget* creaGriglia(QWidget* w, const QRect& r)
{
    auto* t = new QTableWidget(w);
    t->setObjectName(QStringLiteral("LISTA"));
    t->setGeometry(r);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setTabKeyNavigation(false);
    // The filter sees a key before the table does, so `w` can act on it or let it through.
    t->installEventFilter(w);
    return t;
}

void chiudiRiempimento(QTableWidget* t)
{
    for (int c = 0; c < t->columnCount(); ++c) {
        // item() gives null for a cell never set, so the fill must have put an item in every
        // column of row 0.
        QTableWidgetItem* it = t->item(0, c);
        it->setBackground(coloreVb(Colori.Colore11));
        it->setForeground(Qt::white);
    }
    if (t->rowCount() > 1)
        t->setCurrentCell(1, 1);
}

QString testoCella(const QTableWidget* t, int r, int c)
{
    const QTableWidgetItem* it = t->item(r, c);
    return it ? it->text() : QString();
}

QTableWidgetItem* cellaScrivibile(QTableWidget* t, int r, int c)
{
    QTableWidgetItem* it = t->item(r, c);
    if (!it) {
        it = new QTableWidgetItem;
        // The table owns the item from here on; callers must not delete it.
        t->setItem(r, c, it);
    }
    return it;
}

bool tastoDiMovimento(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab, not as Tab with a modifier.
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

bool carattereTesto(QChar c)
{
    const unsigned char codice = cp1252Code(c);
    // A '?' returned for another character means it has no code in the page. Of the rest, 'A' (65)
    // passes and 'è' (232) is refused.
    if (codice == '?' && c != u'?')
        return false;
    return codice >= 32 && codice <= 176;
}

bool vuota(db::Cursor* c) { return !c || c->recordCount() == 0; }

int contaRecord(db::Cursor* c)
{
    // The try covers vuota too, since its count can fail like the move.
    try {
        if (!vuota(c)) {
            c->moveLast();
            return c->recordCount();
        }
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    }
    return 0;
}

void avvisaErrore(const db::Error& e)
{
    REGISTRA_ERRORE(e.testo());
    MsgBox(QStringLiteral("ERRORE!\r\n") + e.testo(), vbOKOnly, QStringLiteral("ERR N.") + QString::number(e.numero()),
           3);
}

} // namespace pluui

FinestraPluBase::FinestraPluBase(QWidget* parent) : QWidget(parent) {}

FinestraPluBase::~FinestraPluBase() = default;

QString FinestraPluBase::testoStato() const { return pannello_->text(); }

void FinestraPluBase::creaBarraStato(const QRect& r)
{
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    pannello_ = new QLabel(statusBar_);
    statusBar_->addWidget(pannello_, 1);
    statusBar_->setGeometry(r);
}

void FinestraPluBase::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A resize can come before creaBarraStato has run.
    if (!statusBar_)
        return;
    const int h = statusBar_->sizeHint().height();
    // Replaces the rectangle given at creation: 600 high with a hint of 22 puts the bar at y 578.
    statusBar_->setGeometry(0, height() - h, width(), h);
}

void FinestraPluBase::closeEvent(QCloseEvent* e)
{
    if (occupato_) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace qz
