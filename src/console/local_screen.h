// The sysop's local screen as a grid of cells: 80 columns by 25 rows, rows 1
// to 24 for the session's text (they scroll) and row 25 for the status line
// (it never scrolls with them). This is the model the door writes into; the
// console draws it (or, headless, only keeps it).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

struct ScreenCell {
    uint8_t character = ' ';
    uint8_t foreground = 7;  // 0-15, plus 16 for blinking
    uint8_t background = 0;  // 0-7
    bool operator==(const ScreenCell&) const = default;
};

class LocalScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    static constexpr int kTextRows = 24;  // rows 1-24 scroll; row 25 stays

    LocalScreen();

    // Writes bytes at the cursor in the current colours. Character 29 moves
    // the cursor one column left (not past column 1); character 13 ends the
    // line. Every other byte is placed as a glyph; after column 80 the text
    // continues on the next row. A line end on row 24 scrolls rows 1-24 up;
    // on row 25 the cursor goes back to the start of row 25.
    //
    // The wrap is deferred: a glyph in column 80 leaves the cursor there, and
    // only the next glyph moves on to the next row. So a full 80-column line
    // followed by a line end takes one row, not two, and a full row 24 does
    // not scroll the screen. Character 29 in that state steps back onto
    // column 80 itself; setCursor() and a line end cancel it.
    void write(std::string_view text);
    // Moves to the start of the next line, scrolling as write() does.
    void newLine();
    // Row 1-25, column 1-80; values outside are clamped.
    void setCursor(int row, int column);
    void hideCursor() {
        cursorHidden_ = true;
        ++generation_;
    }
    void showCursor() {
        cursorHidden_ = false;
        ++generation_;
    }
    bool cursorHidden() const { return cursorHidden_; }
    // Local colour numbers: text 0-31 (16 and up blink), background 0-7
    // (higher values are taken modulo 8).
    void setColours(int foreground, int background);
    // Blanks the whole screen in the current colours; the cursor goes home.
    void clear();

    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    // The cell at row 1-25, column 1-80 (values outside are clamped).
    const ScreenCell& cell(int row, int column) const;
    // The characters of one row (80 bytes; empty for a row outside 1-25), for
    // tests and for headless logs.
    std::string rowText(int row) const;
    // Grows with every change, so that a renderer draws only when needed.
    uint64_t generation() const { return generation_; }

private:
    void scrollTextRows();
    ScreenCell blankCell() const;

    std::array<std::array<ScreenCell, kColumns>, kRows> cells_{};
    int row_ = 1;
    int column_ = 1;
    bool wrapPending_ = false;  // a glyph went into column 80; see write()
    int foreground_ = 7;
    int background_ = 0;
    bool cursorHidden_ = false;
    uint64_t generation_ = 0;
};

}  // namespace tarnwell
