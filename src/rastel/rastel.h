#pragma once
// RASTEL: turns one picture into a display picture file of a given size.
// The picture is stretched onto an off-screen surface, saved as TEMP.bmp in
// the APPOGGIO folder, packed by PIXPACK into TEMP.bin, and the destination
// gets the 6-byte header (width, height, one frame) and TEMP.bin behind it.
#include <QString>
#include <cstdint>

namespace rastel {

// The four values of the command line.
struct Comando {
    QString sorgente;
    QString destinazione;
    int32_t larghezza = 0;
    int32_t altezza = 0;
};

// Reads the command line text (the words after the program name, as typed):
// upper-cased, split at blanks in at most three passes. A width or height
// that does not fit 32 bits reads as 0.
Comando leggiComando(const QString& riga);

// The command line text from the program's arguments (after its name):
// the arguments joined by single blanks, as the system would hand them over.
QString rigaDaArgomenti(const QStringList& argomenti);

// Sizes the surface can take: each side 1 to kLatoMassimo (the header holds
// 16 bits), at most kPixelMassimi pixels in all.
inline constexpr int32_t kLatoMassimo = 65535;
inline constexpr int64_t kPixelMassimi = int64_t(4096) * 4096;
bool misuraAccettabile(int32_t larghezza, int32_t altezza);

// The full path of a name relative to the program folder, or an empty text
// when the name could lead outside it (an absolute path, a drive, a ".."
// component, a link that leads elsewhere) or is empty. "\" separates
// folders like "/". Each existing component is matched without regard to
// case, as the names come upper-cased and the folder's files may not be.
QString percorsoNelProgramma(const QString& cartella, const QString& nome);

// The colour of the surface where the picture leaves it uncovered (the
// system's button face).
inline constexpr unsigned kSfondo = 0xF0F0F0;

// What a run came to; the program itself shows nothing and always ends with 0.
enum class Esito {
    Scritto,           // destination written
    ArgomentiNonValidi,// a name missing, a size of 0 or out of range
    NomeNonAmmesso,    // a name leading outside the program folder
    SorgenteMancante,  // no source file
    SorgenteDifettosa, // the source picture is cut short or its data are bad
    TempNonCancellabile, // an earlier run's TEMP.bmp or TEMP.bin could not be deleted
    TempBmpMancante,   // TEMP.bmp could not be written
    PixpackNonAvviato, // PIXPACK could not be started
    TempBinMancante,   // TEMP.bin did not come, or came incomplete
    ScritturaFallita,  // TEMP.bin unreadable or the destination not writable
};

// The whole run in `cartella` (the program folder) on a command line text.
// Needs a QCoreApplication for its waits. *avviso (when given) receives what
// the user must be told: why a damaged source, the hand-over files or the
// writing of the destination stopped the run; otherwise
// it stays empty.
Esito esegui(const QString& cartella, const QString& riga, QString* avviso = nullptr);

// Pauses that yield to the event loop all the while.
void ATTENDI(double millisecondi);
// Deletes a file; up to 3 tries 1500 ms apart, then gives up silently.
void ELIMINA_FILE(const QString& percorso);
// Creates a folder; an existing one is no error.
void CREA_CARTELLA(const QString& percorso);

} // namespace rastel
