#pragma once
// The partial totals of one scale, read without zeroing: the requests of a
// refresh and the storing of each answer into VENDPLUTEMP and VENDOPTEMP.
// Widget-free; the partial totals window drives the exchange.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qz {

// Requests of a refresh: 1 to 2000 ask PLU n, 2001 to 2009 operator n - 2000.
constexpr int RICHIESTE_PARZIALI = 2009;

// Appends request n (read, not zeroed) to MESSRX with an empty answer.
void ACCODA_RICHIESTA_PARZIALE(int16_t n);

// How an answer is taken: no data (empty, "E0" to "E4", two bytes 0),
// an operator record (longer than 64 bytes) or a PLU record.
enum class TipoRispostaParziale { Nessuna, Operatore, Plu };
TipoRispostaParziale tipoRispostaParziale(const QByteArray& risposta);

// One VENDPLUTEMP row from a PLU record, or nothing (code 0, no sale
// operations, a code beyond 16 bits).
void REGISTRA_PARZIALE_PLU(const QByteArray& risposta);
// One VENDOPTEMP row from an operator record, or nothing (no operations,
// a number beyond 16 bits, or a number of 0 or below when the current
// counter exists). The name, blank-filled to 20: the current counter's
// NomeOP01 to NomeOP08, "SINGLE TICKET" from 9 on, 20 blanks when the
// counter is missing.
void REGISTRA_PARZIALE_OPERATORE(const QByteArray& risposta);

// The name stored with operator idOp; false when the record is dropped.
bool nomeOperatoreParziale(int16_t idOp, QString& nome);

} // namespace qz
