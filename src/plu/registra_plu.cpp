#include "registra_plu.h"

#include "menuprincipale.h"
#include "plu.h"

namespace qz {

void REGISTRA_PLU()
{
    MENUPRINCIPALE::registraFinestra(Finestra::Plu, [] { return new Plu; });
}

} // namespace qz
