#pragma once
// What the recipe and sheet editors share: the hand-over to the transmit
// window, the free-code search, the yellow focus of their text boxes and
// the way a child window closes itself.
#include <QObject>
#include <cstdint>

class QWidget;

namespace qz::db { class Cursor; }

namespace qz::schede {

// Loads the current scale (settings key "ATTUALEBIL") into Connessione,
// sets Richiesta.Tipo and Selezione and shows the transmit window modally.
// A scale missing from BILANCE shows nothing and gives true (the editor
// goes on and closes); false ends the editor's action where it is: the key
// is missing or not a number, or another job holds the scale link.
bool consegnaAFtx(int16_t tipo, int32_t selezione);

// The first code from `primo` up to `ultimo` without a row, yielding to the
// event loop between probes; 0 when every code is taken.
int cercaCodiceLibero(db::Cursor* cursore, int primo, int ultimo);

// Closes a child window through its MDI frame when it has one.
void chiudiFinestra(QWidget* finestra);

// Turns a text box yellow while it has the focus.
class FocusGiallo : public QObject {
public:
    explicit FocusGiallo(QObject* parent) : QObject(parent) {}
    void segui(QWidget* w);
protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

// Error box with the engine's number in the title, and the trace line.
void erroreSalvataggio(int numero, const QString& testo);

} // namespace qz::schede
