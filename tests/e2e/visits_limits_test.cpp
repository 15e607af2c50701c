// Visits that end on the door's watch: the idle log-off, the time limit with
// its warning, and the carrier dropped in the middle of a browse.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/demo_visit.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;

// Generous: the title's credit pause and a three-second limit come first.
constexpr milliseconds kLimitTimeout{20000};

// Rows 1 to 25 run together, each 80 columns wide.
std::string screenText(const VtermScreen& screen) {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += screen.text(row, 1, 80);
    return text;
}

TEST(LimitVisit, SilentCallerIsLoggedOffAfterTheIdleMinutes) {
    DoorProcess door(SysopConsole::Terminal);
    setUpDemo(door, DemoConfig{.idleMinutes = "0.05"});  // three seconds
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    door.start();

    ASSERT_TRUE(door.waitForCallerText("<Press enter to continue>")) << door.callerScreen().dump();
    const std::string logOff = "NO INPUT IN 0.05 MINUTES! YOU'RE LOGGED OFF!";
    ASSERT_TRUE(door.waitForCallerBytes(logOff, kLimitTimeout))
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_TRUE(door.waitForCallerBytes("Time has expired!!!!"));
    EXPECT_TRUE(door.waitForCallerBytes("Returning to the board."));
    EXPECT_EQ(door.waitForExit(), 0);
    // In this order, and the sysop saw them too.
    const std::string& bytes = door.callerBytes();
    EXPECT_LT(bytes.find(logOff), bytes.find("Time has expired!!!!"));
    EXPECT_LT(bytes.find("Time has expired!!!!"), bytes.find("Returning to the board."));
    EXPECT_NE(door.sysopBytes().find("Returning to the board."), std::string::npos);
    EXPECT_EQ(bytes.find(std::string("Returning to ") + kDemoBoard), std::string::npos);
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

TEST(LimitVisit, TimeLimitWarnsThenEndsTheVisit) {
    DoorProcess door(SysopConsole::Terminal);
    setUpDemo(door, DemoConfig{.timeLimitMinutes = "0.05"});  // three seconds
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    door.start();

    const std::string warning = "** YOU HAVE 0 MINUTES REMAINING!! **";
    ASSERT_TRUE(door.waitForCallerBytes(warning, kLimitTimeout))
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_TRUE(door.waitForSysopText(warning)) << door.sysopScreen().dump();
    // The limit is checked after each print (an echoed key is none): the
    // caller keeps pressing Enter, at the title and then the menu, until the
    // door notices that the time is up.
    const std::string exceeded = "TIME LIMIT EXCEEDED! +";
    const auto deadline = std::chrono::steady_clock::now() + kLimitTimeout;
    while (!door.waitForCallerBytes(exceeded, milliseconds(300)) && !door.exited() &&
           std::chrono::steady_clock::now() < deadline) {
        door.sendToCaller("\r");
    }
    ASSERT_NE(door.callerBytes().find(exceeded), std::string::npos)
        << ::testing::PrintToString(door.callerBytes());
    const std::string farewell = std::string("Returning to ") + kDemoBoard;
    EXPECT_TRUE(door.waitForCallerText(farewell)) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_LT(door.callerBytes().find(warning), door.callerBytes().find(exceeded));
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

TEST(LimitVisit, CarrierDroppedInTheMiddleOfABrowse) {
    DoorProcess door(SysopConsole::Terminal);
    setUpDemo(door);
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    door.start();

    ASSERT_TRUE(answer(door, "<Press enter to continue>", ""));
    ASSERT_TRUE(answer(door, "(1, 2, 3, or Q to exit)", "1"));
    ASSERT_TRUE(answer(door, "Element name:", "Gold"));
    ASSERT_TRUE(door.waitForCallerText("Name       : Gold")) << door.callerScreen().dump();
    door.sendToCaller("N\r");
    // The step has redrawn the record down to its memo text: the door waits
    // in the browse menu.
    ASSERT_TRUE(door.waitForCallerText("Name       : Hafnium")) << door.callerScreen().dump();
    ASSERT_TRUE(door.waitForCallerText("Dirk Coster and George de Hevesy"))
        << door.callerScreen().dump();

    door.hangUp();
    EXPECT_EQ(door.waitForExit(), 0);
    // The notice is written at the local cursor, so it may run over a row end.
    EXPECT_NE(screenText(door.sysopScreen()).find("(**CARRIER DROPPED**)"), std::string::npos)
        << door.sysopScreen().dump();
    EXPECT_EQ(door.callerBytes().find("Returning to"), std::string::npos);
    EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
}

}  // namespace
}  // namespace tarnwell::testing
