/*
 * Opens the sheet windows by identifier and registers the functions that create them.
 */
#include "sheets_api.h"

#include "f_ricette.h"
#include "f_schede.h"
#include "finestre.h"

namespace qz {

void VISUALIZZA_RICETTA(int16_t NScheda, const QString& NomeScheda)
{
    // The cast gives null for a missing window or one of another class, and the request is then
    // dropped.
    if (auto* f = qobject_cast<F_RICETTE*>(mostraFinestra(Finestra::F_RICETTE)))
        f->VISUALIZZA_RICETTA(NScheda, NomeScheda);
}

void VISUALIZZA_NUTRIZIONALI(TipoScheda tipo, int16_t NScheda, const QString& NomeScheda)
{
    // The cast to the common base F_SCHEDA serves both editors.
    const Finestra f = tipo == TipoScheda::Nutrizionali ? Finestra::F_NUTRIZIONALI : Finestra::F_TRACCIABILITA;
    if (auto* w = qobject_cast<F_SCHEDA*>(mostraFinestra(f)))
        w->VISUALIZZA_NUTRIZIONALI(NScheda, NomeScheda);
}

void REGISTRA_SCHEDE()
{
    registraFinestra(Finestra::F_RICETTE, [] { return new F_RICETTE; });
    registraFinestra(Finestra::F_NUTRIZIONALI, [] { return new F_NUTRIZIONALI; });
    registraFinestra(Finestra::F_TRACCIABILITA, [] { return new F_TRACCIABILITA; });
}

} // namespace qz
