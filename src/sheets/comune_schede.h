#pragma once
// What the recipe and sheet editors share: the hand-over to the transmit
// window, the free-code search, the yellow focus of their text boxes, their
// captions, buttons and code entry, the guard on their actions and the way
// a child window closes itself.
#include <QString>
#include <cstdint>
#include <functional>
#include "colori_qt.h"

class QCloseEvent;
class QColor;
class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ClsDigit2Txt;

namespace qz::db { class Cursor; }

namespace qz::schede {

// Loads the current scale (settings key "ATTUALEBIL") into Connessione,
// hands the transmit window a request of that kind and selection, modally.
// A scale missing from BILANCE shows nothing and gives true (the editor
// goes on and closes); false ends the editor's action where it is: the key
// is missing or not a number, or another job holds the scale link.
bool consegnaAFtx(int16_t tipo, int32_t selezione);

// The first code from `primo` up to `ultimo` without a row, yielding to the
// event loop between probes; 0 when every code is taken.
int cercaCodiceLibero(db::Cursor* cursore, int primo, int ultimo);

// Closes a child window through its MDI frame when it has one.
void chiudiFinestra(QWidget* finestra);

// Paints a text box's focus mark (yellow) in its style sheet, or takes it
// off (white); other controls keep their colours.
void marcaCasella(QWidget* w, bool segnata);

// Error box with the engine's number in the title, and the trace line.
void erroreSalvataggio(int numero, const QString& testo);

// Bold, right-aligned caption in the caption colour.
QLabel* etichetta(QWidget* parent, const QString& testo, int x, int y, int w, int h, const QFont& font);

// One of the editors' bottom buttons: bold 11 pt, 35 px high, object name
// "BT<indice>".
struct Pulsante {
    const char* testo;
    int x, y, w;
    int32_t col;
};
QPushButton* creaPulsante(QWidget* parent, int indice, const Pulsante& p);

// Runs a button's action unless a search is yielding (`occupato` > 0); a
// database failure ends the action and is logged.
std::function<void()> guardia(const int& occupato, std::function<void()> azione);

// Runs `passo`; a database failure is logged and gives false.
bool senzaErrori(const std::function<void()>& passo);

// The code entry: whole digits only, no separators.
void preparaCodice(ClsDigit2Txt& codice);

// Checks the typed code: not a number or above `massimo` shows the error,
// empties the box and gives false.
bool codiceAccettato(QLineEdit* txt, double massimo, double& valore);

// With mandatory saving a loaded record must be saved or dropped before
// the window leaves it (closing, opening the list): says so and gives false.
bool lasciaRecord(bool caricata);

// A window busy yielding does not close; with mandatory saving a loaded
// record must be saved or dropped first.
void chiusura(QCloseEvent* e, bool occupato, bool caricata);

// A code to be stored is checked as the code box checks it: above
// `massimo` it says "CODICE TROPPO GRANDE!" and gives false.
bool codiceSalvabile(qint64 codice, int massimo);

// "Salva" with no record shown (a code typed without Enter, or none):
// nothing is stored; says which code to confirm with Enter (`cosa` names
// the record, "la scheda"), or `nessuno` when no code was typed.
void codiceDaConfermare(QLineEdit* codice, const QString& cosa, const QString& nessuno);

// A record's empty description is one blank: its box shows it empty, so
// that typed text does not start after a blank; an empty box reads back
// as that blank.
QString descrizioneMostrata(const QString& descrizione);
QString descrizioneLetta(const QString& testo);

// Keeps a counter up while a step yields to the event loop.
struct Occupato {
    explicit Occupato(int& n) : n_(n) { ++n_; }
    ~Occupato() { --n_; }
    Occupato(const Occupato&) = delete;
    Occupato& operator=(const Occupato&) = delete;
    int& n_;
};

} // namespace qz::schede
