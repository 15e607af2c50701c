// The sysop's keys pressed on the console during a visit of the demo: F9
// turns the local view of the session off and on again, F10 opens a chat
// with the caller.
#include <gtest/gtest.h>

#include <string>

#include "e2e/demo_visit.h"

namespace tarnwell::testing {
namespace {

constexpr char kF9[] = "\x1b[20~";  // as xterm sends them
constexpr char kF10[] = "\x1b[21~";
// The last prints of a record display: the whole browse menu line after a
// seek ends with "ext:" at column 64; a step only clears the answer field.
constexpr char kMenuEnd[] = "\x1b[23;64Hext:";
constexpr char kAnswerField[] = "\x1b[23;69H";

// Sends a browse answer and waits until the door has redrawn the record and
// cleared the answer field (its last print before it reads again), so that a
// key on the console lands while the door waits for the caller.
bool stepAndSettle(DoorProcess& door, const std::string& answer, const std::string& lastPrint) {
    const size_t before = door.callerBytes().size();
    door.sendToCaller(answer);
    return door.waitUntil(
        [&] { return door.callerBytes().find(lastPrint, before) != std::string::npos; });
}

bool rowsBlank(const VtermScreen& screen, int from, int to) {
    for (int row = from; row <= to; ++row) {
        if (!screen.row(row).empty()) return false;
    }
    return true;
}

TEST(SysopKeyVisit, SnoopOffAndOnThenChatDuringABrowse) {
    DoorProcess door(SysopConsole::Terminal);
    setUpDemo(door);
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    door.start();
    const VtermScreen& sysop = door.sysopScreen();
    const VtermScreen& caller = door.callerScreen();

    ASSERT_TRUE(answer(door, "<Press enter to continue>", ""));
    ASSERT_TRUE(answer(door, "(1, 2, 3, or Q to exit)", "2"));
    ASSERT_TRUE(door.waitForCallerText("Symbol:")) << caller.dump();
    ASSERT_TRUE(stepAndSettle(door, "Cu\r", kMenuEnd));
    ASSERT_TRUE(door.waitForCallerText("Name       : Copper")) << caller.dump();
    ASSERT_TRUE(door.waitForSysopText("Name       : Copper")) << sysop.dump();

    // F9: the sysop's screen is cleared and no longer follows the session.
    door.typeOnConsole(kF9);
    ASSERT_TRUE(door.waitUntil([&] { return rowsBlank(sysop, 1, 24); })) << sysop.dump();
    ASSERT_TRUE(stepAndSettle(door, "N\r", kAnswerField));
    ASSERT_TRUE(door.waitForCallerText("Name       : Dubnium")) << caller.dump();
    EXPECT_TRUE(rowsBlank(sysop, 1, 24)) << sysop.dump();

    // F9 again: "SNOOP ON", and the next record shows on both screens.
    door.typeOnConsole(kF9);
    ASSERT_TRUE(door.waitForSysopText("SNOOP ON")) << sysop.dump();
    ASSERT_TRUE(stepAndSettle(door, "N\r", kAnswerField));
    ASSERT_TRUE(door.waitForCallerText("Name       : Darmstadtium")) << caller.dump();
    EXPECT_TRUE(door.waitForSysopText("Name       : Darmstadtium")) << sysop.dump();

    // F10: the chat greets the caller with the sysop's first name; what
    // either side types shows on both screens; the caller's ESC ends it.
    door.typeOnConsole(kF10);
    ASSERT_TRUE(door.waitForCallerBytes("Hello!  This is Sue,")) << caller.dump();
    EXPECT_TRUE(door.waitForSysopText("SysOp - Hit ESC to exit chat mode")) << sysop.dump();
    door.typeOnConsole("hi there");
    EXPECT_TRUE(door.waitForCallerText("hi there")) << caller.dump();
    door.sendToCaller("thanks");
    EXPECT_TRUE(door.waitForSysopText("thanks")) << sysop.dump();
    door.sendToCaller("\x1b");
    ASSERT_TRUE(door.waitForCallerBytes("Chat mode terminated")) << caller.dump();

    // The browse goes on where it was.
    door.sendToCaller("Q\r");
    EXPECT_TRUE(door.waitForCallerText(std::string("Returning to ") + kDemoBoard)) << caller.dump();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

}  // namespace
}  // namespace tarnwell::testing
