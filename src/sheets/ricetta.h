#pragma once
// The recipe editor's buffer: up to 1000 character cells with their bold,
// inverted and underlined flags, and its codec to and from one row of the
// counter's RICETTE_ table (twenty RigoP/RigoV pairs of 50 characters; the
// transmit and reception windows read and write the same columns).
#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

namespace qz::ricette {

constexpr int kCelle = 1000;        // cells in memory
constexpr int kCelleSalvate = 950;  // cells stored (fields 1 to 19)
constexpr int kCelleInviate = 936;  // cells sent (36 lines of 26)
const QChar kVuoto(3);              // no character: the text ends here
const QChar kAcapo(31);             // line break

struct Cella {
    bool Grassetto = false;
    bool Invertito = false;
    bool Sottolineato = false;
    QChar Carattere = kVuoto;
};

struct RicettaT {
    int16_t IdRicetta = 0;
    QString Descrizione = QStringLiteral(" ");
    int16_t TipoFNT = 0;
    int16_t Cursore = 1;
    std::array<Cella, kCelle + 1> Celle; // index 0 unused
    int16_t NumAcapo = 0;
};

// The editor's buffer, one for the run.
extern RicettaT Ricetta;

// Cells of the text: those before the first empty cell.
int celleTesto(const RicettaT& r);

// Clears the buffer: code 0, description " ", font 0, cursor 1, cell 1 a
// blank, every other cell empty, no flags.
void puliscicelle(RicettaT& r);

// Attribute character code of a cell (4 plain, +2 inverted, +8 underlined,
// 1 instead of 4 when bold) and the reverse (bits 0, 1 and 3 only).
int codiceAttributo(const Cella& c);
void applicaAttributo(Cella& c, int codice);

// Loads the recipe `codice` of the open counter into `r`. False when there
// is no such row (the buffer is then cleared). A row whose field 20 holds
// more than one character is repaired in place. Throws db::Error.
bool caricaRicetta(RicettaT& r, int codice);

// Writes `r`: a new row when `nuova`, otherwise the row stored under
// `codiceCaricato` (found again by that code), renumbered to r.IdRicetta.
// Cleans the buffer first (cell 1 not a line break, a final line break).
// All or nothing; throws db::Error (a duplicate code among others).
void salvaRicetta(RicettaT& r, bool nuova, int codiceCaricato);

// Fields of the buffer as stored: P and V of field n (1 to 20).
QString campoP(const RicettaT& r, int n);
QString campoV(const RicettaT& r, int n);

// Rows of the open counter's recipe table (0 when there is none).
int contaRicette();

// Deletes the row of `codice`, when there is one.
void eliminaRicetta(int codice);

} // namespace qz::ricette
