#pragma once
// The "PLU" menu's two bulk entries: the CSV export EXPPLU.CSV and the
// reset of every change mask.
#include <QByteArray>
#include <QString>

class QWidget;

namespace qz {

namespace db { class Database; }

// MnPLU(9) "ESPORTA PLU SU FILE": asks for the file name, writes the current
// counter's PLUs, shows "FINITO!". A failure is shown and logged under "ERRORE".
void ESPORTA_PLU(QWidget* main);
// MnPLU(10) "SEGNA TUTTI I PLU VARIATI": after "Confermi tutti i PLU
// modificati?" sets every CampiModificati of the current counter to thirty
// "0" (all-or-nothing), then "COMPLETATO!".
void SEGNA_TUTTI_PLU_VARIATI(QWidget* main);

// The export's header line (without CR LF).
QByteArray intestazioneEsportaPlu();
// Writes the counter's PLU table to path, ordered by Cod. Returns the number
// of rows written; 0 rows writes no file. Throws qz::db::Error (engine or
// file failure); lines written before a failure stay in the file.
int scriviEsportaPlu(db::Database& db, int banco, const QString& path);

} // namespace qz
