#pragma once
// What the transmit and reception windows' tests set up alike.
#include <gtest/gtest.h>

#include "testsupport.h"

namespace linkuitest {

// The shared records a link window reads, as a fresh start leaves them:
// counter 1, scale 1 current (also in the settings), colours set.
void statoIniziale();

// The program started in a folder of its own and the administrator logged
// in, with scale 3 (127.0.0.2:2003, counter 1) beside scale 1.
struct ProgrammaAvviato {
    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    ::testing::AssertionResult avvia();
};

} // namespace linkuitest
