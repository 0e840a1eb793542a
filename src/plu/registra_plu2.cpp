#include "registra_plu2.h"

#include "f_importa_danea.h"
#include "f_importa_qz.h"
#include "f_merceologici.h"
#include "f_veloce.h"
#include "menuprincipale.h"

namespace qz {

void REGISTRA_PLU2()
{
    MENUPRINCIPALE::registraFinestra(Finestra::F_MERCEOLIGICI, [] { return new F_MERCEOLIGICI; });
    MENUPRINCIPALE::registraFinestra(Finestra::F_VELOCE, [] { return new F_VELOCE; });
    MENUPRINCIPALE::registraFinestra(Finestra::F_IMPORTAPLU_DANEA, [] { return new F_IMPORTAPLU_DANEA; });
    MENUPRINCIPALE::registraFinestra(Finestra::F_IMPORTAPLU, [] { return new F_IMPORTAPLU; });
}

} // namespace qz
