#pragma once
// The nutrition and traceability sheets: a code, a description and ten short
// rows, one row of the counter's NUTRIZIONALI_ or TRACCIABILITA_ table
// (nutrition sheets also keep their row width, 10 or 40).
#include <QString>
#include <array>
#include <cstdint>

namespace qz::db { class Cursor; }

namespace qz::schede {

struct SchedaT {
    int32_t Id = 0;
    std::array<QString, 11> D;   // rows 1 to 10; 0 unused
    QString Descrizione = QStringLiteral(" ");
    int16_t LenRigo = 10;        // nutrition only
};

// Empties the record (LenRigo stays).
void pulisciScheda(SchedaT& s);

// Loads sheet `codice`; false when there is no row (the record is then a new
// sheet with that code). Rows lose their control characters only.
// Throws db::Error.
bool caricaScheda(db::Cursor& cur, bool nutrizione, SchedaT& s, int codice);

// Writes the record: a new row when `nuova`, otherwise the row stored under
// `codiceCaricato`, renumbered to s.Id. The description is cut to 40
// characters. Throws db::Error (a duplicate code among others).
void salvaScheda(db::Cursor& cur, bool nutrizione, SchedaT& s, bool nuova, int codiceCaricato);

// Deletes the row of `codice` when there is one.
void eliminaScheda(db::Cursor& cur, int codice);

// Rows of the table; 0 for no cursor.
int contaSchede(db::Cursor* cur);

} // namespace qz::schede
