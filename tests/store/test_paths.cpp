#include <gtest/gtest.h>

#include "paths.h"
#include "testsupport.h"

TEST(ProgramFolder, NamesFilesInsideIt)
{
    qztest::ProgramFolder pf;
    EXPECT_EQ(qz::inProgramFolder("LOG_TX.TXT"), pf.path() + "/LOG_TX.TXT");
}
