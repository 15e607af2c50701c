/*
 * Draws the status line for names of four lengths, comparing the text of row 25 and the cells
 * behind it, and checks that the row above and the cursor are left alone. Each case gets its own
 * fixture, so no case sees what another drew.
 */
#include "supervision/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "support/door_fixture.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

// A text of `length` letters, for names of a chosen size.
std::string letters(size_t length) {
    std::string text;
    // The letters differ from column to column, so a name shifted or cut at the wrong place does
    // not compare equal.
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

// Text longer than `width` is cut, since resize works both ways.
std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

TEST(StatusLine, NameTakesColumnsOneTo34AndTheRestKeepsItsColumns) {
    const struct {
        const char* label;
        std::string lastName;  // after "John" and a blank
    } cases[] = {
        {"short", "Smith"},
        {"exactly 34", letters(34 - 5)},
        {"35", letters(35 - 5)},
        {"60", letters(60 - 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DoorFixture f;
        f.door.session.caller.lastName = c.lastName;
        f.door.session.caller.nodeNumber = " 1";
        LocalScreen& screen = f.fake.console.screen();
        screen.setCursor(24, 1);
        screen.write("the session's last row");
        // The cursor is parked away from row 25, so the checks at the end prove that it was put
        // back.
        screen.setCursor(10, 7);

        drawStatusLine(f.door);

        const std::string name = "John " + c.lastName;
        // The parts add up to the 80 columns of the row: 34 + 20 + 15 + 10 + 1.
        const std::string expected = padded(name.substr(0, 34), 34) + padded("Tarnwell 1.92", 20) +
                                     padded("Node:  1", 15) + "12:00:00  " + " ";
        EXPECT_EQ(f.localRow(25), expected);
        EXPECT_EQ(f.localRow(24), padded("the session's last row", 80));
        // The status colours reach the blanks behind the time; column 80 is
        // not written.
        for (int column = 1; column <= 79; ++column) {
            EXPECT_EQ(screen.cell(25, column).foreground, 11) << "column " << column;
            EXPECT_EQ(screen.cell(25, column).background, 1) << "column " << column;
        }
        EXPECT_EQ(screen.cell(25, 80), ScreenCell{});
        EXPECT_EQ(screen.cursorRow(), 10);
        EXPECT_EQ(screen.cursorColumn(), 7);
    }
}

}  // namespace
}  // namespace tarnwell
