// A door made by tarnwell-makedb --door from a CSV alone: the built door,
// started in that folder with no other file, gives a whole local visit at
// the sysop's console that finds a record by its index and by a keyword.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

// A few rows of a release table as Debian's distro-info writes it: plain
// column names, trailing empty columns left out.
const char kReleases[] =
    "version,codename,series,created,release,eol,eol-lts,eol-elts\n"
    "1.1,Buzz,buzz,1993-08-16,1996-06-17,1997-06-05\n"
    "2.0,Hamm,hamm,1997-06-05,1998-07-24,2000-03-09\n"
    "7,Wheezy,wheezy,2011-02-06,2013-05-04,2016-04-25,2018-05-31,2020-06-30\n"
    "12,Bookworm,bookworm,2021-08-14,2023-06-10,2026-06-10,2028-06-30,2033-06-30\n"
    "13,Trixie,trixie,2023-06-10,2025-08-09\n";

void makeDoor(DoorProcess& door, const std::string& options = "--keywords series") {
    door.writeFile("releases.csv", kReleases);
    const std::string command = std::string(TARNWELL_BINARY_DIR) + "/tarnwell-makedb --door '" +
                                door.directory() + "' " + options + " '" +
                                door.pathOf("releases.csv") + "' RELEASES.DBF >'" +
                                door.pathOf("makedb.out") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << door.readFile("makedb.out");
    ASSERT_NE(door.readFile("makedb.out").find("tarnwell-check: ready for callers (0 warnings)."),
              std::string::npos)
        << door.readFile("makedb.out");
}

TEST(DoorMade, AVisitInTheMadeFolderFindsRecords) {
    DoorProcess door(SysopConsole::Terminal);
    makeDoor(door);
    door.start();
    ASSERT_TRUE(door.waitForSysopText(kTitlePrompt)) << door.sysopScreen().dump();
    EXPECT_TRUE(door.waitForSysopText("RELEASES")) << door.sysopScreen().dump();
    door.typeOnConsole("\r");
    ASSERT_TRUE(door.waitForSysopText(kMenuPrompt)) << door.sysopScreen().dump();
    EXPECT_TRUE(door.waitForSysopText("1.  by CODENAME")) << door.sysopScreen().dump();
    EXPECT_TRUE(door.waitForSysopText("2.  Keyword search (SERIES)")) << door.sysopScreen().dump();

    // By the index: the first letters of a code name, in any case.
    door.typeOnConsole("1\r");
    ASSERT_TRUE(door.waitForSysopText("CODENAME:")) << door.sysopScreen().dump();
    door.typeOnConsole("bookw\r");
    ASSERT_TRUE(door.waitForSysopText("Bookworm")) << door.sysopScreen().dump();
    EXPECT_TRUE(door.waitForSysopText("06/10/23")) << door.sysopScreen().dump();  // its release
    EXPECT_TRUE(door.waitForSysopText("VERSION:")) << door.sysopScreen().dump();
    door.typeOnConsole("S\r");

    // By a keyword of the series field.
    ASSERT_TRUE(door.waitForSysopText(kMenuPrompt)) << door.sysopScreen().dump();
    door.typeOnConsole("2\r");
    ASSERT_TRUE(door.waitForSysopText("Enter first keyword")) << door.sysopScreen().dump();
    door.typeOnConsole("wheez\r");
    ASSERT_TRUE(door.waitForSysopText("Enter second keyword")) << door.sysopScreen().dump();
    door.typeOnConsole("\r");
    ASSERT_TRUE(door.waitForSysopText("Wheezy")) << door.sysopScreen().dump();
    door.typeOnConsole("Q\r");
    EXPECT_TRUE(door.waitForSysopText("Returning to The Local Board")) << door.sysopScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

// Made again with a second index, the door offers its search: the files
// the first run wrote follow the table, and a visit finds a record by it.
TEST(DoorMade, MadeAgainWithASecondIndexItsSearchFindsRecords) {
    DoorProcess door(SysopConsole::Terminal);
    makeDoor(door, "--index codename");
    makeDoor(door, "--index codename --index series");
    EXPECT_NE(door.readFile("makedb.out")
                  .find("  written afresh for this run: TARNWELL.DEF DATABASE.DEF TITLE.TXT "
                        "MENU.SCR\n"),
              std::string::npos)
        << door.readFile("makedb.out");
    door.start();
    ASSERT_TRUE(door.waitForSysopText(kTitlePrompt)) << door.sysopScreen().dump();
    door.typeOnConsole("\r");
    ASSERT_TRUE(door.waitForSysopText(kMenuPrompt)) << door.sysopScreen().dump();
    EXPECT_TRUE(door.waitForSysopText("2.  by SERIES")) << door.sysopScreen().dump();
    door.typeOnConsole("2\r");
    ASSERT_TRUE(door.waitForSysopText("SERIES:")) << door.sysopScreen().dump();
    door.typeOnConsole("trix\r");
    ASSERT_TRUE(door.waitForSysopText("Trixie")) << door.sysopScreen().dump();
    door.typeOnConsole("Q\r");
    EXPECT_TRUE(door.waitForSysopText("Returning to The Local Board")) << door.sysopScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

}  // namespace
}  // namespace tarnwell::testing
