/*
 * Registers the factory that builds a Plu window under Finestra::Plu.
 */
#include "registra_plu.h"

#include "finestre.h"
#include "plu.h"

namespace qz {

void REGISTRA_PLU()
{
    registraFinestra(Finestra::Plu, [] { return new Plu; });
}

} // namespace qz
