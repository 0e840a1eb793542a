/*
 * Registers a maker for FBIL; no window is built until it runs.
 */
#include "registra_fbil.h"

#include "fbil.h"
#include "finestre.h"

namespace qz {

void REGISTRA_FBIL()
{
    registraFinestra(Finestra::FBIL, [] { return new FBIL; });
}

} // namespace qz
