/*
 * Carries out the steps an editor window repeats: wrapping button actions, checking and searching
 * codes, reporting errors, deciding whether to close and starting a transmission. The functions
 * keep no state of their own; they work on the widgets, cursor or counter passed in and on the
 * program's globals. An editor raises its busy counter around a search that yields, gives that
 * counter to guardia and its state to chiusura, and so holds off clicks and closing until the
 * search ends.
 */
#include "comune_schede.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QWidget>

#include "ask.h"
#include "clsdigit2txt.h"
#include "db.h"
#include "errore.h"
#include "ftx.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "finestre.h"
#include "state.h"
#include "vb.h"

namespace qz::schede {

bool consegnaAFtx(int16_t tipo, int32_t selezione)
{
    const QString valore = Trim(LEGGI_INI(QStringLiteral("ATTUALEBIL")));
    bool ok = false;
    const int id = valore.toInt(&ok);
    // The id must fit the 16-bit ATTUALEBIL: 32767 passes, 32768 is logged and refused before the
    // cast could wrap it.
    if (!ok || id < -32768 || id > 32767) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("ATTUALEBIL non valido: ") + valore);
        return false;
    }
    // Set before the lookup, so the current scale is changed even when its row is missing or the
    // link is busy.
    StatoProgramma.ATTUALEBIL = static_cast<int16_t>(id);
    db::Cursor* bilance = Archivio.BILANCE.get();
    if (!bilance)
        return true;
    try {
        if (!bilance->seek(id))
            return true;
        // Asked before Connessione is written, because a job already holding the link may still
        // depend on the address stored there.
        if (!LINK_LIBERO())
            return false;
        Connessione.IP = bilance->text(QStringLiteral("IP"));
        Connessione.Porta = QString::number(bilance->number(QStringLiteral("Porta")));
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        return false;
    }
    RichiestaT richiesta;
    richiesta.Tipo = tipo;
    richiesta.Selezione = selezione;
    FTX::apri(proprietarioDialoghi(), richiesta);
    return true;
}

// Both ends are probed: with 5 and 6 stored, a search from 5 gives 7. Each probe moves the
// caller's cursor, and a db::Error passes through to the caller. Since events run between probes,
// the caller must hold its busy counter up.
int cercaCodiceLibero(db::Cursor* cursore, int primo, int ultimo)
{
    if (!cursore)
        return 0;
    for (int c = primo; c <= ultimo; ++c) {
        if (!cursore->seek(c))
            return c;
        QCoreApplication::processEvents();
    }
    return 0;
}

void chiudiFinestra(QWidget* finestra)
{
    // Closing only the inner widget would leave its MDI frame standing, so the frame is closed
    // when there is one.
    if (auto* s = qobject_cast<QMdiSubWindow*>(finestra->parentWidget()))
        s->close();
    else
        finestra->close();
}

void marcaCasella(QWidget* w, bool segnata)
{
    if (!qobject_cast<QLineEdit*>(w))
        return;
    const QString colore = segnata ? QStringLiteral("background-color: rgb(255, 255, 0);")
                                   : QStringLiteral("background-color: white;");
    // A new style sheet restyles the box: only a real change of colour.
    if (w->styleSheet() != colore)
        w->setStyleSheet(colore);
}

void erroreSalvataggio(int numero, const QString& testo)
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo);
    MsgBox(QStringLiteral("ERRORE!\n") + testo, vbOKOnly, QStringLiteral("ERR N.") + QString::number(numero), 3);
}

QLabel* etichetta(QWidget* parent, const QString& testo, int x, int y, int w, int h, const QFont& font)
{
    auto* l = new QLabel(testo, parent);
    l->setGeometry(x, y, w, h);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    coloraRuolo(l, QPalette::WindowText, coloreVb(Colori.Colore11));
    QFont f = font;
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton* creaPulsante(QWidget* parent, int indice, const Pulsante& p)
{
    auto* b = new QPushButton(QString::fromLatin1(p.testo), parent);
    b->setObjectName(QStringLiteral("BT%1").arg(indice));
    b->setGeometry(p.x, p.y, p.w, 35);
    QFont f = b->font();
    f.setBold(true);
    f.setPointSize(11);
    b->setFont(f);
    sfondoPieno(b, coloreVb(p.col));
    return b;
}

// The counter is captured by reference and read at each click, so it must outlive the returned
// function. A click that finds it above 0 is dropped, not queued: the user has to click again.
std::function<void()> guardia(const int& occupato, std::function<void()> azione)
{
    return [&occupato, azione = std::move(azione)] {
        if (occupato > 0)
            return;
        senzaErrori(azione);
    };
}

// Only db::Error is caught; any other exception goes on to the caller. What the step changed
// before it threw is not undone.
bool senzaErrori(const std::function<void()>& passo)
{
    try {
        passo();
        return true;
    } catch (const db::Error& e) {
        MOSTRA_ERRORE(QStringLiteral("OPERAZIONE NON RIUSCITA"), e.testo());
        return false;
    }
}

void preparaCodice(ClsDigit2Txt& codice)
{
    codice.setNumeroDecimali(0);
    codice.setCifreRaggruppate(0);
    codice.setSeparatoreDecimali(QString());
    codice.setSeparatoreRaggruppate(QString());
    codice.Clear();
}

// `valore` is also written when the code is above the limit, so callers must go by the result. A
// code equal to `massimo` passes.
bool codiceAccettato(QLineEdit* txt, double massimo, double& valore)
{
    const QString t = txt->text();
    QString errore;
    if (!IsNumeric(t)) {
        errore = QStringLiteral("CODICE ERRATO!");
    } else {
        valore = Val(t);
        if (valore > massimo)
            errore = QStringLiteral("CODICE TROPPO GRANDE!");
    }
    if (errore.isEmpty())
        return true;
    MsgBox(errore, vbOKOnly, QStringLiteral("ERRORE"), 3);
    txt->clear();
    txt->setFocus();
    return false;
}

bool lasciaRecord(bool caricata)
{
    if (Setting.FLG_OBBLIGA_SAVE && caricata) {
        MsgBox(QStringLiteral("SALVA o ANNULLA prima di uscire!"), vbOKOnly, QStringLiteral("QZ"), 3);
        return false;
    }
    return true;
}

void chiusura(QCloseEvent* e, bool occupato, bool caricata)
{
    // The busy test comes first, so a window that is yielding refuses to close without opening a
    // message box in the middle of its loop.
    if (occupato || !lasciaRecord(caricata)) {
        e->ignore();
        return;
    }
    e->accept();
}

// Takes 64 bits so that a wide code is compared as it is, not narrowed first.
bool codiceSalvabile(qint64 codice, int massimo)
{
    if (codice <= massimo)
        return true;
    MsgBox(QStringLiteral("CODICE TROPPO GRANDE!"), vbOKOnly, QStringLiteral("ERRORE"), 3);
    return false;
}

void codiceDaConfermare(QLineEdit* codice, const QString& cosa, const QString& nessuno)
{
    const QString t = codice->text().trimmed();
    // Zero counts as no code: "12" asks to confirm number 12, while "0", an empty box or other
    // text shows `nessuno`.
    const bool numero = IsNumeric(t) && Val(t) != 0;
    MsgBox(numero ? QStringLiteral("Confermare con INVIO %1 n. %2 prima di salvare!").arg(cosa, t) : nessuno,
           vbOKOnly, QStringLiteral("ERRORE"), 3);
    codice->setFocus();
}

// Only a text made wholly of blanks becomes empty; one with any other character is returned whole,
// leading blanks included.
QString descrizioneMostrata(const QString& descrizione)
{
    for (const QChar c : descrizione)
        if (c != u' ')
            return descrizione;
    return QString();
}

QString descrizioneLetta(const QString& testo)
{
    return testo.isEmpty() ? QStringLiteral(" ") : testo;
}

} // namespace qz::schede
