#pragma once
// The transmit queue builders: each turns rows of the open database
// (Archivio) into scale messages and appends them to MESSTX with
// ACCODA_MESSTX, in the order the scale expects. The caller empties the
// queues first (SVUOTA_MESSAGGI). Builders that walk many records look at
// `stop` before each record and let the window process its events between
// records; a stop empties both queues. Database failures (db::Error) reach
// the caller; what was queued before them stays queued.
#include <QByteArray>
#include <cstdint>

namespace qz {

// Groups the appends of one build into one commit on Archivio.DB (a queue
// of thousands of rows is written at once). Unlike qz::db::Transaction it
// commits also when a failure unwinds it: rows queued before a failure stay.
// Does nothing when a transaction is already open.
class CodaInTransazione {
public:
    CodaInTransazione();
    ~CodaInTransazione();
    CodaInTransazione(const CodaInTransazione&) = delete;
    CodaInTransazione& operator=(const CodaInTransazione&) = delete;
private:
    bool mia_ = false;
};

// PLUs of the current counter: selezione 0 all, > 0 that code only,
// SEL_PLU_VARIATI only the fields whose change-mask position is "1".
void PREPARA_PLU(int32_t selezione, const bool& stop);

// Settings of scale idBilancia: parte 99 every part, or one request kind
// 41 to 45. prefisso is the first index character of the settings rows (0).
void PREPARA_DATI_BILANCIA(int16_t idBilancia, int prefisso, int parte);
// The eight operator names of the counter of scale idBilancia (empties the
// queues itself, as the scale must exist first).
void PREPARA_OPERATORI(int16_t idBilancia, int prefisso);
// The scale protocol has no tare message: nothing is queued.
void PREPARA_TARE(int16_t idBilancia);

// Sheets of the current counter: selezione > 0 that sheet, else all.
void PREPARA_LOTTI(int32_t selezione, const bool& stop);
// Nutrition rows of 40 characters go only to model 4 (`modello`).
void PREPARA_NUTRIZIONALI(int32_t selezione, int16_t modello, const bool& stop);
// Recipes: selezione > 0 that recipe, SEL_RICETTE_VARIATE the saved-since
// ones (mask thirty "1" or none), else all.
void PREPARA_RICETTE(int32_t selezione, const bool& stop);

// Empties both queues and runs the builder of a request kind; returns the
// number of rows queued. For the settings kinds idBilancia names the scale.
int PREPARA_RICHIESTA(int16_t tipo, int32_t selezione, int16_t idBilancia, int16_t modello,
                      const bool& stop);

// One-character code of a header line count: "1".."9" for 2..10, else "0".
QByteArray CODICE_LINEE(int n);

// The scale's picture sits in the queue as three rows: "p", a marker naming
// the scale, "r". The marker is never sent: the send loop uploads the
// picture of the scale it is sending to (INVIA_LOGO_BILANCIA) in place of
// the three rows.
QByteArray MARCA_LOGO(int16_t idBilancia);
bool E_MARCA_LOGO(const QByteArray& riga);
// True when rows i, i+1, i+2 are the picture group.
bool E_GRUPPO_LOGO(const QByteArray& riga1, const QByteArray& riga2, const QByteArray& riga3);

} // namespace qz
