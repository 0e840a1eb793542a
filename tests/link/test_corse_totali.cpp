// The totals reception runs (partial and read-and-zero, PLU and operators)
// against a scale that answers badly.
#include "corse_guaste.h"

namespace {

TEST_F(CorseGuaste, EveryTotalsRunAgainstEveryWayOfAnsweringBadly) { provaCorse(*this, true); }

} // namespace
