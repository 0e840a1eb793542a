/*
 * Shows a modal message with one or more rows of buttons and returns the position of the one
 * pressed. The two public entries supply the captions and meet in mostra, which makes a window,
 * has prepara fill and size it, runs it and reads the answer. For the layout, prepara measures in
 * pixels, converts to twips, lets disponi break the buttons into rows and converts the rectangles
 * back. The answer sits in a variable outside the window: prepara clears it and a click sets it.
 */
#include "frmmsgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "colori_qt.h"

namespace qz {

namespace {

// Shared by all windows of this class, so the answer outlives the window that took it.
int32_t pulsantePremuto = 0;
bool nonChiedere = false;

constexpr int TwipsPerPixel = 15;
int px(int twips) { return static_cast<int>(std::lrint(twips / double(TwipsPerPixel))); }
int tw(int pixels) { return pixels * TwipsPerPixel; }

const QString kCarattere = QStringLiteral("MS Sans Serif");

} // namespace

int32_t frmMsgBox::g_lBtnClicked() { return pulsantePremuto; }
void frmMsgBox::setG_lBtnClicked(int32_t v) { pulsantePremuto = v; }
bool frmMsgBox::g_bDontAsk() { return nonChiedere; }
void frmMsgBox::setG_bDontAsk(bool v) { nonChiedere = v; }

// A caption's place is the number the caller gets back, so the same word differs by set: Cancel is
// 2 in set 1 and 3 in set 3.
QStringList frmMsgBox::didascalie(int Buttons)
{
    QString set;
    switch (Buttons) {
    case 1: set = QStringLiteral("Ok|Cancel"); break;
    case 2: set = QStringLiteral("Abort|Retry|Ignore"); break;
    case 3: set = QStringLiteral("Yes|No|Cancel"); break;
    case 4: set = QStringLiteral("Yes|No"); break;
    case 5: set = QStringLiteral("Retry|Cancel"); break;
    default: set = QStringLiteral("Ok"); break;
    }
    return set.split(QLatin1Char('|'));
}

// Takes a quarter of the screen if that is wider than W, else half, else three quarters. With W
// 7905, 2560 pixels (38400 twips) give 9600; 1920 give 14400, since a quarter is only 7200; 1024
// give 11520. A wider screen can thus mean a shorter row.
int frmMsgBox::limiteRiga(int S, int W)
{
    if (S / 4.0 > W)
        return S / 4;
    if (S / 2.0 > W)
        return S / 2;
    return S * 3 / 4;
}

frmMsgBox::Disposizione frmMsgBox::disponi(const QList<int>& larghezze, int top, int S, int W,
                                           int minima)
{
    Disposizione d;
    const int L = limiteRiga(S, W);

    // Rows in caption order; a button that would pass L opens the next row,
    // the first button of a row stays there whatever its width.
    QList<QList<int>> righe; // indexes per row
    QList<int> topRiga;
    int left = MargineRiga;
    for (int i = 0; i < larghezze.size(); ++i) {
        if (i == 0) {
            righe.append(QList<int>{0});
            topRiga.append(top);
            left = MargineRiga + larghezze[0] + Spazio;
            continue;
        }
        // left counts the gap after each button too, and so does the test. With L 11520 and
        // buttons of 3000, left goes 3465, 6585, 9705; a fourth would reach 12825 and opens a row
        // 645 lower.
        if (left + larghezze[i] + Spazio > L) {
            topRiga.append(topRiga.last() + AltezzaPulsante + Spazio);
            righe.append(QList<int>{i});
            left = MargineRiga + larghezze[i] + Spazio;
        } else {
            righe.last().append(i);
            left += larghezze[i] + Spazio;
        }
    }

    QList<int> larghezzaRiga;
    int massima = 0;
    for (const auto& riga : righe) {
        int w = 0;
        for (int i : riga)
            w += larghezze[i];
        w += Spazio * int(riga.size() - 1);
        larghezzaRiga.append(w);
        massima = std::max(massima, w);
    }
    // Those four buttons make rows of 9240 and 3000 twips. The wider one plus both margins is
    // 9930, above the design's 7905, so the first row starts at 345 - 30 = 315 and the second at
    // 3435.
    d.larghezza = std::max({W, minima, MargineRiga + massima + MargineRiga});

    d.pulsanti.resize(larghezze.size());
    int fondo = 0;
    for (int r = 0; r < righe.size(); ++r) {
        // Centred; the 30 is half the border, so the row sits in the middle
        // of the client area.
        int x = static_cast<int>(std::lrint((d.larghezza - larghezzaRiga[r]) / 2.0 - 30));
        for (int i : righe[r]) {
            d.pulsanti[i] = QRect(x, topRiga[r], larghezze[i], AltezzaPulsante);
            x += larghezze[i] + Spazio;
        }
        // Ends as the bottom of the last row. One row at top 900 ends at 1425, and 240 more is
        // just the design's 1665; a second row ends at 2070 and makes the height 2310.
        fondo = topRiga[r] + AltezzaPulsante;
    }
    // The window grows to keep every row inside it.
    d.altezza = std::max(AltezzaProgetto - Bordo, fondo + 240);
    return d;
}

frmMsgBox::frmMsgBox()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFont(carattere(kCarattere, 8, false));
    lblMsg_ = new QLabel(this);
    lblMsg_->setObjectName(QStringLiteral("lblMsg"));
    lblMsg_->setFont(carattere(kCarattere, 9.75, true));
    lblMsg_->setTextFormat(Qt::PlainText);
    lblMsg_->setGeometry(px(720), px(240), px(6840), px(375));
    resize(px(LarghezzaProgetto - Bordo), px(AltezzaProgetto - Bordo));
}

void frmMsgBox::prepara(const QString& Promt, const QString& Title, int MsgIcon, int DefaultBtn,
                        const QStringList& captions, int larghezzaSchermo)
{
    // Loading starts every showing afresh.
    pulsantePremuto = 0;
    nonChiedere = false;
    // The old buttons are deleted at once, so prepara must not run from inside a click on one of
    // them.
    qDeleteAll(btnAction_);
    btnAction_.clear();

    setWindowTitle(Title.isEmpty() ? QGuiApplication::applicationDisplayName() : Title);

    icona_ = 0;
    suono_ = 0;
    iconaDisegno_ = QIcon();
    // SP_CustomBase stands for no icon. An unlisted MsgIcon keeps it, so icona_ stays 0; a
    // question gets its icon but no beep, as suono_ stays 0.
    QStyle::StandardPixmap sp = QStyle::SP_CustomBase;
    switch (MsgIcon) {
    case 1: sp = QStyle::SP_MessageBoxWarning; suono_ = 0x31; break;
    case 2: sp = QStyle::SP_MessageBoxInformation; suono_ = 0x41; break;
    case 3: sp = QStyle::SP_MessageBoxCritical; suono_ = 0x11; break;
    case 4: sp = QStyle::SP_MessageBoxQuestion; break;
    default: break;
    }
    if (sp != QStyle::SP_CustomBase) {
        icona_ = MsgIcon;
        iconaDisegno_ = style()->standardIcon(sp, nullptr, this);
    }
    if (suono_ != 0)
        QApplication::beep();

    lblMsg_->setText(Promt);
    lblMsg_->adjustSize();
    const int leftLbl = MsgIcon != 0 ? 780 : 180;
    lblMsg_->move(px(leftLbl), px(240));
    const int altezzaLbl = tw(lblMsg_->height());

    // 240 twips above and below the message: a 16 pixel label gives 720. With an icon the buttons
    // start no higher than 900, 60 pixels, clear of the picture, which paintEvent ends at 42.
    int top = 2 * 240 + altezzaLbl;
    if (MsgIcon != 0)
        top = std::max(top, 900);

    const QFontMetrics fm(font());
    QList<int> larghezze;
    // Measured in the dialog's own 8 point font, while the buttons use 9.75 bold; the width of ten
    // W's is the spare room.
    for (const QString& c : captions)
        larghezze.append(tw(fm.horizontalAdvance(c + QStringLiteral("WWWWWWWWWW"))));

    const int S = larghezzaSchermo > 0
        ? larghezzaSchermo
        : tw(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width()
                                              : 1024);
    // The message is never cut off by the window's right edge.
    const int perMessaggio = leftLbl + tw(lblMsg_->width()) + 180 + Bordo;
    const Disposizione d = disponi(larghezze, top, S, LarghezzaProgetto, perMessaggio);

    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], this);
        b->setObjectName(QStringLiteral("btnAction%1").arg(i));
        b->setFont(carattere(kCarattere, 9.75, true));
        b->setAutoDefault(true);
        const QRect& r = d.pulsanti[i];
        b->setGeometry(px(r.x()), px(r.y()), px(r.width()), px(r.height()));
        b->show();
        const int numero = i + 1;
        connect(b, &QPushButton::clicked, this, [this, numero] {
            nonChiedere = false;
            pulsantePremuto = numero;
            done(numero);
        });
        btnAction_.append(b);
    }
    // The layout's width is that of the outer window and loses the border here; its height is
    // already the client's.
    setFixedSize(px(d.larghezza - Bordo), px(d.altezza));

    // 0 becomes 1, and 9 with three buttons becomes 3. The inner max keeps the upper bound at 1
    // for an empty list, as clamp needs its bounds in order.
    predefinito_ = std::clamp(DefaultBtn, 1, int(std::max<qsizetype>(captions.size(), 1)));
    if (!btnAction_.isEmpty()) {
        QPushButton* def = btnAction_[predefinito_ - 1];
        def->setDefault(true);
        // Tab starts at the default button and then follows caption order: with the second of
        // three as default, 2, 1, 3.
        QWidget* prima = def;
        for (QPushButton* b : btnAction_) {
            if (b == def)
                continue;
            setTabOrder(prima, b);
            prima = b;
        }
        def->setFocus();
    }

    // Centred on the window that asks, or on the screen.
    QWidget* owner = QApplication::activeWindow();
    const QRect area = owner && owner != this
        ? owner->frameGeometry()
        : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                            : QRect(0, 0, 1024, 768));
    move(area.center() - QPoint(width() / 2, height() / 2));
    update();
}

void frmMsgBox::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    if (iconaDisegno_.isNull())
        return;
    QPainter p(this);
    iconaDisegno_.paint(&p, QRect(9, 10, 32, 32));
}

int frmMsgBox::mostra(const QString& Promt, const QString& Title, int MsgIcon, int DefaultBtn,
                      const QStringList& captions)
{
    frmMsgBox finestra;
    finestra.prepara(Promt, Title, MsgIcon, DefaultBtn, captions);
    finestra.exec();
    return pulsantePremuto;
}

int frmMsgBox::Msg(const QString& Promt, int Buttons, const QString& Title, int MsgIcon,
                   int DefaultBtn, bool)
{
    return mostra(Promt, Title, MsgIcon, DefaultBtn, didascalie(Buttons));
}

int frmMsgBox::MsgCstm(const QString& Promt, const QString& Title, int MsgIcon, int DefaultBtn,
                       bool, const QStringList& btnText)
{
    return mostra(Promt, Title, MsgIcon, DefaultBtn, btnText);
}

} // namespace qz
