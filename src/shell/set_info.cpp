/*
 * Builds the info bar and lays it out again for each counter that is loaded. The constructor makes
 * six buttons and three labels once, and SET_INFO then fills the labels, places everything from
 * left to right and stores the plain texts with their positions. Those texts are not widgets:
 * paintEvent draws them from the stored list, so the bar shows none until SET_INFO has succeeded.
 * A button click leaves the bar as a signal carrying the button's index.
 */
#include "set_info.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include "colori_qt.h"
#include "database.h"
#include "db.h"
#include "info_bilancia.h"
#include "ini.h"
#include "state.h"

namespace qz {

namespace {

const QColor kSfondoBarra(238, 221, 153);
// At 15 twips a pixel the division drops the rest: 530 gives 35 pixels, 450 gives 30.
constexpr int kAltezzaBarra = 530 / 15;   // 530 twips
constexpr int kLatoPulsante = 450 / 15;   // 450 twips
constexpr int kYPulsanti = 2;
constexpr int kYTesti = 10;

void coloraEtichetta(QLabel* l, const QColor& fondo, const QColor& testo)
{
    sfondo(l, fondo);
    coloraRuolo(l, QPalette::WindowText, testo);
}

} // namespace

InfoBar::InfoBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("INFO"));
    setFixedHeight(kAltezzaBarra);
    setFont(carattere(QStringLiteral("Tahoma"), 9, true));
    sfondo(this, kSfondoBarra);

    // The position here is the number that premuto emits, so reordering the icons alone would put
    // them on the wrong actions.
    static const QStyle::StandardPixmap icone[6] = {
        QStyle::SP_FileIcon,              // new database
        QStyle::SP_DirHomeIcon,           // counters
        QStyle::SP_BrowserReload,         // change of operator
        QStyle::SP_ArrowUp,               // transmit
        QStyle::SP_FileDialogDetailedView,// settings
        QStyle::SP_ComputerIcon           // virtual scale
    };
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("BINFO%1").arg(i));
        b->setFixedSize(kLatoPulsante, kLatoPulsante);
        b->setIcon(style()->standardIcon(icone[i]));
        b->setIconSize(QSize(kLatoPulsante - 8, kLatoPulsante - 8));
        b->setAutoRaise(false);
        // All six start stacked at the left edge; SET_INFO spreads them once the text widths are
        // known.
        b->move(2, kYPulsanti);
        connect(b, &QToolButton::clicked, this, [this, i] { emit premuto(i); });
        binfo_[i] = b;
    }
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("InfoBilSel%1").arg(i));
        l->setFont(carattere(QStringLiteral("Tahoma"), 11.25, true));
        l->setMargin(0);
        l->setContentsMargins(0, 0, 0, 0);
        etichette_[i] = l;
    }
    coloraEtichetta(etichette_[0], Qt::black, QColor(128, 255, 128));
    coloraEtichetta(etichette_[1], QColor(192, 0, 0), kSfondoBarra);
    coloraEtichetta(etichette_[2], Qt::black, QColor(128, 255, 128));
}

InfoBar::~InfoBar() = default;

// False has two meanings: after a failed read the bar keeps its former content, while a scale that
// was not found still redraws it with a notice.
bool InfoBar::SET_INFO(const QString& TDB, int16_t IDBanco, const QString& Top)
{
    const InfoBilancia info = CARICA_INFO(IDBanco);
    if (!info.letta)
        return false;

    if (info.trovata) {
        etichette_[0]->setText(info.numero);
        if (!info.modello.isEmpty())
            etichette_[1]->setText(info.modello);
        etichette_[2]->setText(info.indirizzo);
    } else {
        etichette_[0]->clear();
        etichette_[1]->setText(QStringLiteral(" Nessuna bilancia non trovata! "));
        etichette_[2]->clear();
    }
    // The widths must be settled before the layout below adds them up.
    for (QLabel* l : etichette_)
        l->adjustSize();

    // The bar is laid out left to right in pixels; each text pushes what follows.
    const QFontMetrics fm(font());
    testi_.clear();
    setFixedHeight(kAltezzaBarra);
    binfo_[0]->move(2, kYPulsanti);
    // With a TDB 100 pixels wide, its text starts at 34, button 1 lands at 34 + 100 + 40 = 174 and
    // the next text at 206, just past the 30-pixel button.
    int x = 34;
    testi_.append({QPoint(x, kYTesti), TDB});
    x += fm.horizontalAdvance(TDB) + 40;
    binfo_[1]->move(x, kYPulsanti);
    x += 32;
    testi_.append({QPoint(x, kYTesti), info.descrizioneBanco});
    x += fm.horizontalAdvance(info.descrizioneBanco) + 40;
    binfo_[2]->move(x, kYPulsanti);
    x += 32;
    testi_.append({QPoint(x, kYTesti), Top});
    x += fm.horizontalAdvance(Top) + 40;
    binfo_[3]->move(x, kYPulsanti);
    x += 35;
    for (QLabel* l : etichette_) {
        l->move(x, kYTesti);
        x += l->width() + 10;
    }
    // Takes back the last label's gap of 10, leaving 100 pixels before the settings button.
    x += 100 - 10;
    binfo_[4]->move(x, kYPulsanti);
    binfo_[5]->move(x + 35, kYPulsanti);
    for (QLabel* l : etichette_)
        l->show();
    update();
    return info.trovata;
}

void InfoBar::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    QPainter p(this);
    p.setFont(font());
    p.setPen(Qt::black);
    const QFontMetrics fm(font());
    // drawText wants the baseline, so adding the ascent makes the stored y the top of the text, as
    // it is for the labels.
    for (const auto& t : testi_)
        p.drawText(QPoint(t.first.x(), t.first.y() + fm.ascent()), t.second);
}


} // namespace qz
