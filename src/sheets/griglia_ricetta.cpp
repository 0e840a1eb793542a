/*
 * Edits recipe text held in numbered cells and draws it as a grid. Keys go to free functions that
 * change the cells and the cursor but draw nothing; the widget then calls ridisegna, which
 * computes a rectangle for each visible cell, brings the cursor back onto the text and schedules
 * the paint. Between an edit and that redraw the cursor may stand outside the text. Painting and
 * mouse hits both use the stored rectangles, so a change to the cells must be followed by
 * ridisegna.
 */
#include "griglia_ricetta.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "colori_qt.h"
#include "cp1252.h"

namespace qz::ricette {

int limiteRiga(int tipoFnt)
{
    switch (tipoFnt) {
    case 0: return 54;
    case 1: return 37;
    case 2: return 28;
    default: return 0;
    }
}

int dimensioneFont(int tipoFnt)
{
    switch (tipoFnt) {
    case 0: return 9;
    case 1: return 13;
    case 2: return 16;
    default: return 0;
    }
}

namespace {

// A full buffer gives 1001, so the result less one is the last text cell in that case too.
int primoVuoto(const RicettaT& r)
{
    for (int i = 1; i <= kCelle; ++i)
        if (r.Celle[i].Carattere == kVuoto)
            return i;
    return kCelle + 1;
}

// The bound is tested first: a step past cell 1000 gives 1001, which is outside the array.
bool fuoriTesto(const RicettaT& r, int c) { return c > kCelle || r.Celle[c].Carattere == kVuoto; }

// Puts a new cell at the cursor: on the empty cell after the text it takes
// that cell and leaves a blank after it; inside the text it is inserted.
void inserisci(RicettaT& r, QChar ch, bool invertito, bool sottolineato)
{
    // Both callers refuse a cursor outside 1 to 998, so cell p + 1 exists.
    const int p = r.Cursore;
    Cella nuova;
    nuova.Invertito = invertito;
    nuova.Sottolineato = sottolineato;
    nuova.Carattere = ch;
    if (r.Celle[p].Carattere == kVuoto) {
        r.Celle[p] = nuova;
        // The blank copies the new cell's flags and gives the cursor a text cell to stand on; from
        // an empty cell normalizzaCursore would send it to cell 1.
        Cella blank = nuova;
        blank.Carattere = QLatin1Char(' ');
        r.Celle[p + 1] = blank;
    } else {
        // The shift runs from the top down so that each cell is copied before it is overwritten;
        // what cell 1000 held is dropped.
        for (int i = kCelle; i > p; --i)
            r.Celle[i] = r.Celle[i - 1];
        r.Celle[p] = nuova;
    }
    ++r.Cursore;
}

} // namespace

void normalizzaCursore(RicettaT& r, int direzione)
{
    int c = r.Cursore;
    // Left from cell 1 arrives as 0 and wraps to the last text cell; an empty text gives 0 again,
    // which the final check raises to 1.
    if (c < 1)
        c = primoVuoto(r) - 1;
    // Right from the last text cell wraps to the first.
    if (c > kCelle || (c >= 1 && r.Celle[c].Carattere == kVuoto))
        c = 1;
    if (c >= 1 && c <= kCelle && r.Celle[c].Carattere == kAcapo) {
        // A line break has no rectangle, so a cursor on it would not be seen. With A, break, B in
        // cells 1 to 3, cell 2 becomes 1 going back and 3 going forward.
        if (direzione == 0) {
            --c;
        } else {
            ++c;
            if (fuoriTesto(r, c))
                c = 1;
        }
    }
    if (c < 1)
        c = 1;
    r.Cursore = static_cast<int16_t>(c);
}

void cancellaCella(RicettaT& r, int p)
{
    for (int i = std::max(p, 1); i <= kCelle - 1; ++i) {
        // The empty cell is copied as well, because it ends the shortened text: removing cell 2 of
        // ABC moves C to cell 2 and leaves cell 3 empty.
        const bool fine = r.Celle[i + 1].Carattere == kVuoto;
        r.Celle[i] = r.Celle[i + 1];
        if (fine)
            break;
    }
}

int contaAcapo(RicettaT& r)
{
    int n = 0;
    for (int i = 1; i <= kCelle; ++i)
        if (r.Celle[i].Carattere == kAcapo)
            ++n;
    r.NumAcapo = static_cast<int16_t>(n);
    return n;
}

bool digita(RicettaT& r, QChar carattere, bool invertito, bool sottolineato)
{
    const int codice = cp1252Code(carattere);
    if (codice == '?' && carattere != QLatin1Char('?'))
        return false; // no single-byte code
    if (codice < 32 || codice > 176)
        return false;
    if (r.Cursore >= 999 || r.Cursore < 1)
        return false;
    // The count covers the cursor's line up to and including the cursor and restarts after each
    // break. With font 0, typing on the trailing blank is accepted at a count of 54 and refused at
    // 55.
    const int limite = limiteRiga(r.TipoFNT);
    int conta = 0;
    for (int i = 1; i <= r.Cursore; ++i) {
        if (r.Celle[i].Carattere == kVuoto)
            break;
        conta = r.Celle[i].Carattere == kAcapo ? 0 : conta + 1;
        if (conta > limite)
            return false;
    }
    inserisci(r, carattere, invertito, sottolineato);
    return true;
}

bool acapo(RicettaT& r, bool invertito, bool sottolineato)
{
    // Counting also refreshes NumAcapo, even when the break is then refused.
    if (contaAcapo(r) >= 23 || r.Cursore >= 999 || r.Cursore < 1)
        return false;
    inserisci(r, kAcapo, invertito, sottolineato);
    return true;
}

int tasto(RicettaT& r, int key)
{
    int cur = r.Cursore;
    switch (key) {
    case Qt::Key_Up:
        if (cur <= 1)
            return -1;
        // Up goes to the end of the line above, not to the same column: with a break in cell 3,
        // cell 5 leads to cell 2.
        for (int j = cur - 1; j >= 1; --j) {
            if (r.Celle[j].Carattere == kAcapo) {
                r.Cursore = static_cast<int16_t>(j == 1 ? 1 : j - 1);
                return 0;
            }
        }
        return -1;
    case Qt::Key_Down:
        // Down goes to the start of the next line, or to the last text cell when no break follows.
        // A break that ends the text is itself chosen, and the redraw with direction 0 then steps
        // back from it.
        for (int j = std::max(cur, 1); j <= 999; ++j) {
            if (r.Celle[j].Carattere == kAcapo) {
                r.Cursore = static_cast<int16_t>(r.Celle[j + 1].Carattere == kVuoto ? j : j + 1);
                return 0;
            }
            if (r.Celle[j].Carattere == kVuoto) {
                r.Cursore = static_cast<int16_t>(j - 1);
                return 0;
            }
        }
        return -1;
    case Qt::Key_Left:
        // This may give 0, and Right may pass the end; normalizzaCursore does the wrapping during
        // the redraw.
        r.Cursore = static_cast<int16_t>(cur - 1);
        return 0;
    case Qt::Key_Right:
        r.Cursore = static_cast<int16_t>(cur + 1);
        return 1;
    case Qt::Key_Backspace:
        if (cur <= 1)
            return -1;
        cancellaCella(r, cur - 1);
        r.Cursore = static_cast<int16_t>(cur - 1);
        return 0;
    case Qt::Key_Delete:
        if (cur >= 999)
            return -1;
        cancellaCella(r, cur);
        return 0;
    default:
        return -1;
    }
}

// The widget keeps a reference to the record, which must outlive it.
GrigliaRicetta::GrigliaRicetta(RicettaT& r, QWidget* parent) : QWidget(parent), r_(r)
{
    setObjectName(QStringLiteral("SCO"));
    setFocusPolicy(Qt::StrongFocus);
    sfondo(this, palette().color(QPalette::Base));
    setGeometry(1, 1, 600, 540);
    rett_.resize(kCelle + 1);
}

QFont GrigliaRicetta::fontCelle() const
{
    QFont f(QStringLiteral("Monofonto"));
    f.setStyleHint(QFont::Monospace);
    const int s = dimensioneFont(r_.TipoFNT);
    // An unknown font code still needs a positive size for the metrics, although ridisegna then
    // stores no rectangles.
    f.setPointSize(s > 0 ? s : 12);
    return f;
}

void GrigliaRicetta::ridisegna(int direzione)
{
    // Line breaks and cells past the text keep this null rectangle, which the other methods read
    // as not shown.
    rett_.fill(QRect());
    const QFontMetrics fm(fontCelle());
    const int h = fm.height();
    const bool disegna = dimensioneFont(r_.TipoFNT) > 0;
    int left = 8, top = 0;
    bool inizioRiga = true;
    int precedente = 0; // width of the cell before, to whole pixels
    for (int i = 1; i <= kCelle; ++i) {
        const QChar ch = r_.Celle[i].Carattere;
        if (ch == kVuoto)
            break;
        if (ch == kAcapo) {
            top += h + 2;
            inizioRiga = true;
            continue;
        }
        const int w = fm.horizontalAdvance(ch);
        if (i == 1) {
            left = 8;
            top = 4;
        } else if (inizioRiga) {
            left = 8;
        } else {
            left += precedente;
            // The left edge is tested, not the right one. With cells 10 wide and 20 high, cell 57
            // starts at 568; cell 58 would start at 578, so it goes to left 8, top 26.
            if (left > 576) {
                left = 8;
                top += h + 2;
            }
        }
        inizioRiga = false;
        precedente = w;
        if (disegna)
            rett_[i] = QRect(left, top, w, h);
    }
    // The cursor is settled before the signal, so receivers see a valid position.
    normalizzaCursore(r_, direzione);
    update();
    emit ridisegnata();
}

QRect GrigliaRicetta::rettangolo(int i) const
{
    return i >= 1 && i <= kCelle ? rett_[i] : QRect();
}

int GrigliaRicetta::celleMostrate() const
{
    int n = 0;
    for (int i = 1; i <= kCelle; ++i)
        if (!rett_[i].isNull())
            ++n;
    return n;
}

void GrigliaRicetta::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 1; i <= kCelle; ++i) {
        const QRect& q = rett_[i];
        if (q.isNull())
            continue;
        const Cella& c = r_.Celle[i];
        QFont f = fontCelle();
        f.setBold(c.Grassetto);
        f.setUnderline(c.Sottolineato);
        QColor fondo = Qt::white, testo = Qt::black;
        if (c.Invertito) {
            fondo = Qt::black;
            testo = Qt::white;
        }
        // The cursor colours replace those of an inverted cell, and show only while the grid has
        // the focus.
        if (attiva_ && i == r_.Cursore) {
            fondo = Qt::black;
            testo = QColor(255, 255, 0);
        }
        p.fillRect(q, fondo);
        p.setFont(f);
        p.setPen(testo);
        p.drawText(q, Qt::AlignLeft | Qt::AlignTop, QString(c.Carattere));
    }
}

void GrigliaRicetta::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        emit esc();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (acapo(r_, invertito, sottolineato))
            ridisegna(0);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        const int d = tasto(r_, e->key());
        if (d >= 0)
            ridisegna(d);
        return;
    }
    default:
        break;
    }
    const QString t = e->text();
    // Control characters that Ctrl combinations produce also arrive as one character; digita
    // refuses them as below 32.
    if (t.size() == 1 && digita(r_, t.at(0), invertito, sottolineato))
        ridisegna(0);
}

void GrigliaRicetta::mousePressEvent(QMouseEvent* e)
{
    for (int i = 1; i <= kCelle; ++i) {
        if (!rett_[i].isNull() && rett_[i].contains(e->position().toPoint())) {
            setFocus(Qt::MouseFocusReason);
            // A cell with a rectangle is never a line break or empty, so the redraw leaves the
            // cursor here.
            r_.Cursore = static_cast<int16_t>(i);
            ridisegna(0);
            return;
        }
    }
}

// Only a real change of focus counts: the focus given back to the grid that
// already had it (a click inside the window, the MDI area activating it)
// leaves the cursor and the drawing alone.
void GrigliaRicetta::focusInEvent(QFocusEvent*)
{
    if (attiva_)
        return;
    attiva_ = true;
    ridisegna(0);
}

void GrigliaRicetta::focusOutEvent(QFocusEvent*)
{
    if (!attiva_ || hasFocus())
        return;
    attiva_ = false;
    ridisegna(0);
}

} // namespace qz::ricette
