// The caller's terminal in tests: the bytes the door sent, fed into libvterm
// (a real terminal emulator), so that tests check what the caller sees
// rather than the escape codes that put it there.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace tarnwell::testing {

class VtermScreen {
public:
    explicit VtermScreen(int rows = 25, int columns = 80);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    // Feeds bytes as the terminal receives them. With utf8 false each byte
    // is one character (as a code page 437 terminal takes them).
    void feed(std::string_view bytes);
    // Feeds bytes that are UTF-8 already, as a UTF-8 terminal takes them.
    void feedUtf8(std::string_view bytes);

    // The text of a row (1-based), trailing blanks removed; characters
    // above 127 as UTF-8.
    std::string row(int row) const;
    // The text from a column (1-based) for `length` cells.
    std::string text(int row, int column, int length) const;
    // The whole screen, one row per line, for failure messages.
    std::string dump() const;
    // Colour indexes (0-7, or -1 for the default) and blink of one cell.
    int foreground(int row, int column) const;
    int background(int row, int column) const;
    bool blinking(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;

private:
    VTerm* vt_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
};

}  // namespace tarnwell::testing
