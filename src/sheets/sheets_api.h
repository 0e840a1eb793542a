#pragma once
// What the rest of the program calls of the recipe, nutrition and
// traceability editors. Each editor is one child window of the main window;
// these entries show it (making it when it is not open) and load a sheet.
#include <QString>
#include <cstdint>

namespace qz {

// Shows the recipe editor with recipe `NScheda` loaded (a code without a row
// gives a new recipe whose description is `NomeScheda`). The editor then
// closes itself on "Salva" and "Annulla". No range check here: the caller
// checks the code. Does nothing when there is no main window or the editor
// is not registered.
void VISUALIZZA_RICETTA(int16_t NScheda, const QString& NomeScheda);

// The two sheet editors share one entry, told apart by the kind.
enum class TipoScheda { Nutrizionali, Tracciabilita };

// Shows the nutrition or traceability editor with sheet `NScheda` loaded
// (a code without a row gives a new sheet described as `NomeScheda`); the
// focus moves to the description 300 ms later. Same rules as above.
void VISUALIZZA_NUTRIZIONALI(TipoScheda tipo, int16_t NScheda, const QString& NomeScheda);

// Makes the three editors known to the main window (menu "PLU": "RICETTE",
// "NUTRIZIONALI", "TRACCIABILITA'").
void REGISTRA_SCHEDE();

} // namespace qz
