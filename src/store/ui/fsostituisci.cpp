/*
 * Passes one question through public fields: the first show copies them into the controls,
 * confermi checks the typed text and writes it back, annulla clears the answer. The fields must be
 * set before that first show, since later changes do not reach the controls. Closing with Escape
 * or the title bar runs neither handler: SCELTA is then 0 while DESTINAZIONE and TUTTI keep what
 * the caller set, so SCELTA is the one to read first.
 */
#include "fsostituisci.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ask.h"
#include "colori_qt.h"
#include "geometria_dialoghi.h"
#include "vb.h"

namespace qz {

namespace {

// At 15 twips to the pixel, (750, 75, 7815, 540) becomes (50, 5, 521, 36).
QRect twips(int left, int top, int width, int height)
{
    auto px = [](int t) { return qRound(t / 15.0); };
    return QRect(px(left), px(top), px(width), px(height));
}

QFont arial(double punti) { return carattere(QStringLiteral("Arial"), punti); }

} // namespace

FSOSTITUISCI::FSOSTITUISCI(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowTitle(QStringLiteral("SOSTITUISCI"));
    setFont(arial(11.25));
    // Needs the window flags already set: it changes the title-bar buttons but keeps the Tool
    // type, and a later setWindowFlags would undo its choice.
    collocaDialogo(this, Dialogo::FSOSTITUISCI);
    sfondo(this, QColor(239, 235, 233));

    Label1[0] = new QLabel(QStringLiteral("DA"), this);
    Label1[0]->move(twips(150, 225, 0, 0).topLeft());
    Label1[1] = new QLabel(QStringLiteral("A"), this);
    Label1[1]->move(twips(375, 825, 0, 0).topLeft());

    for (int i = 0; i < 2; ++i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        Text1[i]->setFont(arial(18));
        Text1[i]->setGeometry(twips(750, i == 0 ? 75 : 675, 7815, 540));
    }
    Text1[0]->setReadOnly(true);
    // Read-only alone would still let Tab or a click land here; the focus belongs to the new
    // value.
    Text1[0]->setFocusPolicy(Qt::NoFocus);

    Check1 = new QCheckBox(QStringLiteral("PER TUTTI "), this);
    Check1->setFont(arial(15.75));
    Check1->move(twips(6300, 1350, 0, 0).topLeft());
    // No layout manages this window, so the box must be sized by hand, after its larger font is
    // set.
    Check1->adjustSize();

    Command1[0] = new QPushButton(QStringLiteral("Confermi"), this);
    Command1[0]->setGeometry(twips(375, 2325, 2565, 840));
    Command1[1] = new QPushButton(QStringLiteral("Annulla"), this);
    Command1[1]->setGeometry(twips(5850, 2325, 2565, 840));
    const QColor colori[2] = {QColor(192, 255, 192), QColor(255, 192, 192)};
    for (int i = 0; i < 2; ++i) {
        Command1[i]->setFont(arial(12));
        coloraRuolo(Command1[i], QPalette::Button, colori[i]);
    }
    connect(Command1[0], &QPushButton::clicked, this, &FSOSTITUISCI::confermi);
    connect(Command1[1], &QPushButton::clicked, this, &FSOSTITUISCI::annulla);
    setTabOrder(Text1[1], Check1);
    setTabOrder(Check1, Command1[0]);
    setTabOrder(Command1[0], Command1[1]);
}

void FSOSTITUISCI::showEvent(QShowEvent* e)
{
    // Only the first show loads the fields; a later one would overwrite what the user has typed.
    if (!caricato_) {
        caricato_ = true;
        carica();
    }
    QDialog::showEvent(e);
}

void FSOSTITUISCI::carica()
{
    setWindowTitle(QStringLiteral("SOSTITUISCI"));
    Text1[0]->setText(ORIGINE);
    Text1[1]->setText(DESTINAZIONE);
    Check1->setChecked(TUTTI != 0);
    // Any way out other than Confermi must read as a refusal.
    SCELTA = 0;
    Text1[1]->setFocus();
}

void FSOSTITUISCI::confermi()
{
    // Both checks come before any field is written, so a refused text leaves the dialog open and
    // the caller's values untouched. With LUNGHEZZA 10, ten characters pass and eleven are
    // refused.
    const QString testo = Text1[1]->text();
    if (FLGNUMERO && !IsNumeric(testo)) {
        MsgBox(QStringLiteral("Non è un numero!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
        return;
    }
    // Refused here, where it can still be corrected, rather than stored cut.
    if (LUNGHEZZA > 0 && testo.size() > LUNGHEZZA) {
        MsgBox(QStringLiteral("Testo troppo lungo!\r\nAl massimo %1 caratteri.").arg(LUNGHEZZA), vbOKOnly,
               QStringLiteral("ERRORE"), 3);
        return;
    }
    DESTINAZIONE = testo;
    TUTTI = Check1->isChecked() ? 1 : 0;
    SCELTA = 1;
    // Ends the modal call with 1, the value of QDialog::Accepted; annulla ends it with 0.
    done(1);
}

void FSOSTITUISCI::annulla()
{
    DESTINAZIONE.clear();
    SCELTA = 0;
    TUTTI = 0;
    done(0);
}

} // namespace qz
