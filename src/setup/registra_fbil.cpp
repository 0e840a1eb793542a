#include "registra_fbil.h"

#include "fbil.h"
#include "menuprincipale.h"

namespace qz {

void REGISTRA_FBIL()
{
    MENUPRINCIPALE::registraFinestra(Finestra::FBIL, [] { return new FBIL; });
}

} // namespace qz
