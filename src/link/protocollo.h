#pragma once
// The scale protocol: field encoders, frames and answer classes. Every
// message is a byte string sent exactly as built; texts travel in
// Windows-1252, one byte per character.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qz {

// Message groups: type bytes.
enum TipoMessaggio : uint8_t {
    MESS_LOGO = 4,
    MESS_PLU = 5,
    MESS_LOTTI = 6,
    MESS_TESTI_FISSI_1 = 7,     // fixed texts 01-10
    MESS_RICETTE_TESTO = 8,     // recipe text lines and font row
    MESS_RICETTE_ATTRIBUTI = 9, // recipe attribute lines
    MESS_NUTRIZIONALI = 16,     // nutrition lines of 10 characters
    MESS_TESTI_FISSI_2 = 17,    // fixed texts 11-20
    MESS_INTESTAZIONE = 20,     // also MESS_CORPO (sub 4)
    MESS_OPZIONI = 21,          // also MESS_OPERATORI (sub 2)
    MESS_TOTALI = 24,
    MESS_NUTRIZIONALI_40 = 105  // nutrition lines of 40 characters ("i")
};

// Op letters.
constexpr char OP_SCRIVI = 'W';
constexpr char OP_LEGGI = 'R';
constexpr char OP_CANCELLA = 'C';

// One-byte commands (no CR LF).
constexpr char COMANDO_P = 'p';
constexpr char COMANDO_R = 'r';
constexpr char COMANDO_S = 's';
constexpr char COMANDO_TEST = ' ';

// "OK" CR LF.
extern const QByteArray ESITO_OK;
// True when the answer begins "E0" to "E4": the scale has no data.
bool ESITO_ERRORE(const QByteArray& risposta);
// True when the answer came whole: it holds its CR LF. Anything less is no
// answer at all, whatever its bytes say.
bool RISPOSTA_COMPLETA(const QByteArray& risposta);
// A scale that lets this many requests in a row go without a whole answer
// is taken for silent: the run stops.
constexpr int SILENZI_MASSIMI = 3;

namespace protocollo {

extern const QByteArray CRLF;

// Rounded to an integer (halves away from zero), at least `cifre` digits;
// a wider value keeps all its digits, a negative one gets a leading "-".
QByteArray numeroZeri(double valore, int cifre);
// Decimal without padding.
QByteArray numero(qint64 valore);
// A single byte whose code is the value; outside 0-255 gives byte 0.
QByteArray unByte(qint64 valore);
// Windows-1252 bytes cut or padded on the right with blanks to n.
QByteArray testoSpazi(const QString& testo, int n);
// Windows-1252 bytes cut or padded on the right with byte 0 to n.
QByteArray testoZeri(const QString& testo, int n);
// "0" plus the 0-based line number: "0".."9" then ":".."@" then "A".."S".
char carattereRiga(int riga);
// Record key: the code as 6 digits with leading zeros.
QByteArray chiave(qint64 codice);

// type, sub, key, op, payload, CR LF
QByteArray frameRecord(uint8_t tipo, uint8_t sub, qint64 codice, char op,
                       const QByteArray& payload = {});
// type, sub, op, index, payload, CR LF
QByteArray frameImpostazione(uint8_t tipo, uint8_t sub, char op, const QByteArray& indice,
                             const QByteArray& payload = {});
// type, line character, "W", text, CR LF
QByteArray frameTestoFisso(uint8_t tipo, int riga, const QByteArray& testo);
// Exactly one byte.
QByteArray comandoBreve(char comando);

} // namespace protocollo
} // namespace qz
