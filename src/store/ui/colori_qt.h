#pragma once
#include <QColor>
#include <cstdint>

namespace qz {

// A colour of Colori (red + 256*green + 65536*blue) as a QColor.
QColor coloreVb(int32_t rgb);

} // namespace qz
