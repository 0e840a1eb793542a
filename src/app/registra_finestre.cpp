/*
 * Passes one start-up call on to each subsystem's own registration function; main makes that call
 * before opening the login window.
 */
#include "registra_finestre.h"

#include "registra_banchi.h"
#include "registra_fbil.h"
#include "registra_immagini.h"
#include "registra_link.h"
#include "registra_plu.h"
#include "registra_plu2.h"
#include "sheets_api.h"
#include "totali_api.h"

namespace qz {

void REGISTRA_FINESTRE()
{
    REGISTRA_LINK();
    REGISTRA_BANCHI();
    REGISTRA_FBIL();
    REGISTRA_PLU();
    REGISTRA_PLU2();
    REGISTRA_SCHEDE();
    REGISTRA_TOTALI();
    REGISTRA_IMMAGINI();
}

} // namespace qz
