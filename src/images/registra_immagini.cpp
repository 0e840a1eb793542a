/*
 * Gives the window registry one factory for each picture window: two return a new window, the
 * third runs a modal dialog over its owner.
 */
#include "registra_immagini.h"

#include "f_immagini.h"
#include "f_pubblicita.h"
#include "frmtxlogo.h"
#include "finestre.h"

namespace qz {

void REGISTRA_IMMAGINI()
{
    registraFinestra(Finestra::F_IMMAGINI, [] { return new F_IMMAGINI; });
    registraFinestra(Finestra::F_PUBBLICITA, [] { return new F_PUBBLICITA; });
    registraModale(Modale::FrmTXLogo, [](QWidget* proprietario, const RichiestaT&) { FrmTXLogo::apri(proprietario); });
}

} // namespace qz
