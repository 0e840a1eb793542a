/*
 * Registers four window factories, each under its own Finestra key; no window is built here, as
 * each lambda allocates one only when called.
 */
#include "registra_plu2.h"

#include "f_importa_danea.h"
#include "f_importa_qz.h"
#include "f_merceologici.h"
#include "f_veloce.h"
#include "finestre.h"

namespace qz {

void REGISTRA_PLU2()
{
    registraFinestra(Finestra::F_MERCEOLIGICI, [] { return new F_MERCEOLIGICI; });
    registraFinestra(Finestra::F_VELOCE, [] { return new F_VELOCE; });
    registraFinestra(Finestra::F_IMPORTAPLU_DANEA, [] { return new F_IMPORTAPLU_DANEA; });
    registraFinestra(Finestra::F_IMPORTAPLU, [] { return new F_IMPORTAPLU; });
}

} // namespace qz
