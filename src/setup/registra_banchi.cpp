#include "registra_banchi.h"

#include "banchi.h"
#include "f_operatori.h"
#include "finestre.h"
#include "state.h"

namespace qz {

void REGISTRA_BANCHI()
{
    registraFinestra(Finestra::BANCHI, [] { return new BANCHI; });
    // The main window gates the menu entry; the maker checks again, so no
    // other path opens the editor for an operator who is not an administrator.
    registraFinestra(Finestra::F_OPERATORI, []() -> QWidget* {
        if (Operatore.FlgMaster != 1)
            return nullptr;
        return new F_OPERATORI;
    });
}

} // namespace qz
