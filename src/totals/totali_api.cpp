/*
 * Gives registraFinestra one factory per totals window; a window is built when its factory runs.
 */
#include "totali_api.h"

#include "f_parziali.h"
#include "f_totali.h"
#include "finestre.h"

namespace qz {

void REGISTRA_TOTALI()
{
    registraFinestra(Finestra::F_TOTALI, [] { return new F_TOTALI; });
    registraFinestra(Finestra::F_PARZIALI, [] { return new F_PARZIALI; });
}

} // namespace qz
