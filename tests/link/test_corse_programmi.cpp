// The programming reception runs (PLU, recipes, lots, nutrition, scale
// settings) against a scale that answers badly.
#include "corse_guaste.h"

namespace {

TEST_F(CorseGuaste, EveryProgrammingRunAgainstEveryWayOfAnsweringBadly) { provaCorse(*this, false); }

} // namespace
