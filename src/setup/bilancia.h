#pragma once
#include "database.h"
// The scale record: a BILANCE row moved into memory and back, the defaults
// of a new scale, the scale's place in a counter's slots IDBIL01..IDBIL08,
// the duplicate-address check and the first free scale number.
#include <QString>
#include <cstdint>

#include "state.h"

namespace qz {

// The scale editor's working record. The window keeps its own copy, so a
// save writes the scale it loaded whatever the shared records hold by then.
struct SchedaBilancia {
    BilanciaCorrenteT B;      // the columns; B.IP, B.Porta and B.NumeroBmpLogo are not used
    QString IP;               // column IP
    QString Porta = QStringLiteral("0"); // column Porta, as decimal text
    bool FlgNuova = false;    // the scale was missing from BILANCE when loaded
    bool FlgImmagine = false; // the picture working file holds a picture to store
    QByteArray Immagine;      // the bytes "Salva" stores: those of the picture shown, not the file's
};

// The highest scale number the scale editor opens.
constexpr int16_t NUMERO_MASSIMO_BILANCIA = 2000;

// The barcode template of a new scale and of a stored row without one.
extern const QString BARCODE_PREDEFINITO;

// The empty state: ID 0, NBanco 0, Modello -1, texts empty, numbers 0,
// NumeroMaxOP 4, address empty, port "0", both flags false.
void SVUOTA_BILANCIA(SchedaBilancia& s);
// The defaults of a new scale of counter `banco` (-1: the current counter);
// address "192.168.1.100", port "1001", ID 0.
void PREDEFINITI_BILANCIA(SchedaBilancia& s, int16_t banco);

// The scale's picture working file: the program folder, the ID as five
// digits and "LOGO.BMP".
QString FILE_IMMAGINE_BILANCIA(int16_t id);

// Loads scale `codice` (found: its row and stored picture, extracted to the
// working file; missing: the defaults of a new scale of counter `banco`,
// with the fixed texts and their attributes of the lowest-numbered stored
// scale when there is one).
// Sets FlgNuova and FlgImmagine. Throws db::Error on a database failure.
void CARICA_BILANCIA(SchedaBilancia& s, int16_t codice, int16_t banco);

// Writes the record as the row of its ID (added when missing) and copies the
// thirty fixed texts with their attributes into every other scale, all in
// one transaction; then stores the picture's bytes in IMGBIL when FlgImmagine
// is set and it holds some. A failure shows "ERRORE!" with its text in a box
// titled "ERR N." and its number and logs it under "ERRORE". True when the
// rows were written (the picture may have failed after them); false when
// nothing of the rows was written.
bool SALVA_BILANCIA(const SchedaBilancia& s);

// The counter that first lists the scale in IDBIL01..IDBIL08 (key order), 0 if none.
int16_t TROVA_BANCO_BILANCIA(int16_t id);
// Lists the scale in the first free slot of `banco`, unless a counter lists
// it already; a missing or full counter is left as it is.
void ASSOCIA_BANCO(int16_t id, int16_t banco);
// Clears every slot holding the scale in the counter that lists it first.
void DISSOCIA_BANCO(int16_t id);
// Deletes the scale's BILANCE row and its IMGBIL picture.
void ELIMINA_BILANCIA(int16_t id);
// Clears the scale's slot and deletes its row, both or neither.
void DISSOCIA_ED_ELIMINA_BILANCIA(int16_t id);

// True when another scale of counter `banco` has exactly this address
// (always false with the duplicate check switched off or no scale stored).
bool VERIFICA_IP_DOPPIO(int16_t id, int16_t banco, const QString& indirizzo);

// The first ID from 1 to 30000 with no row (0 when all are taken); logged
// under "TROVA_CODICE".
int16_t TROVA_CODICE();

// Number of BILANCE rows (0 when the table cannot be read).
int16_t CONTA_RIGHE_BILANCE();

} // namespace qz
