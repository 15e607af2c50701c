/*
 * Drives a LocalScreen, a grid of 25 rows by 80 columns counted from 1, and reads it back through
 * its cells, row texts and cursor. Text goes in at the cursor; rows 1 to 24 scroll as one area,
 * while row 25 stands apart and wraps onto itself. Cells written or blanked take the colours set
 * at that moment. A generation number grows with each change tested here.
 */
#include "console/local_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwell {
namespace {

// The row's text without its trailing blanks.
std::string shown(const LocalScreen& screen, int row) {
    // Leading blanks stay, so an expected text of 78 blanks and "AB" also proves the columns.
    std::string text = screen.rowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A glyph in column 80 leaves the cursor there, and the wrap waits for the next glyph: from row 5,
// column 79, "AB" ends at 5,80 and only the C of "ABC" goes to row 6. A line end during that wait
// moves down one row, not two, and char 29 drops the wait without moving to column 79.
TEST(LocalScreenWrite, PlacesTextByTheLocalRules) {
    const std::string full(80, 'x');
    const struct {
        const char* name;
        int startRow, startColumn;
        std::string text;
        int row, column;       // cursor afterwards
        int checkRow;          // a row to look at
        std::string rowShows;  // its text, trailing blanks dropped
    } cases[] = {
        {"plain text", 1, 1, "HELLO", 1, 6, 1, "HELLO"},
        {"line end", 1, 1, "AB\rCD", 2, 3, 2, "CD"},
        {"char 29 steps left and overwrites", 1, 1, "ABC\x1d\x1dx", 1, 3, 1, "AxC"},
        {"char 29 stops at column 1", 3, 1, "\x1d\x1dQ", 3, 2, 3, "Q"},
        {"glyphs 0-31 are placed", 1, 1, std::string("\x01\x07\x0a", 3), 1, 4, 1,
         std::string("\x01\x07\x0a", 3)},
        {"column 80 holds the cursor", 5, 79, "AB", 5, 80, 5, std::string(78, ' ') + "AB"},
        {"the next glyph wraps", 5, 79, "ABC", 6, 2, 6, "C"},
        {"full line and line end take one row", 1, 1, full + "\r" + "N", 2, 2, 2, "N"},
        {"char 29 after column 80 steps back onto it", 7, 80,
         "A\x1d"
         "B",
         7, 80, 7, std::string(79, ' ') + "B"},
        {"full row 24 does not scroll", 24, 1, full, 24, 80, 24, full},
        {"line end on row 24 scrolls", 24, 1, "LAST\rNEW", 24, 4, 23, "LAST"},
        {"wrap on row 24 scrolls", 24, 80, "AB", 24, 2, 23, std::string(79, ' ') + "A"},
        {"line end on row 25 stays on row 25", 25, 1, "STATUS\rS2", 25, 3, 25, "S2ATUS"},
        {"wrap on row 25 comes back to its start", 25, 80, "AB", 25, 2, 25,
         "B" + std::string(78, ' ') + "A"},
        {"high bytes are glyphs", 2, 1, "\xb3\xc4\xda", 2, 4, 2, "\xb3\xc4\xda"},
        {"a long text runs on over rows", 1, 41, std::string(120, 'a') + std::string(40, 'b'), 3,
         41, 3, std::string(40, 'b')},
        {"a run ends at a line end inside it", 4, 78, "ABCD\rE\x1d" "F", 6, 2, 5, "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalScreen screen;
        screen.setCursor(c.startRow, c.startColumn);
        // The last case traced: A, B and C fill columns 78 to 80 of row 4, D wraps to row 5, the
        // line end goes to row 6, and F overwrites E there, so the cursor ends at 6,2.
        screen.write(c.text);
        EXPECT_EQ(screen.cursorRow(), c.row);
        EXPECT_EQ(screen.cursorColumn(), c.column);
        EXPECT_EQ(shown(screen, c.checkRow), c.rowShows);
    }
}

TEST(LocalScreenWrite, ScrollingMovesRowsOneToTwentyFourOnly) {
    LocalScreen screen;
    for (int row = 1; row <= 24; ++row) {
        // Placing the cursor for each row, rather than writing line ends, fills row 24 without
        // scrolling.
        screen.setCursor(row, 1);
        screen.write("R" + std::to_string(row));
    }
    screen.setCursor(25, 1);
    screen.write("STATUS");
    screen.setCursor(24, 1);
    // This line end drops R1, moves R2 to R24 up by one and leaves row 24 blank.
    screen.write("\r");
    EXPECT_EQ(shown(screen, 1), "R2");
    EXPECT_EQ(shown(screen, 23), "R24");
    EXPECT_EQ(shown(screen, 24), "");
    EXPECT_EQ(shown(screen, 25), "STATUS");
}

// Values out of range are cut to their low bits, five for the foreground and three for the
// background: 9 is stored as 1, 32 on 8 as 0 on 0, and -1 on -1 as 31 on 7.
TEST(LocalScreenColours, CellsTakeTheCurrentColours) {
    const struct {
        int foreground, background;
        int storedForeground, storedBackground;
    } cases[] = {
        {7, 0, 7, 0},       {15, 1, 15, 1}, {31, 7, 31, 7},
        {16 + 4, 9, 20, 1}, {32, 8, 0, 0},  {-1, -1, 31, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
        LocalScreen screen;
        screen.setColours(c.foreground, c.background);
        screen.write("A");
        const ScreenCell expected{'A', static_cast<uint8_t>(c.storedForeground),
                                  static_cast<uint8_t>(c.storedBackground)};
        EXPECT_EQ(screen.cell(1, 1), expected);
        EXPECT_EQ(screen.foreground(), c.storedForeground);
        EXPECT_EQ(screen.background(), c.storedBackground);
    }
}

TEST(LocalScreenColours, ScrolledInRowAndClearUseTheCurrentColours) {
    LocalScreen screen;
    screen.setColours(14, 1);
    screen.setCursor(24, 1);
    screen.write("\r");
    // Nothing was ever written at column 40, so its colours can only come from the scroll.
    EXPECT_EQ(screen.cell(24, 40), (ScreenCell{' ', 14, 1}));

    screen.setColours(2, 4);
    screen.setCursor(10, 10);
    screen.clear();
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    // Unlike a scroll, clearing reaches row 25 too.
    for (int row : {1, 13, 25}) {
        EXPECT_EQ(screen.cell(row, 1), (ScreenCell{' ', 2, 4}));
        EXPECT_EQ(screen.cell(row, 80), (ScreenCell{' ', 2, 4}));
    }
}

// Row and column are clamped separately: -5,40 becomes 1,40 and keeps its column.
TEST(LocalScreenCursor, PlacementIsClampedAndHidingIsKept) {
    const struct {
        int row, column, clampedRow, clampedColumn;
    } cases[] = {{1, 1, 1, 1}, {25, 80, 25, 80}, {0, 0, 1, 1}, {26, 81, 25, 80}, {-5, 40, 1, 40}};
    LocalScreen screen;
    for (const auto& c : cases) {
        screen.setCursor(c.row, c.column);
        EXPECT_EQ(screen.cursorRow(), c.clampedRow);
        EXPECT_EQ(screen.cursorColumn(), c.clampedColumn);
    }
    EXPECT_FALSE(screen.cursorHidden());
    screen.hideCursor();
    // Clearing homes the cursor but must not make a hidden one visible.
    screen.clear();
    EXPECT_TRUE(screen.cursorHidden());
    screen.showCursor();
    EXPECT_FALSE(screen.cursorHidden());
}

TEST(LocalScreenGeneration, GrowsWithEveryChange) {
    // All changes run in order on this one screen, so "show" finds the cursor that "hide" has just
    // hidden.
    LocalScreen screen;
    const struct {
        const char* name;
        void (*change)(LocalScreen&);
    } changes[] = {
        {"write", [](LocalScreen& s) { s.write("A"); }},
        {"line end", [](LocalScreen& s) { s.newLine(); }},
        {"cursor", [](LocalScreen& s) { s.setCursor(3, 3); }},
        {"colours", [](LocalScreen& s) { s.setColours(1, 2); }},
        {"clear", [](LocalScreen& s) { s.clear(); }},
        {"hide", [](LocalScreen& s) { s.hideCursor(); }},
        {"show", [](LocalScreen& s) { s.showCursor(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        const uint64_t before = screen.generation();
        c.change(screen);
        EXPECT_GT(screen.generation(), before);
    }
    const uint64_t before = screen.generation();
    // Empty text changes nothing, so the number must stay equal.
    screen.write("");
    EXPECT_EQ(screen.generation(), before);
}

TEST(LocalScreenCells, OutOfRangeReadsAreSafe) {
    LocalScreen screen;
    screen.write("Z");
    // A cell read is clamped to the nearest cell, here 1,1 with its Z, whereas a row text out of
    // range is empty. A valid row gives all 80 characters even when blank.
    EXPECT_EQ(screen.cell(0, 0).character, 'Z');
    EXPECT_EQ(screen.rowText(0), "");
    EXPECT_EQ(screen.rowText(26), "");
    EXPECT_EQ(screen.rowText(25).size(), 80u);
}

}  // namespace
}  // namespace tarnwell
