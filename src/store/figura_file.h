#pragma once
// A picture file checked by its bytes before it is decoded. The decoders
// fill the rows a short file lacks with whatever memory held, so a file cut
// short must be refused before it is drawn.
#include <QString>

namespace qz {

// Why the picture file cannot be taken whole, in the user's words; empty
// when nothing is wrong that its bytes show. A BMP must hold the pixel rows
// its header declares; other formats are left to their decoder.
QString difettoFileImmagine(const QString& percorso);

} // namespace qz
