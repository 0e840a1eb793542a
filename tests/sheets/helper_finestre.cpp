/*
 * Records the titles, icons and keypad requests the editors put to the user, then hands each call
 * on to the scripted answerer. The constructor sets the limits, settings file and scale row that
 * the windows read. The watcher closes the transmit window from a timer, so it must be armed
 * before the click that opens that window.
 */
#include "helper_finestre.h"

#include <QPushButton>

#include "ftx.h"
#include "state.h"

namespace sheetstest {

int Domande::msgBox(const QString& testo, int pulsanti, const QString& titolo, int icona)
{
    dettagli << QStringLiteral("%1|%2|%3").arg(testo, titolo).arg(icona);
    return ScriptedDomande::msgBox(testo, pulsanti, titolo, icona);
}

int Domande::chiedi(const QString& testo, const QString& titolo, int icona, int predefinito,
                    const QStringList& pulsanti)
{
    if (!pulsanti.isEmpty())
        dettagli << QStringLiteral("%1|%2|%3|%4").arg(testo, titolo).arg(icona).arg(pulsanti.join(u','));
    return ScriptedDomande::chiedi(testo, titolo, icona, predefinito, pulsanti);
}

void Domande::tastierino(qz::KeypadRequest& r)
{
    tastierini << r;
    ScriptedDomande::tastierino(r);
}

Ambiente::Ambiente()
{
    qz::IMPOSTA_COLORI();
    qz::Setting.NUM_RICETTE = 500;
    qz::Setting.FLG_OBBLIGA_SAVE = false;
    scriviIni("ATTUALEBIL=1\r\n");
    archivio.aggiorna(QStringLiteral("BILANCE"), QStringLiteral("ID"), 1,
                      {{"IP", QStringLiteral("127.0.0.1")}, {"Porta", 5001}});
}

void Ambiente::scriviIni(const QByteArray& testo) { archivio.cartella.write(QStringLiteral("ORBCFG.INI"), testo); }

void sorvegliaFtx(Consegna& c)
{
    // The lambda holds a reference to c, so the caller's Consegna has to live until the timer has
    // run in the event loop that the click starts.
    QTimer::singleShot(0, [&c] {
        auto* f = qztest::attendiModale<qz::FTX>();
        if (!f)
            return;
        c.aperta = true;
        c.tipo = f->richiesta().Tipo;
        c.selezione = f->richiesta().Selezione;
        c.ip = qz::Connessione.IP;
        qztest::attendiFinche([f] { return f->esito() != qz::FTX::Esito::Nessuno && !f->inCorso(); });
        f->BT_EXIT()->click();
    });
}

} // namespace sheetstest
