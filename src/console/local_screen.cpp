/*
 * Applies text, line ends, cursor moves and colours to the grid of screen cells. write() splits
 * its text into control bytes and runs of glyphs, and leaves row changes to newLine(), which moves
 * down, scrolls or stays on the status line. Positions are 1-based in row_ and column_ but 0-based
 * in cells_, hence the - 1 at each access.
 */
#include "console/local_screen.h"

#include <algorithm>

namespace tarnwell {

namespace {

constexpr uint8_t kCursorLeft = 29;
constexpr uint8_t kLineEnd = 13;

}  // namespace

LocalScreen::LocalScreen() {
    for (auto& row : cells_) row.fill(blankCell());
}

ScreenCell LocalScreen::blankCell() const {
    return ScreenCell{' ', static_cast<uint8_t>(foreground_), static_cast<uint8_t>(background_)};
}

void LocalScreen::write(std::string_view text) {
    if (text.empty()) return;
    const uint8_t foreground = static_cast<uint8_t>(foreground_);
    const uint8_t background = static_cast<uint8_t>(background_);
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte == kLineEnd) {
            newLine();
            ++i;
        } else if (byte == kCursorLeft) {
            if (wrapPending_) {
                wrapPending_ = false;
            } else if (column_ > 1) {
                --column_;
            }
            ++i;
        } else {
            // A run of glyphs, placed up to the end of the row.
            if (wrapPending_) newLine();
            // Taken after the pending wrap, since newLine() may change row_. It then holds for the
            // whole run, which ends at column 80 at the latest.
            ScreenCell* row = cells_[row_ - 1].data();
            for (;;) {
                row[column_ - 1] = ScreenCell{static_cast<uint8_t>(text[i]), foreground, background};
                ++i;
                // column_ stays at 80 and never becomes 81. Of 81 glyphs written from column 1,
                // the 80th sets wrapPending_ and the 81st goes through newLine() to column 1.
                if (column_ == kColumns) {
                    wrapPending_ = true;
                    break;
                }
                ++column_;
                if (i == text.size()) break;
                const uint8_t next = static_cast<uint8_t>(text[i]);
                if (next == kLineEnd || next == kCursorLeft) break;
            }
        }
    }
    ++generation_;
}

void LocalScreen::newLine() {
    wrapPending_ = false;
    column_ = 1;
    if (row_ == kRows) {
        // Row 25 is the status line: it never scrolls and never runs onto
        // another row.
    } else if (row_ == kTextRows) {
        scrollTextRows();
    } else {
        ++row_;
    }
    ++generation_;
}

void LocalScreen::scrollTextRows() {
    // Rows 2 to 24 move up by one, front to back, so no row is overwritten before it is copied.
    // Row 25 is outside the range.
    std::move(cells_.begin() + 1, cells_.begin() + kTextRows, cells_.begin());
    cells_[kTextRows - 1].fill(blankCell());
}

void LocalScreen::setCursor(int row, int column) {
    row_ = std::clamp(row, 1, kRows);
    column_ = std::clamp(column, 1, kColumns);
    wrapPending_ = false;
    ++generation_;
}

void LocalScreen::setColours(int foreground, int background) {
    // In C++ the remainder of a negative number is negative, so 32 is added before the second %:
    // -1 gives -1, then 31.
    foreground_ = ((foreground % 32) + 32) % 32;
    background_ = ((background % 8) + 8) % 8;
    ++generation_;
}

void LocalScreen::clear() {
    cells_[0].fill(blankCell());
    std::fill(cells_.begin() + 1, cells_.end(), cells_[0]);
    row_ = 1;
    column_ = 1;
    wrapPending_ = false;
    ++generation_;
}

const ScreenCell& LocalScreen::cell(int row, int column) const {
    return cells_[std::clamp(row, 1, kRows) - 1][std::clamp(column, 1, kColumns) - 1];
}

std::string LocalScreen::rowText(int row) const {
    if (row < 1 || row > kRows) return {};
    std::string text;
    text.reserve(kColumns);
    for (const ScreenCell& c : cells_[row - 1]) text += static_cast<char>(c.character);
    return text;
}

}  // namespace tarnwell
