#pragma once
// Small procedures that nearly every window uses.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "db.h"

namespace qz {

// True when the reference holds no object.
template <class T> bool VERIFICA_NULLO(const T* p) { return p == nullptr; }
template <class T> bool VERIFICA_NULLO(const std::unique_ptr<T>& p) { return !p; }
template <class T> bool VERIFICA_NULLO(const std::shared_ptr<T>& p) { return !p; }

// True when the cursor holds no object or has no rows (BOF and EOF both).
// A cursor standing past its last row is not empty.
bool VERIFICA_VUOTO(const db::Cursor* c);
inline bool VERIFICA_VUOTO(const std::unique_ptr<db::Cursor>& c) { return VERIFICA_VUOTO(c.get()); }

// True when testo is a number from minimo to massimo (both included).
// Not a number: "Non e' un numero!"; out of range: "Valore troppo
// piccolo!"/"Valore troppo grande!" with the limits; all in an error box.
// An empty text is false without a message. `intestazione`, when given,
// opens each message (the field it is about).
bool CONTROLLA_VALORE(const QString& testo, const float& minimo, float massimo,
                      const QString& intestazione = QString());

// The lines of a text file's bytes: a line ends at CR LF, LF or CR; the
// line end after the last line opens no further line.
QList<QByteArray> DIVIDI_RIGHE(const QByteArray& testo);

// True when the current counter is still `bancoCaricato`, the counter a
// window loaded its rows from. Otherwise tells the user (the window then
// reloads from the current counter) and returns false: a window must never
// write one counter's data into another counter's tables.
bool STESSO_BANCO(int16_t bancoCaricato);
// The same check for a window that reloads itself: on a change, after the
// message, `bancoCaricato` becomes the current counter and `ricarica` runs
// (so a reload that reads it sees the counter it loads from).
bool STESSO_BANCO(int16_t& bancoCaricato, const std::function<void()>& ricarica);

// 1 when bit `bit` (0 = lowest) of valore is set, else 0; bits outside 0..7 give 0.
uint8_t VERIFICA_BIT(int16_t bit, uint8_t valore);

// True when a file, a folder or a link (even one leading nowhere) stands at
// the path: something a deletion has still to remove.
bool FILE_PRESENTE(const QString& percorso);

// Creates one folder level; any failure is silent.
void CREA_CARTELLA(const QString& cartella);
// Deletes a file, trying three times 500 ms apart; silent. A file whose
// owner may not write it counts as read-only and stays.
void CANCELLA_FILE(const QString& file);
// Deletes every file of the folder (not subfolders; a link is removed, never
// followed); lets the event loop run after each file. A file that cannot be
// deleted stays. A missing folder is no error.
void SVUOTA_CARTELLA(const QString& cartella);

} // namespace qz
