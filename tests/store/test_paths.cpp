/*
 * Checks that a name is joined to the program folder with one slash, and that an empty folder
 * setting means the application's own directory.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "paths.h"
#include "testsupport.h"

TEST(ProgramFolder, NamesFilesInsideIt)
{
    qztest::ProgramFolder pf;
    EXPECT_EQ(qz::inProgramFolder("LOG_TX.TXT"), pf.path() + "/LOG_TX.TXT");
}

TEST(ProgramFolder, DefaultsToTheExecutablesFolder)
{
    // Put back at the end, since the setting outlives this test.
    const QString before = qz::programFolder();
    qz::setProgramFolder(QString());
    EXPECT_EQ(qz::programFolder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(qz::inProgramFolder("ORBCFG.INI"), QCoreApplication::applicationDirPath() + "/ORBCFG.INI");
    qz::setProgramFolder(before);
}
