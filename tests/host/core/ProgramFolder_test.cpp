/*
 * Checks that ProgramFolder::prepare fills a program folder from seed files. A copy installed
 * under the system seed folder wins over the built-in seed, and built-in seeds fill in the rest. A
 * file already in the program folder is left alone. TestHome provides the temporary home whose
 * system and program folders the test writes and reads.
 */
#include "host/core/ProgramFolder.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

using ardovan::ProgramFolder;

TEST(ProgramFolder, SeedsFromTheInstalledCopiesThenTheBuiltInOnesAndKeepsWhatIsThere) {
    testsupport::TestHome home;
    const QByteArray builtInList = ProgramFolder::seed(QStringLiteral("plugin.lst"));
    ASSERT_FALSE(builtInList.isEmpty());
    ASSERT_TRUE(ProgramFolder::seedFiles().contains(QStringLiteral("Resources/Sounds/online.wav")));

    // An administrator's installation defaults for every new user; the list is not installed.
    const QByteArray adapted = "[Ardovan]\r\nBackboneAddress=127.0.0.9\r\n";
    home.writeFile(QStringLiteral("system/ardovan/seed/defaults.ini"), adapted);
    // A member's own sound stays.
    home.writeFile(QStringLiteral("program/Resources/Sounds/online.wav"), "own");

    ASSERT_TRUE(ProgramFolder::prepare(home.programDir()));
    EXPECT_EQ(home.readFile(QStringLiteral("program/defaults.ini")), adapted);
    EXPECT_EQ(home.readFile(QStringLiteral("program/plugin.lst")), builtInList);
    EXPECT_EQ(home.readFile(QStringLiteral("program/Resources/Sounds/online.wav")), "own");
    EXPECT_FALSE(home.readFile(QStringLiteral("program/Resources/Sounds/type.wav")).isEmpty());
}
