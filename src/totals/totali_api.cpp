#include "totali_api.h"

#include "f_parziali.h"
#include "f_totali.h"
#include "menuprincipale.h"

namespace qz {

void REGISTRA_TOTALI()
{
    MENUPRINCIPALE::registraFinestra(Finestra::F_TOTALI, [] { return new F_TOTALI; });
    MENUPRINCIPALE::registraFinestra(Finestra::F_PARZIALI, [] { return new F_PARZIALI; });
}

} // namespace qz
