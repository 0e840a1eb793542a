#include "sheets_api.h"

#include "f_ricette.h"
#include "f_schede.h"
#include "menuprincipale.h"

namespace qz {

void VISUALIZZA_RICETTA(int16_t NScheda, const QString& NomeScheda)
{
    MENUPRINCIPALE* m = MENUPRINCIPALE::istanza();
    if (!m)
        return;
    if (auto* f = qobject_cast<F_RICETTE*>(m->mostra(Finestra::F_RICETTE)))
        f->VISUALIZZA_RICETTA(NScheda, NomeScheda);
}

void VISUALIZZA_NUTRIZIONALI(TipoScheda tipo, int16_t NScheda, const QString& NomeScheda)
{
    MENUPRINCIPALE* m = MENUPRINCIPALE::istanza();
    if (!m)
        return;
    const Finestra f = tipo == TipoScheda::Nutrizionali ? Finestra::F_NUTRIZIONALI : Finestra::F_TRACCIABILITA;
    if (auto* w = qobject_cast<F_SCHEDA*>(m->mostra(f)))
        w->VISUALIZZA_NUTRIZIONALI(NScheda, NomeScheda);
}

void REGISTRA_SCHEDE()
{
    MENUPRINCIPALE::registraFinestra(Finestra::F_RICETTE, [] { return new F_RICETTE; });
    MENUPRINCIPALE::registraFinestra(Finestra::F_NUTRIZIONALI, [] { return new F_NUTRIZIONALI; });
    MENUPRINCIPALE::registraFinestra(Finestra::F_TRACCIABILITA, [] { return new F_TRACCIABILITA; });
}

} // namespace qz
