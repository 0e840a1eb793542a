#pragma once
// The program's database: schema and creation, upgrade, opening and closing
// of Archivio, file operations, message queues and stored pictures.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qz {

// The maker's address, printed in the receipt header of a new scale.
extern const QString INDIRIZZO_COSTRUTTORE;
extern const QString CITTA_COSTRUTTORE;

// Creation and per-counter tables.
void CREADB();
void CREA_TABELLE_BANCO(int16_t idBanco);

// Upgrade (runs before every opening), opening and closing of Archivio.
void CONTROLLA_DB();
// On failure *motivo, when given, gets the error text that went to the log.
void APRE_DB(QString* motivo = nullptr);
void CHIUDE_DB();

// File operations.
// Why a file cannot serve as the program's database (not one, locked,
// missing tables or the operators' columns read at login, pages the engine's
// quick check finds damaged), or an empty text. Only reads the file.
QString MOTIVO_ARCHIVIO_INUTILIZZABILE(const QString& percorso);
// False when the user cancelled at the first question: nothing was closed
// or changed. Otherwise the database was closed and the caller restarts.
bool CREA_NUOVO_ARCHIVIO();
void SELEZIONA_DATABASE();
void SALVA_DATABASE();
// True when the file was compacted and the database is open again; else the
// error text in *errore. The database is open on the same file afterwards
// whenever it can be; if not, ATTUALEDB still names it.
bool COMPATTA_DB(QString* errore = nullptr);
// False (the reason in motivo) when nothing was deleted.
bool ELIMINA_BANCO(int16_t idBanco, QString* motivo = nullptr);
QString LEGGI_DESCRIZIONE_BANCO(int16_t idBanco);

// Message queues (texts kept byte for byte, as sent on the wire).
void SVUOTA_MESSAGGI();
void ACCODA_MESSTX(const QByteArray& testo);
void ACCODA_MESSRX(const QByteArray& testo, const QByteArray& risposta);
void AZZERA_FLGVARIATO();
// The queue columns hold bytes as one character each; these convert.
QString queueText(const QByteArray& bytes);
QByteArray queueBytes(const QString& text);

// Pictures: scale flag true = IMGBIL (scale pictures), false = IMGART_nnn.
void SALVA_IMMAGINE_DB(int16_t cod, const QString& path, bool bilancia);
// Writes the stored picture to `path` (removes the file when none is
// stored); the bytes also go to `dati` when given.
bool ESTRAI_IMMAGINE_DB(int16_t cod, const QString& path, bool bilancia, QByteArray* dati = nullptr);
void CANCELLA_IMMAGINE_DB(int16_t cod, bool bilancia);
// The same with the picture's bytes held in memory: what a window shows is
// what it stores, whatever its file holds by then.
void SALVA_DATI_IMMAGINE_DB(int16_t cod, const QByteArray& dati, bool bilancia);

} // namespace qz
