/*
 * Shows stored pictures as a grid of numbered thumbnails that the user can pick, replace, tick and
 * delete. A picture travels between database and screen through a BMP file in the WORKIMG folder:
 * loading extracts it there and draws it, storing writes the file and then saves it. Mouse, key
 * and focus events reach the grid through callbacks set on each cell's picture. The grid remembers
 * the counter it last loaded from, and replacing or deleting stops when another one has become
 * current. The mode has to be set before the grid is built, because cell count, picture codes and
 * file names all follow from it.
 */
#include "uclistaimmaggini.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <functional>

#include "conversione_vestra.h"
#include "database.h"
#include "db.h"
#include "errore.h"
#include "figura_file.h"
#include "log.h"
#include "paths.h"
#include "seleziona_file.h"
#include "state.h"
#include "util.h"
#include "colori_qt.h"

namespace qz {

// A cell's picture: reports clicks, double clicks, its keys and its focus
// to the grid.
class CellaImmagine : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> suClic, suDoppioClic, suFuoco;
    std::function<bool(QKeyEvent*)> suTasto;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // A key the grid does not take goes on to QLabel, so it can still reach the parent
        // widgets.
        if (!(suTasto && suTasto(e)))
            QLabel::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QLabel::focusInEvent(e);
        if (suFuoco)
            suFuoco();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && suClic)
            suClic();
        QLabel::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && suDoppioClic)
            suDoppioClic();
        // Qt's default double click handler calls mousePressEvent, so suClic runs once more after
        // suDoppioClic has returned.
        QLabel::mouseDoubleClickEvent(e);
    }
};

namespace {

// Cells made by the constructor; DISEGNA keeps these and rebuilds only the ones above them.
constexpr int CelleDisegnate = 8;
constexpr int CellePlu = 100;
constexpr int CellePubblicita = 10;

QString cartellaLavoro() { return inProgramFolder(QStringLiteral("WORKIMG")); }

void registraErrore(const db::Error& e)
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
}

} // namespace

UcListaImmaggini::UcListaImmaggini(QWidget* parent) : QWidget(parent)
{
    // p1_ is the viewport and p2_ the taller canvas inside it. A child is clipped to its parent,
    // so moving p2_ up by the bar's value scrolls the grid.
    p1_ = new QWidget(this);
    p1_->setGeometry(0, 0, 330, 341);
    p2_ = new QWidget(p1_);
    p2_->setGeometry(0, 0, 331, 5000);
    p2_->setAutoFillBackground(true);
    coloraRuolo(p2_, QPalette::Window, Qt::white);

    sbar_ = new QScrollBar(Qt::Vertical, this);
    sbar_->setGeometry(331, 0, 17, 341);
    // The last of 25 rows starts at 2 + 54 * 24 = 1298 and ends at 1351, so a viewport 341 high
    // needs an offset of 1010; 1100 still suffices for one only 251 high.
    sbar_->setRange(0, 1100);
    sbar_->setSingleStep(100);
    sbar_->setPageStep(200);
    connect(sbar_, &QScrollBar::valueChanged, this, [this](int v) { p2_->move(0, -v); });

    // The designed size; a window may give the control another.
    resize(350, 346);
    for (int k = 1; k <= CelleDisegnate; ++k)
        creaCella(k);
    banco_ = StatoProgramma.BANCO;
}

UcListaImmaggini::~UcListaImmaggini() = default;

void UcListaImmaggini::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The viewport shrinks with the control but never grows past its designed 341 pixels.
    const int alto = std::min(341, height());
    p1_->resize(p1_->width(), alto);
    sbar_->resize(sbar_->width(), alto);
    // The advertising canvas follows the viewport, while the PLU canvas keeps its full height for
    // scrolling.
    if (pubblicita_)
        p2_->resize(p1_->size());
}

int16_t UcListaImmaggini::codiceCella(int k, bool pubblicita)
{
    // The modes use separate codes, 1 to 100 and 101 to 110, so their files can share one folder:
    // cell 7 is ANI007.BMP or ANI107.BMP.
    return static_cast<int16_t>(pubblicita ? 100 + k : k);
}

QString UcListaImmaggini::nomeFileCella(int k, bool pubblicita)
{
    return QStringLiteral("ANI%1.BMP").arg(codiceCella(k, pubblicita), 3, 10, QLatin1Char('0'));
}

QString UcListaImmaggini::fileCella(int k) const
{
    return cartellaLavoro() + u'/' + nomeFileCella(k, pubblicita_);
}

const UcListaImmaggini::Cella* UcListaImmaggini::cella(int k) const
{
    // Cells count from 1 but the vector from 0; the accessors below rely on this check to answer
    // null or false for a number out of range.
    if (k < 1 || k > celle_.size())
        return nullptr;
    return &celle_[k - 1];
}

QLabel* UcListaImmaggini::IMG(int k) const { auto* c = cella(k); return c ? c->img : nullptr; }
QLabel* UcListaImmaggini::LBL(int k) const { auto* c = cella(k); return c ? c->lbl : nullptr; }
QCheckBox* UcListaImmaggini::CK(int k) const { auto* c = cella(k); return c ? c->ck : nullptr; }
bool UcListaImmaggini::haMiniatura(int k) const { auto* c = cella(k); return c && c->miniatura; }

void UcListaImmaggini::creaCella(int k)
{
    // Four cells per row: cell 6 has i = 5, so column 1 and row 1, at x = 83 and y = 56.
    const int i = k - 1;
    const int x = 2 + 81 * (i % 4);
    const int y = 2 + 54 * (i / 4);
    Cella c;
    c.img = new CellaImmagine(p2_);
    c.img->setGeometry(x, y, LarghezzaMiniatura, AltezzaMiniatura);
    c.img->setAutoFillBackground(true);
    coloraRuolo(c.img, QPalette::Window, Qt::white);
    c.img->show();
    // The callbacks capture the cell number, not a reference to the cell, because celle_ may move
    // its elements when it grows.
    static_cast<CellaImmagine*>(c.img)->suClic = [this, k] { clicCella(k); };
    static_cast<CellaImmagine*>(c.img)->suDoppioClic = [this, k] { doppioClicCella(k); };
    static_cast<CellaImmagine*>(c.img)->suTasto = [this, k](QKeyEvent* e) { return tastoCella(k, e); };
    static_cast<CellaImmagine*>(c.img)->suFuoco = [this, k] { fuocoCella(k); };
    // One cell stands in the Tab walk for all; the arrows move among them.
    c.img->setFocusPolicy(k == corrente_ ? Qt::TabFocus : Qt::NoFocus);
    c.img->setProperty("qzCorniceFuoco", true);

    c.lbl = new QLabel(p2_);
    c.lbl->setGeometry(x, y, k <= CelleDisegnate ? 23 : 18, 15);
    // Number and check box are siblings of the picture, not its children, so they must be raised
    // to be drawn over it.
    c.lbl->raise();
    c.lbl->show();

    c.ck = new QCheckBox(p2_);
    c.ck->setGeometry(x + 67, y + 39, 15, 15);
    c.ck->raise();
    c.ck->hide();
    celle_.append(c);
}

// Can run again on a built grid. The first eight cells keep their thumbnails until CARICA replaces
// them.
void UcListaImmaggini::DISEGNA(bool FlgGestione)
{
    // The cells an earlier build added go; the eight designed ones stay.
    while (celle_.size() > CelleDisegnate) {
        Cella c = celle_.takeLast();
        // The widgets are destroyed at once, so DISEGNA must not be called from inside a cell's
        // own event, for instance from a slot of PressImmagine.
        delete c.img;
        delete c.lbl;
        delete c.ck;
    }
    const int quante = pubblicita_ ? CellePubblicita : CellePlu;
    for (int k = CelleDisegnate + 1; k <= quante; ++k)
        creaCella(k);

    // Only remembered here; CARICA reads it when it decides whether to show a check box.
    gestione_ = FlgGestione;
    const QFont numeri = carattere(QStringLiteral("Arial Black"), 8);
    for (int k = 1; k <= celle_.size(); ++k) {
        Cella& c = celle_[k - 1];
        c.ck->hide();
        c.img->setToolTip(QStringLiteral("N. %1").arg(k));
        c.lbl->setFont(numeri);
        sfondo(c.lbl, QColor(239, 239, 0));
        coloraRuolo(c.lbl, QPalette::WindowText, Qt::black);
        c.lbl->setContentsMargins(2, 0, 0, 0);
        c.lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        c.lbl->setText(QString::number(k));
        c.img->show();
        c.lbl->show();
    }
    sbar_->setRange(0, 1100);
    sbar_->setSingleStep(100);
    sbar_->setPageStep(200);
    sbar_->setValue(0);
    // setValue sends no signal when the bar already stands at 0, so the canvas is also moved
    // directly.
    p2_->move(0, 0);
    sbar_->setVisible(!pubblicita_);
    // The ten frames all fit the viewport: nothing scrolls.
    p2_->resize(pubblicita_ ? p1_->size() : QSize(331, 5000));
    if (!pubblicita_) {
        // Cell 100 stays in the vector, so the count remains 100, but it is hidden and CARICA
        // never loads it.
        Cella& c = celle_[CellePlu - 1];
        c.lbl->hide();
        c.ck->hide();
        c.img->hide();
    }
    // Cells made now would follow the window's last control in the Tab
    // walk: the grid's stops go back in cell order, where the grid stands.
    // Qt orders only controls that take the focus, so every cell does while
    // the chain is made; then all but the current one leave the walk.
    corrente_ = 1;
    QWidget* prima = nullptr;
    for (int k = 1; k <= celle_.size(); ++k) {
        Cella& c = celle_[k - 1];
        c.img->setFocusPolicy(Qt::TabFocus);
        // The chain runs picture 1, box 1, picture 2, box 2 and so on, so each shown check box
        // follows its own picture.
        for (QWidget* w : {static_cast<QWidget*>(c.img), static_cast<QWidget*>(c.ck)}) {
            if (prima)
                QWidget::setTabOrder(prima, w);
            prima = w;
        }
    }
    for (int k = 1; k <= celle_.size(); ++k)
        celle_[k - 1].img->setFocusPolicy(k == corrente_ ? Qt::TabFocus : Qt::NoFocus);
}

// Makes the cell that gained the focus the grid's only picture in the Tab walk, so Tab comes back
// to it later, and scrolls just far enough to show it whole.
void UcListaImmaggini::fuocoCella(int k)
{
    if (!cella(k))
        return;
    if (k != corrente_ && cella(corrente_))
        celle_[corrente_ - 1].img->setFocusPolicy(Qt::NoFocus);
    corrente_ = k;
    celle_[k - 1].img->setFocusPolicy(Qt::TabFocus);
    // The cell scrolls into view.
    const int alto = celle_[k - 1].img->y();
    const int vista = p1_->height();
    // Cell 41 lies at y = 542: with the bar at 0 and a viewport of 341, its bottom 595 is out of
    // view and v becomes 595 + 2 - 341 = 256.
    int v = sbar_->value();
    if (alto < v)
        v = alto - 2;
    else if (alto + AltezzaMiniatura > v + vista)
        v = alto + AltezzaMiniatura + 2 - vista;
    if (v != sbar_->value() && sbar_->isVisible())
        sbar_->setValue(std::clamp(v, sbar_->minimum(), sbar_->maximum()));
}

bool UcListaImmaggini::tastoCella(int k, QKeyEvent* e)
{
    // Keypad arrows and Enter carry KeypadModifier, so it is ignored; with any other modifier the
    // key is left to others.
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    int verso = 0;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // What a double click does, its first click included.
        if (!e->isAutoRepeat()) {
            // A held key repeats, and without the test above it would go on asking for a file.
            clicCella(k);
            doppioClicCella(k);
        }
        return true;
    case Qt::Key_Left: verso = -1; break;
    case Qt::Key_Right: verso = 1; break;
    case Qt::Key_Up: verso = -4; break;
    case Qt::Key_Down: verso = 4; break;
    default: return false;
    }
    // Left and Right cross row ends, 5 to 4 and back. Up from 3 gives -1, which is no cell, and
    // Right from 99 meets the hidden cell 100: the focus stays, yet the key counts as taken.
    const int n = k + verso;
    // It takes Tab before the focus, so the focus frame knows it as a control.
    if (const Cella* c = cella(n); c && !c->img->isHidden()) {
        c->img->setFocusPolicy(Qt::TabFocus);
        c->img->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

// The caller must have checked k, as there is no range test here. The check box is left as it is.
void UcListaImmaggini::pulisciCella(int k)
{
    Cella& c = celle_[k - 1];
    c.img->clear();
    c.miniatura = false;
    c.img->update();
}

bool UcListaImmaggini::Esiste(int Index)
{
    // This index counts from 0, unlike the other methods: 0 asks for code 1, or 101 in advertising
    // mode. A database error is logged and answers false, like a picture that is not stored.
    const int k = Index + 1;
    try {
        CREA_CARTELLA(cartellaLavoro());
        return ESTRAI_IMMAGINE_DB(codiceCella(k, pubblicita_), fileCella(k), false);
    } catch (const db::Error& e) {
        registraErrore(e);
        return false;
    }
}

bool UcListaImmaggini::Esporta(int Indice, QString* motivo)
{
    try {
        CREA_CARTELLA(cartellaLavoro());
        const QString file = fileCella(Indice);
        // Removed first, so that an earlier picture does not pass for the stored one when there is
        // nothing to extract.
        CANCELLA_FILE(file);
        return ESTRAI_IMMAGINE_DB(codiceCella(Indice, pubblicita_), file, false);
    } catch (const db::Error& e) {
        registraErrore(e);
        // The reason is filled only on a database error; false with the text untouched means that
        // no picture is stored.
        if (motivo)
            *motivo = e.testo();
        return false;
    }
}

void UcListaImmaggini::CARICA(int Indice)
{
    if (!cella(Indice))
        return;
    Cella& c = celle_[Indice - 1];
    if (!pubblicita_ && Indice == CellePlu) {
        pulisciCella(Indice);
        c.ck->hide();
        return;
    }
    // Loading even one cell ties the whole grid to the current counter, so after a change of
    // counter every cell has to be loaded again, as stessoBanco does.
    banco_ = StatoProgramma.BANCO;
    bool memorizzata = false;
    const QString file = fileCella(Indice);
    try {
        CREA_CARTELLA(cartellaLavoro());
        CANCELLA_FILE(file);
        memorizzata = ESTRAI_IMMAGINE_DB(codiceCella(Indice, pubblicita_), file, false);
    } catch (const db::Error& e) {
        // On a database error the cell keeps the thumbnail and check box it had.
        registraErrore(e);
        return;
    }
    if (!memorizzata) {
        pulisciCella(Indice);
        return;
    }
    const QImage figura = caricaFigura(file);
    if (figura.isNull()) {
        pulisciCella(Indice);
        c.ck->hide();
        return;
    }
    QImage miniatura(LarghezzaMiniatura, AltezzaMiniatura, QImage::Format_RGB32);
    miniatura.fill(Qt::white);
    {
        // The inner block ends the painter before the image is turned into a pixmap.
        QPainter p(&miniatura);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, LarghezzaMiniatura, AltezzaMiniatura), figura);
    }
    c.img->setPixmap(QPixmap::fromImage(miniatura));
    c.miniatura = true;
    if (gestione_)
        c.ck->show();
    c.img->update();
}

bool UcListaImmaggini::Cancella(int Indice)
{
    // True also covers a cell that does not exist and a database error, which is logged and leaves
    // the thumbnail in place.
    if (!cella(Indice))
        return true;
    if (!stessoBanco())
        return false;
    try {
        CREA_CARTELLA(cartellaLavoro());
        CANCELLA_FILE(fileCella(Indice));
        CANCELLA_IMMAGINE_DB(codiceCella(Indice, pubblicita_), false);
    } catch (const db::Error& e) {
        registraErrore(e);
        return true;
    }
    pulisciCella(Indice);
    return true;
}

bool UcListaImmaggini::Selezionato(int Index) const
{
    const Cella* c = cella(Index);
    // isHidden looks at the box's own state; isVisible would also be false while the window is not
    // on screen.
    return c && !c->ck->isHidden() && c->ck->isChecked();
}

void UcListaImmaggini::setSelezionato(int Index, bool v)
{
    const Cella* c = cella(Index);
    if (c && !c->ck->isHidden())
        c->ck->setChecked(v);
}

void UcListaImmaggini::SelectAll()
{
    // In advertising mode the loop ends at cell 11, the first that does not exist.
    for (int k = 1; k <= CellePlu; ++k) {
        const Cella* c = cella(k);
        if (!c)
            break;
        // Cleared first, so that a hidden box never keeps an old tick.
        c->ck->setChecked(false);
        if (!c->ck->isHidden())
            c->ck->setChecked(true);
    }
}

void UcListaImmaggini::DeselectAll()
{
    for (int k = 1; k <= CellePlu; ++k) {
        const Cella* c = cella(k);
        if (!c)
            break;
        c->ck->setChecked(false);
    }
}

void UcListaImmaggini::clicCella(int k)
{
    if (!cella(k))
        return;
    bool memorizzata = false;
    try {
        CREA_CARTELLA(cartellaLavoro());
        memorizzata = ESTRAI_IMMAGINE_DB(codiceCella(k, pubblicita_), fileCella(k), false);
    } catch (const db::Error& e) {
        registraErrore(e);
        return;
    }
    // The extraction above has just written the cell's file, so a slot can read it from
    // fileCella(k).
    if (memorizzata)
        emit PressImmagine(k);
}

void UcListaImmaggini::doppioClicCella(int k)
{
    if (!cella(k))
        return;
    // Asked before the file dialog: if the counter has changed, the grid is reloaded and the user
    // has to start again from what it now shows.
    if (!stessoBanco())
        return;
    const QString scelto = SELEZIONA_FILE(window(), false, QStringLiteral("SELEZIONA IMMAGINE"), FILTRO_FIGURE());
    if (scelto.isEmpty() || !QFileInfo(scelto).isFile())
        return;
    QString motivo;
    const QImage figura = caricaFigura(scelto, &motivo);
    if (figura.isNull()) {
        // Nothing is stored from a picture that cannot be read whole.
        MOSTRA_ERRORE(QStringLiteral("Immagine non caricata: ") + QFileInfo(scelto).fileName(),
                      motivo.isEmpty() ? QStringLiteral("formato non riconosciuto") : motivo);
        return;
    }
    const QSize misura = pubblicita_ ? QSize(LarghezzaPubblicita, AltezzaPubblicita)
                                     : QSize(LarghezzaPlu, AltezzaPlu);
    // Proportions are not kept: a 1000 x 1000 picture becomes 640 x 426. The white fill is needed
    // because a new QImage holds undefined pixels, which would show through transparent parts.
    QImage tela(misura, QImage::Format_RGB32);
    tela.fill(Qt::white);
    {
        QPainter p(&tela);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), misura), figura);
    }
    const QString file = fileCella(k);
    CREA_CARTELLA(cartellaLavoro());
    // The database call below takes a file path, so the stretched picture must be on disk first.
    if (!SCRIVI_BMP(tela, file, &motivo)) {
        MOSTRA_ERRORE(QStringLiteral("Immagine non caricata: impossibile scrivere ") + file, motivo);
        return;
    }
    try {
        SALVA_IMMAGINE_DB(codiceCella(k, pubblicita_), file, false);
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("IMMAGINE NON SALVATA"), e.testo());
        return;
    }
    // Read back from the database, so the thumbnail shows what was really stored.
    CARICA(k);
}

bool UcListaImmaggini::stessoBanco()
{
    if (STESSO_BANCO(banco_))
        return true;
    for (int k = 1; k <= numeroCelle(); ++k) {
        QCheckBox* ck = celle_[k - 1].ck;
        // Cleared before CARICA, which may show the box again: ticks made for the old counter must
        // not select pictures of the new one.
        ck->setChecked(false);
        ck->hide();
        CARICA(k);
    }
    // Still false after the reload, so the caller drops an action meant for the old pictures; the
    // next call compares with the new counter.
    return false;
}

} // namespace qz
