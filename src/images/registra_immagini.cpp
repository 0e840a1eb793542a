#include "registra_immagini.h"

#include "f_immagini.h"
#include "f_pubblicita.h"
#include "frmtxlogo.h"
#include "menuprincipale.h"

namespace qz {

void REGISTRA_IMMAGINI()
{
    MENUPRINCIPALE::registraFinestra(Finestra::F_IMMAGINI, [] { return new F_IMMAGINI; });
    MENUPRINCIPALE::registraFinestra(Finestra::F_PUBBLICITA, [] { return new F_PUBBLICITA; });
    MENUPRINCIPALE::registraModale(Modale::FrmTXLogo, [](QWidget* proprietario) { FrmTXLogo::apri(proprietario); });
}

} // namespace qz
