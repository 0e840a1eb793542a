/*
 * Registers, under Modale::FTX and Modale::FRX, small functions that hand owner and request to
 * each window's apri().
 */
#include "registra_link.h"

#include "finestre.h"
#include "frx.h"
#include "ftx.h"

namespace qz {

void REGISTRA_LINK()
{
    registraModale(Modale::FTX, [](QWidget* proprietario, const RichiestaT& r) { FTX::apri(proprietario, r); });
    registraModale(Modale::FRX, [](QWidget* proprietario, const RichiestaT& r) { FRX::apri(proprietario, r); });
}

} // namespace qz
