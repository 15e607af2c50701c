// Visits from the drop files of other boards: a plain-text caller from
// PCBOARD.SYS, and a caller from CALLINFO.BBS whose security is too low.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "e2e/demo_visit.h"

namespace tarnwell::testing {
namespace {

// PCBOARD.SYS in the older layout, one 128-byte record: the local display
// at offset 0, the speed at 10 (4 characters), the name at 14 (27,
// blank-padded) and graphics at 56 ("0 ": plain text).
std::string pcboardRecord() {
    std::string record(128, ' ');
    const auto put = [&](size_t offset, const std::string& text) {
        record.replace(offset, text.size(), text);
    };
    put(0, "-1");
    put(10, "2400");
    put(14, "GRACE HOPPER");
    put(56, "0 ");
    return record;
}

TEST(DropFileVisit, PlainTextCallerFromPcBoardSearchesBySymbol) {
    DoorProcess door(SysopConsole::Terminal);
    setUpDemo(door, DemoConfig{.dropFile = "PCBOARD.SYS"});
    door.writeFile("PCBOARD.SYS", pcboardRecord());
    door.start();

    ASSERT_TRUE(door.waitForCallerBytes("<Press enter to continue>"))
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_TRUE(door.waitForCallerBytes("THE PERIODIC TABLE OF THE ELEMENTS"));
    door.sendToCaller("\r");
    ASSERT_TRUE(door.waitForCallerBytes("(1, 2, 3, or Q to exit)"));
    door.sendToCaller("2\r");
    ASSERT_TRUE(door.waitForCallerBytes("Symbol: "));
    door.sendToCaller("Au\r");
    ASSERT_TRUE(door.waitForCallerBytes("Name       : Gold"))
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_TRUE(door.waitForCallerBytes("Symbol     : Au"));
    ASSERT_TRUE(door.waitForCallerText("(B)rowse, (P)revious, (S)earch again, (Q)uit, [N]ext:"))
        << door.callerScreen().dump();
    EXPECT_TRUE(door.waitForCallerText("Name       : Gold")) << door.callerScreen().dump();

    // The sysop watches (local display -1) on the positioned local screen.
    EXPECT_TRUE(door.waitForSysopText("Name       : Gold")) << door.sysopScreen().dump();
    EXPECT_EQ(door.sysopScreen().text(25, 1, 13), "Grace Hopper ") << door.sysopScreen().row(25);

    door.sendToCaller("Q\r");
    EXPECT_TRUE(door.waitForCallerBytes(std::string("Returning to ") + kDemoBoard));
    EXPECT_EQ(door.waitForExit(), 0);
    // Plain text: the cursor is placed, but no colour sequence went down the
    // line.
    EXPECT_FALSE(std::regex_search(door.callerBytes(), std::regex("\x1b\\[[0-9;]*m")))
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

// CALLINFO.BBS, 31 lines: the name on line 1, security on line 4, colour on
// line 6, an 8-bit line on line 27 and the speed on line 31.
std::string callInfoFile(const std::string& security) {
    std::string lines[31];
    for (std::string& line : lines) line = "";
    lines[0] = "ALAN TURING";
    lines[3] = security;
    lines[5] = "COLOR";
    lines[26] = "8";
    lines[27] = "REMOTE";
    lines[30] = "2400";
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

TEST(DropFileVisit, CallerFromCallInfoBelowTheMinimumSecurityIsRefused) {
    DoorProcess door(SysopConsole::Terminal);
    door.realPauses();  // the refusal stands on both screens for its pause
    setUpDemo(door, DemoConfig{.dropFile = "CALLINFO.BBS", .minimumSecurity = "10"});
    door.writeFile("CALLINFO.BBS", callInfoFile("5"));
    door.start();

    const std::string refusal = "I am sorry, but you don't have the access to view this door.";
    ASSERT_TRUE(door.waitForCallerText(refusal)) << door.callerScreen().dump();
    EXPECT_TRUE(door.waitForSysopText(refusal)) << door.sysopScreen().dump();
    const std::string farewell = std::string("Returning to ") + kDemoBoard;
    EXPECT_TRUE(door.waitForCallerText(farewell)) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    // Refused before the database was opened: no title was shown.
    EXPECT_EQ(door.callerBytes().find("PERIODIC TABLE"), std::string::npos);
    EXPECT_NE(door.sysopBytes().find("Alan Turing"), std::string::npos);  // the status line
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

}  // namespace
}  // namespace tarnwell::testing
