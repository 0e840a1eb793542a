#pragma once
// The current counter and scale as the info bar shows them: the data half
// of SET_INFO, which needs no window.
#include <QString>
#include <cstdint>
#include <functional>

namespace qz {

// What SET_INFO learns before it draws.
struct InfoBilancia {
    bool letta = false;          // the cursors could be read
    QString descrizioneBanco;    // a single blank when the counter is missing
    bool trovata = false;        // a scale (current or scale 1) was loaded
    QString numero;              // label texts
    QString modello;             // empty: the model label keeps its text
    QString indirizzo;
};

// The data half of SET_INFO: the counter's description and the current scale,
// falling back to scale 1 (in memory and in the settings key ATTUALEBIL).
// For the scale found it sets BilanciaCorrente.ID and Modello and
// Connessione.IP and Porta; when none is found they keep their values.
InfoBilancia CARICA_INFO(int16_t IDBanco);

// " N." and the last three characters of the number padded with blanks, then a blank.
QString testoNumeroBilancia(int id);
// " VESTRA ", " TALMO K2 ", " BRENDO MAX ", or empty for any other code.
QString nomeModello(int modello);

// Makes the counter's first scale (in ID order) current, writes ATTUALEBIL
// and reopens the database; nothing changes when the counter has no scale.
// attesa runs after each row that belongs to another counter.
void SELEZIONA_PRIMA_BILANCIA(int16_t banco, const std::function<void()>& attesa = {});

} // namespace qz
