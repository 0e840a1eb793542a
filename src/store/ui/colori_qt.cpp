#include "colori_qt.h"

namespace qz {

QColor coloreVb(int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

} // namespace qz
