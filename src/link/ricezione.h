#pragma once
// Reception from a scale: the read requests of every kind, the item loop
// that sends them over the link and stores the answers in MESSRX, the
// programming answer parser (ELABORA_RISPOSTE) and the totals parsers.
// Widget-free: the reception window drives the loop and shows its progress.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "link.h"

namespace qz {

// ---- Requests --------------------------------------------------------------

// The read requests of one item, exactly as queued and sent (CR LF included).
QList<QByteArray> RICHIESTE_PLU(int32_t codice);            // 22, price first
QList<QByteArray> RICHIESTE_LOTTI(int32_t codice);          // 10
QList<QByteArray> RICHIESTE_NUTRIZIONALI(int32_t codice);   // 10
QList<QByteArray> RICHIESTE_RICETTE(int32_t codice);        // 73, font row first
// Scale settings request n (1 to 19); empty outside.
QByteArray RICHIESTA_BILANCIA(int n);
// Totals request: n 1-2000 a PLU, 2001-2009 operator n - 2000; azzera
// not 0 reads and zeroes ("C"), else reads ("R").
QByteArray RICHIESTA_TOTALI(int16_t n, int16_t azzera);

// The requests of item n of a run of a kind, probe first.
QList<QByteArray> RICHIESTE_ELEMENTO(int16_t tipo, int n);
// Every reception run: the programming kinds in the order of the window's
// buttons, then the four totals runs.
const QList<int16_t>& TIPI_RICEZIONE();

// The same, appended to MESSRX with an empty answer.
void ACCODA_RICHIESTE_PLU(int32_t codice);
void ACCODA_RICHIESTE_LOTTI(int32_t codice);
void ACCODA_RICHIESTE_NUTRIZIONALI(int32_t codice);
void ACCODA_RICHIESTE_RICETTE(int32_t codice);
void ACCODA_RICHIESTE_BILANCIA(int n);
void ACCODA_RICHIESTA_TOTALI(int16_t n, int16_t azzera);

// ---- Answers ---------------------------------------------------------------

// True when the answer carries no data: empty, an error answer ("E0" to
// "E4") or two bytes 0 at its start.
bool RISPOSTA_VUOTA(const QByteArray& risposta);
// The form an answer is kept in MESSRX: the text before its CR LF (an
// answer cut short by the wait, without CR LF, as it came); an answer
// shorter than three bytes becomes "E1  " so that the parser passes over it.
QByteArray RISPOSTA_DA_MEMORIZZARE(const QByteArray& risposta);
// Writes the answer of MESSRX row idmess (cut to the column's 250 bytes).
void MEMORIZZA_RISPOSTA(qint64 idmess, const QByteArray& risposta);

// ---- Programming answer parser ---------------------------------------------

// Reads the rows of MESSRX in queue order and writes the answers into the
// current counter's PLU_, RICETTE_, NUTRIZIONALI_, TRACCIABILITA_ tables or
// into the current scale's BILANCE row, creating missing PLUs, recipes and
// sheets. Each record is written all-or-nothing; a value that does not fit
// its column is left out and logged under "ERRORE". `eventi` (optional)
// runs after each row. A database failure rolls the record back and
// reaches the caller as db::Error.
void ELABORA_RISPOSTE(const std::function<void()>& eventi = {});

// ---- Sales totals ----------------------------------------------------------

// One PLU totals record (positions 1-62 of the answer).
struct RecordTotaliPlu {
    int16_t Cod = 0;
    QString Descrizione1;   // the 16 characters as they stand
    double NumOP = 0, TotOP = 0, NumST = 0, TotST = 0, NumSC = 0, TotSC = 0, Qta = 0;
};
// One operator totals record (positions 1-65).
struct RecordTotaliOperatore {
    int16_t IdOp = 0;
    double NumOP = 0, TotOP = 0, NumRE = 0, TotRE = 0, NumST = 0, TotST = 0,
           NumSC = 0, TotSC = 0, TotGEN = 0, Scontrini = 0;
};
// Cut an answer into a record. False when it holds none (code 0, or no
// sale operations); a code or operator number outside 16 bits throws
// db::Error(6).
bool LEGGI_TOTALI_PLU(const QByteArray& risposta, RecordTotaliPlu& r);
bool LEGGI_TOTALI_OPERATORE(const QByteArray& risposta, RecordTotaliOperatore& r);
// "Operatore n.3" or "SINGLE TICKET" (9 and above), blank-filled to 20.
QString NOME_OPERATORE_TOTALI(int16_t idOp);
// The day written into the stored totals: "dd/mm/yyyy".
QString GIORNO_TOTALI();

// Store one answer: partial not 0 adds a row to VENDPLUTEMP/VENDOPTEMP;
// otherwise the row of the code (operator), day and current counter in
// VENDPLU/VENDOP gets the figures added, or a new row is made. A record
// that does not read ends the call without a trace; a database failure is
// logged under "ERRORE" together with the answer, so no zeroed figure is
// lost without a trace.
// With `rilancia` the database failure reaches the caller instead (after
// the same log lines), so that the record can be named as not stored.
void SALVA_TOTALI_PLU(int16_t parziale, const QByteArray& risposta, bool rilancia = false);
void SALVA_TOTALI_OPERATORE(int16_t parziale, const QByteArray& risposta, bool rilancia = false);

// ---- The item loop ---------------------------------------------------------

// How the answers of a run went, beside the items stored.
struct EsitoRicezione : ContoCorsa {
    bool estranea = false;     // the first item answered was no scale's: the run stopped
    bool interrotta = false;   // "Interrompi" stopped the run
    QString erroreArchivio;    // the database refused a totals record: the run stopped
    QList<int> incompleti;     // items with a request unanswered: not stored (or not whole)
    QList<int> rifiutati;      // items with an answer not of its field's form: not stored
    QList<int> nonMemorizzati; // zeroing requests that ended without a stored record
    bool completa() const
    {
        return completo() && !estranea && !interrotta && erroreArchivio.isEmpty() && incompleti.isEmpty()
               && rifiutati.isEmpty() && nonMemorizzati.isEmpty();
    }
};

// The form a whole answer to the request must have: a numeric field holds
// its digits and nothing else but blanks around them; a scale setting its
// digits where they are read as numbers; a recipe's font row a code 1 to 3
// and its attribute lines cell codes; a totals record its whole length, its
// figures and the key asked. An answer that says "no data" has every form.
ControlloForma FORMA_RISPOSTA(const QByteArray& richiesta);

// The tag the trace log's lines of a zeroing answer carry.
QString ETICHETTA_AZZERATO(int codice);

// Items of a run of a kind, and the progress bar's maximum (0: no bar).
int NUMERO_ELEMENTI(int16_t tipo);
int MASSIMO_AVANZAMENTO(int16_t tipo);

// Stores the answers of one received programming item beside its MESSRX
// rows (by the storing rule) and parses them, all in one transaction.
void ELABORA_ELEMENTO(const QList<qint64>& idmess, const QList<QByteArray>& risposte,
                      const std::function<void()>& eventi = {});

// One item of a run over an open connection: the queues emptied, its
// requests queued (then `accodato`), the probe sent and, when it brings
// data, the rest sent with `eventi` after each, the answers stored and
// parsed (totals: stored per record); then `ricevuti` grows by one. An
// answer that does not come whole in time makes the connection close and
// open again before the next request; an item whose connection is lost is
// not stored. False when the item was skipped or lost.
// An answer that does not come whole in time counts as none: a probe so
// answered skips the item, a later request leaves it not stored; an answer
// not of its field's form leaves it not stored (both noted in `esito`). A
// cut totals answer is not stored; after a zeroing request its bytes go to
// the trace log under "ERRORE" with the code. Partial totals replace the
// previous ones in the transaction of the run's first whole answer.
bool RICEVI_ELEMENTO(int16_t tipo, int n, int& ricevuti, const std::function<void()>& accodato = {},
                     const std::function<void()>& eventi = {}, EsitoRicezione* esito = nullptr,
                     const bool* stop = nullptr);

// Runs the items of a kind over an open connection (APRE_CONNESSIONE was
// called): for each item the queues are emptied, its requests queued, the
// probe sent and, when it brings data, the rest sent, the answers stored and
// parsed. `stop` is looked at before each item; `passo` (optional) runs
// after each item is queued with its number; `eventi` (optional) runs after
// each request. `ricevuti` counts the items stored. A lost connection
// (a failed reopen included) ends the loop: the result is then false.
// Writes are committed in groups (a totals record at once); a database
// failure reaches the caller as db::Error and what was complete before it stays.
// A first request without a whole answer, or three in a row, stop the run as a
// silent scale; a first item refused by its form stops it as a device that
// is no scale (esito.muta, esito.estranea).
bool CICLO_RICEZIONE(int16_t tipo, const bool& stop, int& ricevuti,
                     const std::function<void(int)>& passo = {},
                     const std::function<void()>& eventi = {}, EsitoRicezione* esito = nullptr);

} // namespace qz
