#pragma once
// Conversion of pictures into display picture files and back.
//
// A display picture file is a 6-byte header (width, height of one frame and
// number of frames, each 16 bits big-endian) followed by the 16-bit pixel
// words that PIXPACK writes (low byte first; blue 15-11, green 10-5, red
// 4-0), rows top to bottom, frames one under the other.
//
// PIXPACK does the packing: the picture goes to APPOGGIO/TEMP.bmp, PIXPACK
// runs on APPOGGIO and leaves TEMP.bin there. All conversions share those
// two files: one conversion at a time.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

class QLabel;

namespace qz {

// The 6-byte header: the low 16 bits of each value, high byte first.
QByteArray intestazioneImmagineBin(int32_t larghezza, int32_t altezza, int32_t fotogrammi);

// The full path of PIXPACK in the program folder ("" when none is there).
QString percorsoPixpack();

// The conversions return true when they wrote their file; otherwise
// *motivo (when given) says why, in the user's words, and no file is left.
// A TEMP.bmp or TEMP.bin that cannot be deleted (another run's, another
// account's) stops them: it is never taken for this run's work.

// Writes the picture as a BMP, put in place only when written whole (a full
// disk leaves no part of a picture); false with *motivo (when given) in the
// user's words.
bool SCRIVI_BMP(const QImage& figura, const QString& file, QString* motivo = nullptr);

// sorgente and destinazione are file names inside WORKIMG. Stretches the
// picture to larghezza x altezza and writes the display picture file
// (one frame). Empty names, a zero size or a missing source write nothing;
// the destination is deleted first, so a failed conversion leaves none.
bool CONVERTI_IN_BIN(const QString& sorgente, const QString& destinazione,
                     int32_t larghezza, int32_t altezza, QString* motivo = nullptr);

// Paints the display picture file fileBin (full path; its own header is
// skipped, not read) into a larghezza x altezza picture, shows it in the
// box (may be null; it ends hidden) and saves it as the BMP file fileBmp.
// A missing display file writes nothing. True when the BMP was written
// whole; a failure is logged, leaves an old BMP as it was and sets *motivo.
bool CONVERTI_IN_BMP(QLabel* box, const QString& fileBin, const QString& fileBmp,
                     int32_t larghezza, int32_t altezza, QString* motivo = nullptr);

// Frame k (1-10) of the advertising animation: its file name in WORKIMG,
// or empty when the frame is not part of it. Element 0 is never used.
extern std::array<QString, 11> FotogrammiPubblicita;

// Stretches every named frame to larghezza x altezza, stacks them in k
// order and writes the animation file destinazione (full path) with the
// number of frames in its header. The label (may be null) shows the
// writing's progress. No frame named: nothing is written. The destination
// goes only once the frames are read, so it may share a frame's name.
bool GENERA_PUBBLICITA(const QString& destinazione, int32_t larghezza, int32_t altezza,
                       QLabel* etichetta, QString* motivo = nullptr);

// Writes the display picture file destinazione (full path): the header,
// then PIXPACK's output tempBin, which must hold exactly larghezza x altezza
// x fotogrammi pixels; anything else is refused and no file is left. The
// label (may be null) shows the progress every 15,000 bytes.
bool SCRIVI_IMMAGINE_BIN(const QString& destinazione, int32_t larghezza, int32_t altezza,
                         int32_t fotogrammi, const QString& tempBin, QLabel* etichetta,
                         QString* motivo = nullptr);

// The pauses the conversions make while the picture settles (200 ms as
// built); tests shorten them. The wait for PIXPACK is not affected.
void impostaPauseConversione(int ms);

} // namespace qz
