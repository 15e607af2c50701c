/*
 * Checks what printing and clearing put on the caller's line and on the sysop's local screen. A
 * test sets the door's colour, position and display state, prints, then compares the exact bytes
 * sent, the rows of the local screen, or a terminal model that shows what the caller would see.
 * Position and blink belong to one print, while colours stay in the door's output state between
 * prints. The last tests cover a lost carrier and a line whose writes fail.
 */
#include "terminal/output.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "terminal/line.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;
using testing::VtermScreen;

TEST(PrintOutput, WireBytesForAnsiAndPlainCallers) {
    struct Case {
        const char* name;
        bool ansi;
        int foreground, background;
        bool blink;
        int row, column;
        const char* text;
        bool lineEnd;
        std::string wire;
    };
    // Colour numbers are added to the ANSI bases, so 7 on 1 gives 37;41. Text in its own
    // background colour would be invisible: blue on blue gets a black background, black on black a
    // white foreground, and black on red stays as it is. Row 23 with column 0 sends no cursor
    // move. With colour on, a line's CR goes before the reset and its LF after it; a plain caller
    // gets no colour codes but is still positioned.
    const Case cases[] = {
        {"positioned text", true, 7, 0, false, 3, 22, "Hi", false, "\x1b[37;40m\x1b[3;22HHi\x1b[0m"},
        {"blinking white on red", true, 7, 1, true, 0, 0, "x", false, "\x1b[37;41;5mx\x1b[0m"},
        {"blue on blue", true, 4, 4, false, 0, 0, "x", false, "\x1b[34;40mx\x1b[0m"},
        {"black on red", true, 0, 1, false, 0, 0, "x", false, "\x1b[30;41mx\x1b[0m"},
        {"black on black", true, 0, 0, false, 0, 0, "x", false, "\x1b[37;40mx\x1b[0m"},
        {"empty line", true, 7, 0, false, 0, 0, "", true, "\x1b[37;40m\r\x1b[0m\n"},
        {"row without column", true, 7, 0, false, 23, 0, "x", false, "\x1b[37;40mx\x1b[0m"},
        {"plain line", false, 7, 0, false, 5, 1, "Hello", true, "\x1b[5;1HHello\r\n"},
        {"plain text", false, 7, 0, false, 0, 0, "Hi", false, "Hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorFixture f;
        f.door.session.ansiOutput = c.ansi;
        f.door.output.foreground = c.foreground;
        f.door.output.background = c.background;
        f.door.output.blink = c.blink;
        f.door.output.printRow = c.row;
        f.door.output.printColumn = c.column;
        if (c.lineEnd) {
            printLine(f.door, c.text);
        } else {
            printText(f.door, c.text);
        }
        EXPECT_EQ(f.sent(), c.wire);
        // The row goes back to 0 after the print, so the next text follows the cursor unless it is
        // given a position of its own.
        EXPECT_EQ(f.door.output.printRow, 0);
        EXPECT_FALSE(f.door.output.blink);
    }
}

TEST(PrintOutput, BlackOnBlackTurnsWhiteForGoodButBlinkIsOneShot) {
    DoorFixture f;
    f.door.output.blink = true;
    printText(f.door, "a");
    printText(f.door, "b");
    // The second print has no ;5 because the first one used up the blink, yet it is still 37;40:
    // the corrected foreground was written back to the door's state.
    EXPECT_EQ(f.sent(), "\x1b[37;40;5ma\x1b[0m\x1b[37;40mb\x1b[0m");
    EXPECT_EQ(f.door.output.foreground, 7);
    EXPECT_EQ(f.door.output.lastOutput, "b");
}

TEST(PrintOutput, TheCallerSeesTextAtItsRowColumnAndColour) {
    DoorFixture f;
    f.door.output.foreground = 7;
    f.door.output.background = 1;
    printAt(f.door, 3, 22, "Hello");
    f.door.output.background = 0;
    printAt(f.door, 23, 15, "(B)rowse");
    auto& screen = f.callerScreen();
    EXPECT_EQ(screen.text(3, 22, 5), "Hello");
    EXPECT_EQ(screen.background(3, 22), 1);
    EXPECT_EQ(screen.text(23, 15, 8), "(B)rowse");
    EXPECT_EQ(screen.background(23, 15), 0);
    // The reset after each print leaves echoed text in the normal colours.
    f.fake.line.sent += "z";
    // "(B)rowse" fills columns 15 to 22, so the z lands in column 23. Its background is -1, the
    // terminal's default, as distinct from the 0 of an explicit black.
    EXPECT_EQ(f.callerScreen().background(23, 23), -1);
}

// A prompt ends with the local erase (29, blank, 29): the local screen takes
// 29 as a cursor left, the caller's terminal gets the cursor-left it knows,
// and both cursors end on the blank after the prompt.
TEST(PrintOutput, APromptsEraseMovesTheCallersCursorAsTheLocalOne) {
    struct Case {
        const char* name;
        bool ansi;
        std::string wire;
    };
    const Case cases[] = {
        {"ANSI caller", true, "\x1b[37;40m\x1b[23;32HEnter choice:  \x1b[D \x1b[D\x1b[0m"},
        {"plain caller", false, "\x1b[23;32HEnter choice:  \b \b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorFixture f;
        f.door.session.ansiOutput = c.ansi;
        printAt(f.door, 23, 32, "Enter choice:  " + f.door.controls.localErase);
        EXPECT_EQ(f.sent(), c.wire);
        const LocalScreen& local = f.fake.console.screen();
        EXPECT_EQ(local.rowText(23).substr(31, 17), "Enter choice:    ");
        // The 15 characters from column 32 leave the cursor at 47; the first 29 takes it to 46,
        // the blank back to 47 and the second 29 to 46 again.
        EXPECT_EQ(local.cursorColumn(), 32 + 14);  // on the blank after "Enter choice: "
        VtermScreen& caller = f.callerScreen();
        EXPECT_EQ(caller.row(23), std::string(31, ' ') + "Enter choice:");
        EXPECT_EQ(caller.cursorRow(), local.cursorRow());
        EXPECT_EQ(caller.cursorColumn(), local.cursorColumn());
    }
}

TEST(PrintOutput, OnlyATrailingEraseIsTurnedIntoCursorLefts) {
    DoorFixture f;
    f.makePlain();
    printText(f.door, "a\x1d b");
    printLine(f.door, "Again:  " + f.door.controls.localErase);  // as the chat prints it again
    // The 29 inside the first text (\x1d) goes out unchanged. In the second the erase still counts
    // as trailing, since the line end is added after it.
    EXPECT_EQ(f.sent(), "a\x1d bAgain:  \b \b\r\n");
    // The text is remembered with its 29s, not as the bytes sent, so printing it again can
    // translate the erase afresh for the caller.
    EXPECT_EQ(f.door.output.lastOutput, "Again:  " + f.door.controls.localErase);
}

TEST(PrintOutput, LocalMirrorFollowsLocalModeAndLocalDisplay) {
    struct Case {
        const char* name;
        bool local;
        int localDisplay;
        bool shownLocally;
        bool sent;
    };
    // Of these values only -1 mirrors a remote caller's text; 1 does not. A local session shows
    // its text even at 0, as it has no other screen, and sends nothing.
    const Case cases[] = {
        {"remote, sysop watching", false, -1, true, true},
        {"remote, display off", false, 0, false, true},
        {"remote, status line only", false, 1, false, true},
        {"local session, display off", true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorFixture f;
        if (c.local) f.makeLocal();
        f.door.session.caller.localDisplay = c.localDisplay;
        printAt(f.door, 2, 5, "Mirror");
        EXPECT_EQ(f.localRow(2).substr(4, 6) == "Mirror", c.shownLocally);
        EXPECT_EQ(!f.sent().empty(), c.sent);
    }
}

TEST(ClearScreen, SendsEraseAndClearsTheLocalScreenWhenShown) {
    DoorFixture f;
    f.door.session.caller.localDisplay = 0;
    f.fake.console.screen().write("keep");
    clearScreen(f.door);
    EXPECT_EQ(f.sent(), "\x1b[2J\r");
    // With the display off only the caller's screen is cleared.
    EXPECT_EQ(f.localRow(1).substr(0, 4), "keep");
    EXPECT_EQ(f.door.session.currentFile, "Clear Screen");

    f.door.session.caller.localDisplay = -1;
    clearScreen(f.door);
    EXPECT_EQ(f.localRow(1).substr(0, 4), "    ");
    // Clearing the shown screen blanks row 1 but leaves the status line on row 25. The offsets
    // count from 0, so 34 is column 35.
    EXPECT_EQ(f.localRow(25).substr(0, 10), "John Smith");
    EXPECT_EQ(f.localRow(25).substr(34, 13), "Tarnwell 1.92");
    EXPECT_EQ(f.localRow(25).substr(54, 8), "Node:  1");
    EXPECT_EQ(f.localRow(25).substr(69, 10), "12:00:00  ");
}

TEST(PrintOutput, FossilSendsAreCheckedForCarrierAfterEachBlock) {
    DoorFixture f;
    f.makeFossil();
    printText(f.door, "one");
    EXPECT_EQ(f.sent(), "\x1b[37;40mone\x1b[0m");
    f.fake.line.carrier = false;
    EXPECT_TRUE(f.ends([&] { printText(f.door, "two"); }));
    // "two" is on the local screen before the message: the carrier is looked at after the block is
    // sent, and its loss then ends the visit.
    EXPECT_EQ(f.localRow(1).substr(0, 27), "onetwo(**CARRIER DROPPED**)");
}

TEST(PrintOutput, LineErrorsAreRetriedABoundedNumberOfTimes) {
    DoorFixture f;
    f.makePlain();
    f.fake.line.failWrites = 3;
    printText(f.door, "ok");
    EXPECT_EQ(f.sent(), "ok");
    f.fake.line.failWrites = 100;
    try {
        // Three failed writes were absorbed above, but a hundred outlast the retries. Printing may
        // only gather the bytes, so the error may come from either call and both stand inside the
        // try.
        printText(f.door, "lost");
        sendGathered(f.door);  // where the gathered bytes leave
        FAIL() << "a line that keeps failing must raise its error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.code(), ErrorCode::DeviceIoError);
    }
}

}  // namespace
}  // namespace tarnwell
