/*
 * Draws a percentage bar by taking over the painting of two widgets it does not own. InitProgBar()
 * resets the state and hooks the boxes, the window then sets Value and calls Aggiorna(), which
 * works out text, position and fill width and asks for a repaint. The drawing itself happens in
 * eventFilter(), from those stored results.
 */
#include "cprogbar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <cmath>

#include "colori_qt.h"
#include "vb.h"

namespace {

const QColor BIANCO(255, 255, 255);
const QColor BLU(0, 0, 240);

QFont fontBarra()
{
    QFont f = qz::carattere(QStringLiteral("MS Sans Serif"), 8.25, true);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace

CProgBar::CProgBar(QObject* parent) : QObject(parent) {}

// The guarded pointers turn null when a box is destroyed first, so only surviving boxes are
// unhooked.
CProgBar::~CProgBar()
{
    if (pb_)
        pb_->removeEventFilter(this);
    if (slide_)
        slide_->removeEventFilter(this);
}

double CProgBar::toDouble(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QString) {
        // Numeric text as the user's locale writes it.
        return qz::NumeroLocale(v.toString());
    }
    return v.toDouble();
}

void CProgBar::setMax(const QVariant& v) { max_ = toDouble(v); }
void CProgBar::setValue(const QVariant& v) { value_ = toDouble(v); }

// Moves the event filter only when a box changes, so repeated calls with the same boxes do
// nothing.
void CProgBar::attach(QWidget* picPB, QWidget* picSlide)
{
    if (pb_ != picPB) {
        if (pb_)
            pb_->removeEventFilter(this);
        pb_ = picPB;
        if (pb_)
            pb_->installEventFilter(this);
    }
    if (slide_ != picSlide) {
        if (slide_)
            slide_->removeEventFilter(this);
        slide_ = picSlide;
        if (slide_)
            slide_->installEventFilter(this);
    }
}

void CProgBar::InitProgBar(QWidget* picPB, QWidget* picSlide, const QVariant& vNewValue)
{
    if (!picPB || !picSlide)
        return;
    attach(picPB, picSlide);
    picPB->setFont(fontBarra());
    picSlide->setFont(fontBarra());
    // Zero width makes the bar start empty. The fill box is placed only when it is a child of the
    // background box, since the coordinates are relative to that parent.
    if (picSlide->parentWidget() == picPB)
        picSlide->setGeometry(0, 0, 0, picPB->height());
    picSlide->show();
    testo_.clear();
    pos_ = {};
    fill_ = 0;
    value_ = 0;
    max_ = toDouble(vNewValue);
    picPB->show();
    picPB->repaint();
}

void CProgBar::Aggiorna(QWidget* picPB, QWidget* picSlide)
{
    if (!picPB || !picSlide || max_ == 0)
        return;
    // Value 50 of Max 200 in a box 300 pixels wide gives ratio 0.25, the text "25%" and a fill of
    // 75 pixels.
    const double ratio = value_ / max_;
    if (!std::isfinite(ratio))
        return;
    int16_t p = 0;
    try {
        p = qz::CInt(ratio * 100);
    } catch (...) {
        return; // beyond 16 bits: the bar stays as it was
    }
    attach(picPB, picSlide);
    const int w = picPB->contentsRect().width();
    const int h = picPB->contentsRect().height();
    // A negative ratio gives an empty fill, and the upper limit keeps the conversion to int within
    // range.
    const double width = std::clamp(ratio * w, 0.0, 1.0e6);
    fill_ = int(width);
    testo_ = QString::number(p) + QLatin1Char('%');
    const QFontMetrics fm(picPB->font());
    pos_ = QPoint((w - fm.horizontalAdvance(testo_)) / 2, (h - fm.height()) / 2);
    picSlide->setGeometry(0, 0, fill_, picPB->height());
    picPB->repaint();
    picSlide->repaint();
}

void CProgBar::ClosePB(QWidget* picPB)
{
    if (picPB)
        picPB->hide();
}

// Both boxes draw the same text at the same point. As the fill box lies at the background's
// corner, the two copies coincide and the letters change colour exactly at the edge of the fill.
bool CProgBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || (watched != pb_ && watched != slide_))
        return QObject::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    const bool fill = watched == slide_;
    QPainter p(w);
    p.fillRect(w->rect(), fill ? BLU : BIANCO);
    if (!testo_.isEmpty()) {
        // The background box's font serves both, because pos_ was measured with it.
        p.setFont(pb_ ? pb_->font() : w->font());
        p.setPen(fill ? BIANCO : w->palette().color(QPalette::WindowText));
        const QFontMetrics fm(p.font());
        p.drawText(pos_.x(), pos_.y() + fm.ascent(), testo_);
    }
    // Stops the event here; otherwise the widget would paint over the bar.
    return true;
}
