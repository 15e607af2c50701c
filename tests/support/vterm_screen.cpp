/*
 * Runs door output through libvterm and reads back the cells, colours and cursor that result. One
 * feeding method converts code page 437 and the other passes UTF-8 as it is, but both write to the
 * same emulator, so a query sees the effect of everything fed so far. Callers count rows and
 * columns from 1 and libvterm from 0, so queries shift by one on the way in or out.
 */
#include "support/vterm_screen.h"

#include <vterm.h>

#include "common/cp437.h"

namespace tarnwell::testing {

VtermScreen::VtermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    // The screen layer belongs to vt_, so freeing vt_ releases it too. It has to be reset before
    // the first input.
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::feed(std::string_view bytes) {
    // The door sends code page 437; the emulator takes UTF-8, so bytes above
    // 127 are converted on the way in, as a CP437 terminal would show them.
    const std::string utf8 = cp437ToUtf8(bytes);
    vterm_input_write(vt_, utf8.data(), utf8.size());
}

void VtermScreen::feedUtf8(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
}

std::string VtermScreen::text(int row, int column, int length) const {
    std::string out;
    for (int c = column; c < column + length && c <= columns_; ++c) {
        VTermScreenCell cell;
        VTermPos pos{row - 1, c - 1};
        if (!vterm_screen_get_cell(screen_, pos, &cell)) continue;
        // A cell that nothing was written to holds 0; reading it as a space keeps later characters
        // at their column.
        const uint32_t ch = cell.chars[0];
        out += ch == 0 ? std::string(" ") : utf8Encode(ch);
    }
    return out;
}

std::string VtermScreen::row(int row) const {
    std::string line = text(row, 1, columns_);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string VtermScreen::dump() const {
    std::string out;
    for (int r = 1; r <= rows_; ++r) out += row(r) + "\n";
    return out;
}

namespace {

// Gives -1 for a default colour, the palette index for an indexed one and -2 for direct RGB. The
// default is tested first because libvterm's default colours carry a value too, which would
// otherwise pass for a chosen colour.
int colourIndex(const VTermColor& colour, bool isDefault) {
    if (isDefault) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;
}

}  // namespace

int VtermScreen::foreground(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return colourIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
}

int VtermScreen::background(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return colourIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
}

bool VtermScreen::blinking(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.attrs.blink != 0;
}

int VtermScreen::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int VtermScreen::cursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}

}  // namespace tarnwell::testing
