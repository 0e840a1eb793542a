/*
 * Builds seven rows of label and text box, all hidden, then fills and shows the first three from
 * the settings file. One table pairs each caption with its key, and its index is also that of the
 * label and box, so loading and saving meet on the same row. Salva writes the boxes back through
 * that table; Annulla only closes. Focus events pass through the event filter to a helper that
 * recolours the boxes.
 */
#include "f_setting.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "colori_qt.h"
#include "fuoco.h"
#include "geometria_finestre.h"
#include "ini.h"
#include "vb.h"

namespace qz {

namespace {

QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

struct Riga {
    const char* etichetta;
    const char* chiave;
};
// The order here is the order on screen and of writing. Both loops over the table stop at a fixed
// 3, so a new row needs them changed too; there are boxes for seven.
const Riga kRighe[] = {
    {"NUMERO MAX RICETTE", "NUM_RICETTE"},
    {"OBBLIGA SALVATAGGIO (1=SI)", "FLG_OBBLIGA_SAVE"},
    {"DISAB. CONTROLLO IP (1=SI)", "FLG_DISABLE_CHECKIP"},
};

} // namespace

F_SETTING::F_SETTING(QWidget* parent)
    : QDialog(parent), fuoco_(this, [](QWidget* w, bool dentro) {
          coloraRuolo(w, QPalette::Base, dentro ? QColor(255, 255, 0) : QColor(Qt::white));
      })
{
    setObjectName(QStringLiteral("F_SETTING"));
    setWindowTitle(QStringLiteral("SETTING QZ"));
    collocaDialogo(this, Dialogo::F_SETTING);
    setFont(carattere(QStringLiteral("Verdana"), 11.25));
    const QFont grassetto = carattere(QStringLiteral("Verdana"), 11.25, true);

    for (int n = 0; n < 7; ++n) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("LBL%1").arg(n));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(twips(150, 225 + 375 * n, 4515, 345));
        lbl_[n] = l;

        auto* t = new QLineEdit(this);
        t->setObjectName(QStringLiteral("TXT%1").arg(n));
        t->setFont(grassetto);
        // Rows are 375 twips apart, 25 pixels. The box is 240 / 15 = 16 pixels high and gets 6
        // more at the bottom: 22, which leaves 3 before the next.
        t->setGeometry(twips(4950, 225 + 375 * n, 4665, 240).adjusted(0, 0, 0, 6));
        // A box to type in, marked yellow while it holds the focus, as in
        // the editors.
        coloriTesto(t, Qt::white, Qt::red);
        t->installEventFilter(this);
        txt_[n] = t;

        l->hide();
        t->hide();
    }

    cmd_[0] = new QPushButton(QStringLiteral("Salva"), this);
    cmd_[0]->setObjectName(QStringLiteral("Cmd0"));
    cmd_[0]->setGeometry(twips(4650, 6675, 1890, 615));
    cmd_[1] = new QPushButton(QStringLiteral("Annulla"), this);
    cmd_[1]->setObjectName(QStringLiteral("Cmd1"));
    cmd_[1]->setGeometry(twips(7800, 6675, 1890, 615));
    // Buttons in a QDialog are auto-default unless told otherwise: Enter in a text box would then
    // press Salva and write the settings.
    for (QPushButton* b : cmd_)
        b->setAutoDefault(false);
    connect(cmd_[0], &QPushButton::clicked, this, &F_SETTING::salva);
    connect(cmd_[1], &QPushButton::clicked, this, &QDialog::reject);

    // Opening: every row hidden and empty, then the three rows in use.
    for (int n = 0; n < 3; ++n) {
        lbl_[n]->setText(QLatin1String(kRighe[n].etichetta));
        txt_[n]->setText(LEGGI_INI(QLatin1String(kRighe[n].chiave)));
        lbl_[n]->show();
        txt_[n]->show();
    }
}

F_SETTING::~F_SETTING() = default;

bool F_SETTING::eventFilter(QObject* o, QEvent* e)
{
    fuoco_.evento(o, e);
    return QDialog::eventFilter(o, e);
}

void F_SETTING::salva()
{
    for (int n = 0; n < 3; ++n)
        SCRIVI_INI(QLatin1String(kRighe[n].chiave), Trim(txt_[n]->text()));
    accept();
}

} // namespace qz
