// The scale editor's keys: the entry rules of its boxes and the moves of
// Up, Down and Enter, read from one table.
#include "fbil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "clsdigit2txt.h"
#include "fuoco.h"

namespace qz {

namespace {

// Where Up and Down send the focus from a text box; Enter moves as Down.
struct Mossa {
    int box;
    int su;
    int giu;
};

// Targets besides a box number.
constexpr int Nessuno = -1;   // the key is taken, the focus stays
constexpr int Opzione = -2;   // the first option of page 3, a check box
constexpr int Pagina = -3;    // the first box of the page shown
constexpr int Conferma = -4;  // the number is confirmed (the focus goes where that puts it)

constexpr Mossa kMosse[] = {
    // The fixed block; Down from the counter enters the page shown.
    {0, Nessuno, Conferma}, {1, 0, 2}, {2, 1, 51}, {51, 2, Pagina},
    // Page 1: the header lines, then the two line counts.
    {11, 2, 12}, {12, 11, 13}, {13, 12, 14}, {14, 13, 15}, {15, 14, 16},
    {16, 15, 17}, {17, 16, 18}, {18, 17, 19}, {19, 18, 20}, {20, 19, 25},
    {25, 20, 26}, {26, 25, 2},
    // Page 3: the barcode template, below the options.
    {27, Opzione, 2},
    // Page 4: the traceability labels, then the nutrition labels.
    {31, 2, 32}, {32, 31, 33}, {33, 32, 34}, {34, 33, 35}, {35, 34, 36},
    {36, 35, 37}, {37, 36, 38}, {38, 37, 39}, {39, 38, 40}, {40, 39, 41},
    {41, 40, 42}, {42, 41, 43}, {43, 42, 44}, {44, 43, 45}, {45, 44, 46},
    {46, 45, 47}, {47, 46, 48}, {48, 47, 49}, {49, 48, 50}, {50, 49, 2},
};

const Mossa* mossa(int box)
{
    const auto m = std::find_if(std::begin(kMosse), std::end(kMosse), [box](const Mossa& x) { return x.box == box; });
    return m == std::end(kMosse) ? nullptr : m;
}

// The boxes that take digits through a cash-register entry.
int indiceCifre(int n)
{
    switch (n) {
    case 0: return 0;
    case 1: return 1;
    case 25: return 2;
    case 26: return 3;
    default: return -1;
    }
}

bool tastoInvio(int k) { return k == Qt::Key_Return || k == Qt::Key_Enter; }
bool tastoCancella(int k) { return k == Qt::Key_Backspace || k == Qt::Key_Delete; }
bool cifra(const QString& s) { return s.size() == 1 && s.at(0).isDigit() && s.at(0).unicode() < 128; }

} // namespace

ClsDigit2Txt* FBIL::cifre(int n) const
{
    const int k = indiceCifre(n);
    return k < 0 ? nullptr : cifre_[k].get();
}

int FBIL::primoDellaPagina(int16_t pagina)
{
    switch (pagina) {
    case 1: return 11;
    case 3: return 27;
    case 4: return 31;
    default: return Nessuno;
    }
}

bool FBIL::eventFilter(QObject* o, QEvent* e)
{
    const QEvent::Type t = e->type();
    if (t == QEvent::FocusIn || t == QEvent::FocusOut) {
        fuoco_->evento(o, e);
        return false;
    }
    if (t != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (auto* l = qobject_cast<QLineEdit*>(o)) {
        const int n = int(std::find(txt_.begin(), txt_.end(), l) - txt_.begin());
        return tastoTesto(n, k);
    }
    if (qobject_cast<QCheckBox*>(o)) {
        AGGIORNA_ANTEPRIMA();
        return false;
    }
    if (auto* b = qobject_cast<QComboBox*>(o)) {
        // Enter leaves the model list for the port; Up and Down still choose.
        if (b == box_[0]) {
            if (tastoInvio(k->key())) {
                muovi(1);
                return true;
            }
            return false;
        }
        for (int n = 31; n <= 35; ++n)
            if (b == box_[n])
                AGGIORNA_ANTEPRIMA();
        return false;
    }
    return false;
}

void FBIL::muovi(int bersaglio)
{
    switch (bersaglio) {
    case Nessuno:
        break;
    case Opzione:
        if (chk_[31])
            chk_[31]->setFocus();
        break;
    case Pagina:
        muovi(primoDellaPagina(paginaCorrente_));
        break;
    case Conferma:
        confermaCodice();
        break;
    default:
        if (QLineEdit* t = TXT(bersaglio))
            t->setFocus();
        break;
    }
}

bool FBIL::tastoTesto(int n, QKeyEvent* k)
{
    const int tasto = k->key();
    // Esc too is the window's (it closes it), not a digit box's.
    if (tasto == Qt::Key_Tab || tasto == Qt::Key_Backtab || tasto == Qt::Key_Escape)
        return false;
    if (n < 0 || n >= int(txt_.size()))
        return false;

    // A full box refuses every key that types a character; Backspace and
    // Enter (codes below 32) pass.
    if (limite_[n] > 0 && txt_[n]->text().size() >= limite_[n]) {
        const QString s = k->text();
        if (!s.isEmpty() && s.at(0).unicode() >= 32)
            return true;
    }

    // The digit boxes: every key is theirs, and none while a command yields.
    ClsDigit2Txt* c = cifre(n);
    if (c && occupata_)
        return true;
    if (c && tastoCancella(tasto)) {
        c->Clear();
        txt_[n]->setText(c->GetTesto());
        return true;
    }

    const bool su = tasto == Qt::Key_Up;
    const bool giu = tasto == Qt::Key_Down || tastoInvio(tasto);
    if (su || giu) {
        if (const Mossa* m = mossa(n)) {
            muovi(su ? m->su : m->giu);
            return true;
        }
    }

    if (c) {
        if (cifra(k->text())) {
            c->Add(k->text());
            txt_[n]->setText(c->GetTesto());
        }
        return true;
    }
    if (n == 51) {
        // Digits only; Backspace too is refused.
        if (tasto == Qt::Key_Backspace)
            return true;
        const QString s = k->text();
        return !s.isEmpty() && s.at(0).unicode() >= 32 && !cifra(s);
    }
    return false;
}

} // namespace qz
