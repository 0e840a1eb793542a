#include "comune_schede.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

#include "ask.h"
#include "db.h"
#include "ftx.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "menuprincipale.h"
#include "state.h"
#include "vb.h"

namespace qz::schede {

bool consegnaAFtx(int16_t tipo, int32_t selezione)
{
    const QString valore = Trim(LEGGI_INI(QStringLiteral("ATTUALEBIL")));
    bool ok = false;
    const int id = valore.toInt(&ok);
    if (!ok || id < -32768 || id > 32767) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("ATTUALEBIL non valido: ") + valore);
        return false;
    }
    StatoProgramma.ATTUALEBIL = static_cast<int16_t>(id);
    db::Cursor* bilance = Archivio.BILANCE.get();
    if (!bilance)
        return true;
    try {
        if (!bilance->seek(id))
            return true;
        // The address must not change under a job that holds the link.
        if (ScaleLink::corrente().occupato()) {
            MsgBox(QStringLiteral("Collegamento occupato da un'altra operazione!"), vbOKOnly,
                   QStringLiteral("AVVISO"), 1);
            return false;
        }
        Connessione.IP = bilance->text(QStringLiteral("IP"));
        Connessione.Porta = QString::number(bilance->number(QStringLiteral("Porta")));
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        return false;
    }
    Richiesta.Tipo = tipo;
    Richiesta.Selezione = selezione;
    FTX::apri(MENUPRINCIPALE::istanza());
    return true;
}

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
    if (auto* s = qobject_cast<QMdiSubWindow*>(finestra->parentWidget()))
        s->close();
    else
        finestra->close();
}

void FocusGiallo::segui(QWidget* w)
{
    w->installEventFilter(this);
    w->setStyleSheet(QStringLiteral("background-color: white;"));
}

bool FocusGiallo::eventFilter(QObject* o, QEvent* e)
{
    if (auto* w = qobject_cast<QWidget*>(o)) {
        if (e->type() == QEvent::FocusIn)
            w->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 0);"));
        else if (e->type() == QEvent::FocusOut)
            w->setStyleSheet(QStringLiteral("background-color: white;"));
    }
    return false;
}

void erroreSalvataggio(int numero, const QString& testo)
{
    MsgBox(QStringLiteral("ERRORE!\n") + testo, vbOKOnly, QStringLiteral("ERR N.") + QString::number(numero), 3);
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo);
}

} // namespace qz::schede
