/*
 * Runs one editor window for two kinds of numbered sheet, nutritional or traceability, chosen once
 * by the constructor's flag. A code typed in TXT0, picked from the list or passed in by a caller
 * goes to carica, which fills s_; mostraScheda copies s_ to the boxes and leggiScheda copies the
 * boxes back before an action uses them. stato_ decides what aggiornaFinestra shows, so it must be
 * set, directly or through pulisci, before that call. flgNuova_ and codiceCaricato_ tell salva
 * whether to add a row or rewrite the loaded one, while banco_ ties the shown sheet to the counter
 * it came from. occupato_ holds off clicks and the Enter key while a search or the list fill lets
 * events through.
 */
#include "f_schede.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ask.h"
#include "comune_schede.h"
#include "fuoco.h"
#include "lista_sopra.h"
#include "log.h"
#include "db.h"
#include "errore.h"
#include "rilascio.h"
#include "ripresa.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

using schede::Occupato;

namespace {

const QString kErrore = QStringLiteral("ERRORE");

// Drawn into the notice pixmap and also set as its label's accessible name, since text painted in
// an image can't be read by a screen reader.
const QString kTestoAvviso =
    QStringLiteral("IL TESTO DEI NUTRIZIONALI PUO' ESSERE DI 40 CARATTERI SOLO SULLE BRENDO MAX VER. 24 O SUPERIORE!");

// The notice of the 40-character mode: a yellow warning sign beside its
// bold text, wrapped on four lines in the largest size that fits.
QPixmap immagineAvviso(const QSize& misura)
{
    QPixmap p(misura);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The sign is a square of at most 44 pixels with at least 3 free above and below. For the 209
    // x 53 label, min(47, 44) gives 44, so it starts at y 4.5 and the text area begins at x 54,
    // 155 pixels wide.
    const int lato = std::min(misura.height() - 6, 44);
    const QRectF segno(3, (misura.height() - lato) / 2.0, lato, lato);
    const QPolygonF triangolo({QPointF(segno.center().x(), segno.top()), segno.bottomRight(), segno.bottomLeft()});
    g.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(QColor(255, 214, 0));
    g.drawPolygon(triangolo);
    // The exclamation mark, drawn so that it needs no font.
    const qreal cx = segno.center().x();
    g.setPen(QPen(Qt::black, lato / 9.0, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(cx, segno.top() + lato * 0.36), QPointF(cx, segno.top() + lato * 0.68));
    g.drawPoint(QPointF(cx, segno.top() + lato * 0.83));

    const QRect area(lato + 10, 0, misura.width() - lato - 10, misura.height());
    const int allineamento = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    // Tries 14 pixels down to 7 and stops at the first size whose wrapped text fits the area. A
    // height under five line spacings means four lines at most. If no size fits, the font keeps
    // the last one tried, 7.
    for (int px = 14; px > 6; --px) {
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        const QRect r = fm.boundingRect(area, allineamento, kTestoAvviso);
        if (r.height() <= area.height() && r.width() <= area.width() && r.height() < 5 * fm.lineSpacing())
            break;
    }
    g.setFont(f);
    g.setPen(Qt::black);
    g.drawText(area, allineamento, kTestoAvviso);
    return p;
}

} // namespace

// The order matters: pulisci and aggiornaFinestra touch the controls, and contaSchede writes to
// the status bar, so creaControlli must run first. banco_ takes the current counter at once, so
// stessoBanco has a value to compare even before a sheet is loaded.
F_SCHEDA::F_SCHEDA(bool nutrizione, QWidget* parent)
    : QWidget(parent), nutrizione_(nutrizione), fuoco_(this, schede::marcaCasella)
{
    setObjectName(nutrizione ? QStringLiteral("F_NUTRIZIONALI") : QStringLiteral("F_TRACCIABILITA"));
    setWindowTitle(nutrizione ? QStringLiteral("SCHEDE NUTRIZIONALI") : QStringLiteral("SCHEDE TRACCIABILITA"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    sfondoPieno(this, coloreVb(Colori.Colore08));
    schede::preparaCodice(codice_);
    banco_ = StatoProgramma.BANCO;
    creaControlli();
    pulisci();
    aggiornaFinestra();
    contaSchede();
    primoFuoco(this, txt0_);
}

// The cursor stays owned by Archivio and is null when that table isn't open. Callers fetch it
// again for each action instead of keeping it in a member.
db::Cursor* F_SCHEDA::cursore() const
{
    return nutrizione_ ? Archivio.NUTRIZIONALI.get() : Archivio.TRACCIABILITA.get();
}

// Row boxes answer to 41 through 50 and sit in righe_ at 1 through 10, so TXT(43) is righe_[3].
// Other numbers give null.
QLineEdit* F_SCHEDA::TXT(int i) const
{
    if (i == 0)
        return txt0_;
    if (i == 1)
        return txt1_;
    if (i >= 41 && i <= 50)
        return righe_[static_cast<size_t>(i - 40)];
    return nullptr;
}

QLabel* F_SCHEDA::LBL(int i) const
{
    // The bounds cover the whole array, but creaControlli fills just slots 0, 1 and 31 to 40;
    // label 30 + k belongs to row k.
    return i >= 0 && i <= 40 ? lbl_[static_cast<size_t>(i)] : nullptr;
}

void F_SCHEDA::creaControlli()
{
    auto etichetta = [this](const QString& t, int x, int y, int w, int h) {
        return schede::etichetta(this, t, x, y, w, h, QFont(QStringLiteral("Arial")));
    };
    auto casella = [this](const QString& nome, int x, int y, int w) {
        auto* t = new QLineEdit(this);
        t->setObjectName(nome);
        t->setGeometry(x, y, w, 25);
        // The window filters the events of each box it creates here, which is how eventFilter sees
        // both the keys and the focus changes that drive the focus mark.
        t->installEventFilter(this);
        schede::marcaCasella(t, false);
        return t;
    };
    lbl_[0] = etichetta(nutrizione_ ? QStringLiteral("Nutrizionale n.:") : QStringLiteral("Tracciabilita n. :"), 5, 8,
                        150, 25);
    txt0_ = casella(QStringLiteral("TXT0"), 165, 5, 80);
    lbl_[1] = etichetta(QStringLiteral("Descrizione:"), 300, 8, 200, 25);
    txt1_ = casella(QStringLiteral("TXT1"), 520, 5, 250);

    // Row labels: the fixed texts of scale 1.
    std::array<QString, 11> testi;
    // A blank is the default for each label, so a closed table, an absent scale 1, an empty text
    // or a read error still leaves a usable window.
    testi.fill(QStringLiteral(" "));
    if (db::Cursor* b = Archivio.BILANCE.get()) {
        try {
            if (b->seek(1)) {
                for (int k = 1; k <= 10; ++k) {
                    // Both kinds share one table: row 3 reads TestiFissi03 for traceability and
                    // TestiFissi13 for nutrition. The zero padding is needed to match the column
                    // names of rows 1 to 9.
                    const QString col = QStringLiteral("TestiFissi%1").arg(nutrizione_ ? 10 + k : k, 2, 10, QLatin1Char('0'));
                    const QString t = b->text(col);
                    testi[static_cast<size_t>(k)] = t.isEmpty() ? QStringLiteral(" ") : t;
                }
            }
        } catch (const db::Error&) {
        }
    }
    for (int k = 1; k <= 10; ++k) {
        lbl_[static_cast<size_t>(30 + k)] = etichetta(testi[static_cast<size_t>(k)], 10, 93 + 29 * (k - 1), 250, 25);
        QLineEdit* riga =
            casella(QStringLiteral("TXT%1").arg(40 + k), 270, 90 + 29 * (k - 1), nutrizione_ ? 400 : 200);
        righe_[static_cast<size_t>(k)] = riga;
        // The limit is recomputed on each text change, so a row that starts too long can be
        // shortened step by step but not lengthened again until it is under the normal width.
        connect(riga, &QLineEdit::textChanged, this, [this, riga] { limitaRiga(riga); });
        limitaRiga(riga);
    }

    if (nutrizione_) {
        const char* testo[] = {"10 CARATTERI", "40 CARATTERI"};
        for (int i = 0; i < 2; ++i) {
            auto* o = new QRadioButton(QString::fromLatin1(testo[i]), this);
            o->setObjectName(QStringLiteral("OPZ%1").arg(i));
            o->setGeometry(270, 400 + 30 * i, 150, 30);
            sfondoPieno(o, coloreVb(Colori.Colore08));
            // The two buttons exclude each other, so one choice makes both emit toggled. Reacting
            // just to the one switched on runs larghezza once per change.
            connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
                if (on)
                    larghezza(i);
            });
            opz_[static_cast<size_t>(i)] = o;
        }
        avviso_ = new QLabel(this);
        avviso_->setObjectName(QStringLiteral("PAVVISO"));
        avviso_->setGeometry(430, 410, 209, 53);
        avviso_->setPixmap(immagineAvviso(avviso_->size()));
        avviso_->setAccessibleName(kTestoAvviso);
        avviso_->hide();
        // Must come after the notice label and the rows exist: checking the button emits toggled,
        // and larghezza(0) then hides avviso_ and goes through all ten rows.
        opz_[0]->setChecked(true);
    }

    // Paired with bt_ by position, and the connections below use the same indices, so reordering
    // an entry means reordering its handler. The doubled ampersand shows as a single one, as Qt
    // reads a lone one as a shortcut mark.
    const schede::Pulsante pulsanti[] = {
        {"Salva", 5, 510, 150, Colori.Colore13},     {"Salva && Duplica", 175, 510, 150, Colori.Colore14},
        {"Annulla", 345, 510, 150, Colori.Colore02}, {"Elimina scheda", 540, 510, 150, Colori.Colore15},
        {"Lista", 730, 510, 180, Colori.Colore07},   {"Trasmetti", 730, 560, 180, Colori.Colore07}};
    for (size_t i = 0; i < bt_.size(); ++i)
        bt_[i] = schede::creaPulsante(this, static_cast<int>(i), pulsanti[i]);
    // A click that arrives while a search yields waits for it to end.
    auto guardia = [this](void (F_SCHEDA::*f)()) { return schede::guardia(occupato_, [this, f] { (this->*f)(); }); };
    connect(bt_[0], &QPushButton::clicked, this, guardia(&F_SCHEDA::clickSalva));
    connect(bt_[1], &QPushButton::clicked, this, guardia(&F_SCHEDA::clickDuplica));
    connect(bt_[2], &QPushButton::clicked, this, guardia(&F_SCHEDA::clickAnnulla));
    connect(bt_[3], &QPushButton::clicked, this, guardia(&F_SCHEDA::clickElimina));
    connect(bt_[4], &QPushButton::clicked, this, guardia(&F_SCHEDA::clickLista));
    connect(bt_[5], &QPushButton::clicked, this, guardia(&F_SCHEDA::clickTrasmetti));

    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(false);
    status_->setGeometry(0, height() - 24, width(), 24);
}

// Resets the sheet and its flags but not the text boxes, which aggiornaFinestra empties once it
// finds InAttesa. That is why the two are called in this order. flgDaPlu_ is left alone, because
// how the window was opened doesn't change with the sheet.
void F_SCHEDA::pulisci()
{
    flgNuova_ = false;
    flgCaricata_ = false;
    stato_ = InAttesa;
    codiceCaricato_ = 0;
    schede::pulisciScheda(s_);
    // Null for traceability, which has no 40-character mode.
    if (avviso_)
        avviso_->hide();
    codice_.Clear();
}

// Throws db::Error when the table is closed or the read fails, so callers wrap it in senzaErrori.
// A code that isn't found is no error: it sets flgNuova_ and leaves codiceCaricato_ at 0.
void F_SCHEDA::carica(int codice)
{
    if (nutrizione_)
        pulisci();
    db::Cursor* cur = cursore();
    if (!cur)
        throw db::Error(db::ErrNoTable, QStringLiteral("Archivio schede non aperto"));
    const bool trovata = schede::caricaScheda(*cur, nutrizione_, s_, codice);
    // Recorded only once the load has succeeded, so a failed one doesn't tie the window to a
    // counter whose row it never read.
    banco_ = StatoProgramma.BANCO;
    flgNuova_ = !trovata;
    codiceCaricato_ = trovata ? codice : 0;
}

void F_SCHEDA::mostraScheda()
{
    txt1_->setText(schede::descrizioneMostrata(s_.Descrizione));
    for (int k = 1; k <= 10; ++k)
        mettiRiga(righe_[static_cast<size_t>(k)], s_.D[static_cast<size_t>(k)]);
    // setChecked emits toggled only when the state changes, so larghezza may not run here; the
    // notice is therefore set explicitly in both branches. Any stored width other than 40 is shown
    // as 10.
    if (nutrizione_) {
        if (s_.LenRigo == 40) {
            opz_[1]->setChecked(true);
            avviso_->show();
        } else {
            opz_[0]->setChecked(true);
            avviso_->hide();
        }
    }
    flgCaricata_ = true;
}

// Refreshes s_ from the boxes, so it must run before mancaCodice, salva or a delete looks at
// s_.Id. The code is cut to a whole number: a text of 12.7 would give 12. Callers run it through
// senzaErrori and stop if it fails.
void F_SCHEDA::leggiScheda()
{
    s_.Id = CLng(std::trunc(Val(txt0_->text())));
    s_.Descrizione = schede::descrizioneLetta(txt1_->text());
    for (int k = 1; k <= 10; ++k)
        s_.D[static_cast<size_t>(k)] = righe_[static_cast<size_t>(k)]->text();
    if (nutrizione_)
        s_.LenRigo = opz_[1]->isChecked() && !opz_[0]->isChecked() ? 40 : 10;
}

// Hides the whole detail first and shows it again only for a displayed sheet, so both states start
// from the same point. It also moves the focus: to the code while waiting, to the description
// otherwise.
void F_SCHEDA::aggiornaFinestra()
{
    QList<QWidget*> dettaglio{lbl_[1], txt1_};
    for (int k = 1; k <= 10; ++k)
        dettaglio << lbl_[static_cast<size_t>(30 + k)] << righe_[static_cast<size_t>(k)];
    if (nutrizione_)
        dettaglio << opz_[0] << opz_[1];
    for (QWidget* w : dettaglio)
        w->hide();
    if (avviso_)
        avviso_->hide();
    if (stato_ == InAttesa) {
        // What is hidden holds nothing a later action could read.
        txt1_->clear();
        for (int k = 1; k <= 10; ++k)
            righe_[static_cast<size_t>(k)]->clear();
        txt0_->clear();
        txt0_->setFocus();
        return;
    }
    for (QWidget* w : dettaglio)
        w->show();
    if (avviso_ && opz_[1]->isChecked())
        avviso_->show();
    txt1_->setFocus();
}

void F_SCHEDA::contaSchede()
{
    // A failed count becomes 0, which clickLista then treats as nothing to list.
    if (!schede::senzaErrori([this] { numeroSchede_ = schede::contaSchede(cursore()); }))
        numeroSchede_ = 0;
    status_->showMessage(QStringLiteral("  Schede inserite : ") + QString::number(numeroSchede_));
}

void F_SCHEDA::erroreFocus(const QString& testo)
{
    MsgBox(testo, vbOKOnly, kErrore, 3);
    txt0_->setFocus();
}

// Traceability rows are held to 10 characters whatever LenRigo says.
int F_SCHEDA::limiteRiga() const { return nutrizione_ && s_.LenRigo == 40 ? 40 : 10; }

void F_SCHEDA::limitaRiga(QLineEdit* riga)
{
    // setMaxLength cuts text that is already longer, so the limit never goes below the present
    // length. In 10-character mode, a row of 15 gets a limit of 15 and one of 4 gets 10.
    riga->setMaxLength(std::max(limiteRiga(), static_cast<int>(riga->text().size())));
}

void F_SCHEDA::mettiRiga(QLineEdit* riga, const QString& testo)
{
    // A stored row may be longer than the width: shown whole, not cut.
    riga->setMaxLength(32767);
    riga->setText(testo);
    limitaRiga(riga);
}

// Called with the index of the chosen button: 1 for 40 characters, 0 for 10. LenRigo has to change
// before limitaRiga runs, because limiteRiga reads it.
void F_SCHEDA::larghezza(int k)
{
    if (k == 1) {
        s_.LenRigo = 40;
        avviso_->show();
        for (int r = 1; r <= 10; ++r)
            limitaRiga(righe_[static_cast<size_t>(r)]);
        return;
    }
    s_.LenRigo = 10;
    avviso_->hide();
    for (int r = 1; r <= 10; ++r)
        limitaRiga(righe_[static_cast<size_t>(r)]);
    // Asks once, at the first row over 10 characters, and a yes cuts that row and those after it;
    // earlier rows have already been found short enough. With lengths 8, 15 and 30 the question
    // comes at row 2, and rows 2 and 3 end at 10. On a no they stay whole, since limitaRiga has
    // allowed for their length.
    for (int r = 1; r <= 10; ++r) {
        if (righe_[static_cast<size_t>(r)]->text().size() <= 10)
            continue;
        if (MsgBox(QStringLiteral("Nutrizionale troppo lungo!\nTronco le descrizioni a 10 caratteri?"), vbYesNo,
                   QStringLiteral("AVVISO"), 1) == vbYes) {
            for (int j = r; j <= 10; ++j) {
                QLineEdit* t = righe_[static_cast<size_t>(j)];
                if (t->text().size() > 10)
                    t->setText(t->text().left(10));
            }
        }
        break;
    }
}

bool F_SCHEDA::eventFilter(QObject* o, QEvent* e)
{
    // The focus mark is updated without consuming the event, so the box still handles its own
    // focus change.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        fuoco_.evento(o, e);
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    const bool invio = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (o == txt0_) {
        if (invio || key == Qt::Key_Down) {
            // While a search or list fill is yielding, Enter is swallowed without starting a load
            // that would move the same cursor.
            if (!occupato())
                invioCodice();
            return true;
        }
        // Either key empties the whole number rather than one digit, and the box is rewritten from
        // codice_ so the two stay in step.
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            codice_.Clear();
            txt0_->setText(codice_.GetTesto());
            return true;
        }
        // Tab and Shift+Tab move the focus on, Esc closes the window, as
        // from every box.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape)
            return false;
        const QString t = k->text();
        // Digits go through codice_, and other keys that carry text or the Ctrl modifier are
        // dropped, so letters and Ctrl+V don't reach the code box. Keys without text, such as the
        // arrows to the left and right, pass on.
        if (!t.isEmpty() || (k->modifiers() & Qt::ControlModifier)) {
            if (t.size() == 1 && t.at(0).unicode() >= '0' && t.at(0).unicode() <= '9') {
                codice_.Add(t);
                txt0_->setText(codice_.GetTesto());
            }
            return true;
        }
        return false;
    }
    if (o == txt1_) {
        if (key == Qt::Key_Up) {
            txt0_->setFocus();
            return true;
        }
        if (invio || key == Qt::Key_Down) {
            righe_[1]->setFocus();
            return true;
        }
        return false;
    }
    for (int r = 1; r <= 10; ++r) {
        if (o != righe_[static_cast<size_t>(r)])
            continue;
        if (key == Qt::Key_Up) {
            // The rows form a ring: Up from row 1 goes to row 10, and Down or Enter from row 10
            // returns to row 1. Leaving it for the description takes Tab or the mouse.
            righe_[static_cast<size_t>(r == 1 ? 10 : r - 1)]->setFocus();
            return true;
        }
        if (invio || key == Qt::Key_Down) {
            righe_[static_cast<size_t>(r == 10 ? 1 : r + 1)]->setFocus();
            return true;
        }
        const QString t = k->text();
        // Swallows a printable key once the row has reached the limit. Control characters and Ctrl
        // combinations pass, so erasing and copying still work on a full row.
        if (t.size() == 1 && t.at(0).unicode() >= 32 && !(k->modifiers() & Qt::ControlModifier) &&
            righe_[static_cast<size_t>(r)]->text().size() >= limiteRiga())
            return true;
        return false;
    }
    return QWidget::eventFilter(o, e);
}

// The common path for a typed code and for one picked from the list. stato_ becomes Mostrata only
// after a successful load, and aggiornaFinestra must follow it to reveal the detail boxes.
void F_SCHEDA::invioCodice()
{
    double v = 0;
    if (!schede::codiceAccettato(txt0_, 2000, v))
        return;
    if (!schede::senzaErrori([this, v] { carica(CInt(v)); }))
        return;
    mostraScheda();
    if (flgNuova_)
        MsgBox(QStringLiteral("NUOVA SCHEDA!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
    stato_ = Mostrata;
    aggiornaFinestra();
}

// Sets flgDaPlu_ first, so saving or cancelling will close the window instead of waiting for
// another code. If the load fails, the code stays in its box and no detail is shown.
void F_SCHEDA::VISUALIZZA_NUTRIZIONALI(int16_t NScheda, const QString& NomeScheda)
{
    flgDaPlu_ = true;
    txt0_->setText(QString::number(NScheda));
    if (!schede::senzaErrori([this, NScheda] { carica(NScheda); }))
        return;
    mostraScheda();
    if (flgNuova_)
        txt1_->setText(schede::descrizioneMostrata(NomeScheda));
    stato_ = Mostrata;
    aggiornaFinestra();
    // The timer has the window as its context, so it is dropped if the window is destroyed first.
    // The visibility test covers a sheet cancelled or saved within the 300 ms, when the
    // description is hidden again.
    QTimer::singleShot(300, this, [this] {
        if (txt1_->isVisible())
            txt1_->setFocus();
    });
}

// Called before an action that writes, deletes or hands over a row by its code, as the same number
// may name a different sheet on another counter. False means the action must stop.
bool F_SCHEDA::stessoBanco()
{
    // The rows shown belong to the other counter: nothing of it is kept.
    return STESSO_BANCO(banco_, [this] {
        rilasciaVista(lista_);
        pulisci();
        aggiornaFinestra();
        contaSchede();
    });
}

// Works on s_ as leggiScheda left it. The code is checked before the counter, and false leaves the
// boxes as they are unless stessoBanco has emptied the window.
bool F_SCHEDA::salva()
{
    if (!schede::codiceSalvabile(s_.Id, 2000) || !stessoBanco())
        return false;
    db::Cursor* cur = cursore();
    try {
        if (!cur)
            throw db::Error(db::ErrNoTable, QStringLiteral("Archivio schede non aperto"));
        // Nothing loaded (a code typed without Enter): a new row, so no
        // other sheet is overwritten.
        schede::salvaScheda(*cur, nutrizione_, s_, flgNuova_ || codiceCaricato_ == 0, codiceCaricato_);
        return true;
    } catch (const db::Error& e) {
        schede::erroreSalvataggio(e.numero(), e.testo());
        return false;
    }
}

bool F_SCHEDA::mancaCodice()
{
    if (s_.Id == 0) {
        erroreFocus(QStringLiteral("Numero scheda non inserito!"));
        return true;
    }
    return false;
}

// The count is taken after the row is stored so that it includes a new one. A true result means s_
// and the boxes are already empty, so a caller that still needs the code must copy it beforehand.
bool F_SCHEDA::salvaERiparti()
{
    if (mancaCodice())
        return false;
    if (!salva())
        return false;
    contaSchede();
    pulisci();
    aggiornaFinestra();
    return true;
}

// Keeps Save and Duplicate from acting on a code that was typed but not confirmed, when the detail
// boxes are hidden and empty.
bool F_SCHEDA::schedaMostrata()
{
    if (stato_ == Mostrata)
        return true;
    schede::codiceDaConfermare(txt0_, QStringLiteral("la scheda"), QStringLiteral("Numero scheda non inserito!"));
    return false;
}

void F_SCHEDA::clickSalva()
{
    if (!schedaMostrata())
        return;
    if (!schede::senzaErrori([this] { leggiScheda(); }))
        return;
    // A failed save keeps the window open with what the user typed.
    if (salvaERiparti() && flgDaPlu_)
        schede::chiudiFinestra(this);
}

void F_SCHEDA::clickDuplica()
{
    if (!schedaMostrata())
        return;
    if (!schede::senzaErrori([this] { leggiScheda(); }))
        return;
    if (mancaCodice())
        return;
    if (!salva())
        return;
    contaSchede();
    // The stored sheet stays in the boxes but is now treated as new. Without these two lines the
    // next save would rewrite the original row instead of adding the copy.
    flgNuova_ = true;
    codiceCaricato_ = 0;
    {
        // Kept in its own block so that occupato_ drops back as soon as the search ends, before a
        // message box or further input.
        Occupato o(occupato_);
        s_.Id = schede::cercaCodiceLibero(cursore(), s_.Id, 30000);
    }
    // A copy is offered only up to code 500: 500 is shown for editing, 501 empties the window. The
    // original has been saved by then in either case.
    if (s_.Id > 500) {
        if (!nutrizione_)
            MsgBox(QStringLiteral("Codice superiore a 500 non ammesso!"), vbOKOnly, kErrore, 3);
        pulisci();
        aggiornaFinestra();
        txt0_->setFocus();
        return;
    }
    txt0_->setText(QString::number(s_.Id));
    aggiornaFinestra();
}

void F_SCHEDA::clickAnnulla()
{
    // Emptying before closing clears flgCaricata_, which closeEvent passes on as the sign of a
    // loaded sheet.
    pulisci();
    aggiornaFinestra();
    if (flgDaPlu_)
        schede::chiudiFinestra(this);
}

void F_SCHEDA::clickElimina()
{
    if (!schede::senzaErrori([this] { leggiScheda(); }))
        return;
    if (mancaCodice())
        return;
    // A new sheet, including a copy just made by clickDuplica, has no stored row to delete yet.
    if (flgNuova_) {
        erroreFocus(QStringLiteral("Impossibile ora. Nuova scheda!"));
        return;
    }
    if (!stessoBanco())
        return;
    const bool eliminata = schede::senzaErrori([this] {
        if (db::Cursor* cur = cursore())
            schede::eliminaScheda(*cur, s_.Id);
    });
    if (!eliminata)
        return;
    contaSchede();
    pulisci();
    aggiornaFinestra();
}

void F_SCHEDA::clickLista()
{
    // The same button opens and closes the list.
    if (lista_) {
        rilasciaVista(lista_);
        txt0_->setFocus();
        return;
    }
    // The count of the current counter, not the one shown since the last
    // action: the counter may have changed meanwhile.
    contaSchede();
    if (numeroSchede_ == 0) {
        erroreFocus(QStringLiteral("Nessuna scheda inserita!"));
        return;
    }
    if (!schede::lasciaRecord(flgCaricata_))
        return;
    pulisci();
    aggiornaFinestra();
    lista_ = new QListWidget(this);
    lista_->setObjectName(QStringLiteral("LISTA1"));
    // The list spans x 5 to 715 and y 40 to 590, over the rows and the first four buttons. Lista
    // and Trasmetti start at x 730 and so stay reachable while it is open.
    lista_->setGeometry(5, 40, 710, 550);
    QFont f = carattere(QStringLiteral("Lucida Console"), 12, true);
    f.setStyleHint(QFont::Monospace);
    lista_->setFont(f);
    lista_->setStyleSheet(QStringLiteral("QListWidget { background: white; color: black; }"
                                         "QListWidget::item:selected { background: rgb(245, 245, 245); color: black; }"));
    connect(lista_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* it) { sceltaLista(lista_->row(it)); });
    listaSopra(lista_, [this](int riga) { sceltaLista(riga); });
    lista_->show();
    lista_->raise();
    bt_[4]->raise();
    bt_[5]->raise();
    db::Cursor* cur = cursore();
    if (cur)
        cur->moveFirst();
    if (VERIFICA_VUOTO(cur)) {
        MsgBox(QStringLiteral("Nessuna scheda presente!"), vbOKOnly, QStringLiteral("QZ"), 3);
        return;
    }
    // The fill lets events through at each row, so clicks on the buttons have to be held back
    // while this loop is using the cursor.
    Occupato o(occupato_);
    // A double click during the fill reaches sceltaLista, which releases the list and loads a
    // sheet through the same cursor. This guarded copy lets the loop notice that and stop before
    // it moves the cursor again.
    QPointer<QListWidget> lista = lista_;
    try {
        for (cur->moveFirst(); !cur->eof(); cur->moveNext()) {
            const qint64 id = cur->number(QStringLiteral("Id"));
            // Codes are padded to five places so that descriptions line up in the fixed-width
            // font: 12 is preceded by three spaces, 1234 by one. The plain number is kept in
            // UserRole, so choosing a row needs no parsing.
            QString testo = QString::number(id).rightJustified(5, u' ') + QStringLiteral("  ");
            if (!cur->isNull(QStringLiteral("Descrizione")))
                testo += cur->text(QStringLiteral("Descrizione"));
            auto* it = new QListWidgetItem(testo);
            it->setData(Qt::UserRole, id);
            lista->addItem(it);
            QCoreApplication::processEvents();
            // Closed meanwhile: a released list lives on until its event ends.
            if (!lista || lista != lista_)
                return;
        }
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("LISTA NON CARICATA"), e.testo());
    }
}

void F_SCHEDA::sceltaLista(int riga)
{
    if (!lista_ || riga < 0 || riga >= lista_->count())
        return;
    // The code must be read before the list is released, and put in TXT0 before invioCodice, which
    // takes its input from that box.
    const QVariant dato = lista_->item(riga)->data(Qt::UserRole);
    txt0_->setText(QString::number(dato.isValid() ? dato.toLongLong() : 0));
    // Called from the list's own double click: Qt still uses it afterwards.
    rilasciaVista(lista_);
    invioCodice();
}

void F_SCHEDA::clickTrasmetti()
{
    if (!schede::senzaErrori([this] { leggiScheda(); }))
        return;
    // Zero stands for all sheets, and it stays so when none is loaded, even if a code has been
    // typed.
    int32_t selezione = 0;
    // The code shown names a row of the counter it was loaded from.
    if (flgCaricata_) {
        if (!stessoBanco())
            return;
        // Copied before the save, because salvaERiparti empties s_ on success. A failed save stops
        // the transmission, while answering no goes on without saving.
        selezione = s_.Id;
        if (MsgBox(QStringLiteral("Salvo prima di inviare?"), vbYesNo, QStringLiteral("QZ"), 4) == vbYes &&
            !salvaERiparti())
            return;
    }
    QString domanda;
    if (selezione != 0)
        domanda = (nutrizione_ ? QStringLiteral("Trasmetto scheda n.") : QStringLiteral("Trasmetto il lotto n.")) +
                  QString::number(selezione) + QStringLiteral(" alla bilancia?");
    else
        domanda = nutrizione_ ? QStringLiteral("Trasmetto tutte le schede nutrizionali alla bilancia?")
                              : QStringLiteral("Trasmetto tutti i lotti alla bilancia?");
    if (MsgBox(domanda, vbYesNo, QStringLiteral("QZ"), 4) != vbYes)
        return;
    // The window closes only if the hand-over succeeds; otherwise it stays open.
    if (!schede::consegnaAFtx(nutrizione_ ? TIPO_NUTRIZIONALI : TIPO_LOTTI, selezione))
        return;
    schede::chiudiFinestra(this);
}

void F_SCHEDA::closeEvent(QCloseEvent* e)
{
    // Passes on both reasons that can matter for closing: a job still yielding and a sheet still
    // loaded.
    schede::chiusura(e, occupato(), flgCaricata_);
}

void F_SCHEDA::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    allaRipresa(this, [this] { ripresa(); });
}

void F_SCHEDA::ripresa()
{
    // The count shown is the current counter's, whatever changed while
    // another window was in front; a shown sheet stays as it is (its save
    // checks its counter).
    if (!occupato())
        contaSchede();
}

} // namespace qz
