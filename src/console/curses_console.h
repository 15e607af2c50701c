// The console on the sysop's terminal, drawn with ncurses.
#pragma once

#include <array>
#include <memory>

#include "console/console.h"

namespace tarnwell {

class CursesConsole : public Console {
public:
    // Takes over the terminal on `inFd` and `outFd` (standard input and
    // output, or /dev/tty), or returns null when curses cannot drive it (an
    // unknown TERM, say). Only one may exist at a time. The terminal is
    // restored when the console is destroyed and at exit. SIGHUP, SIGTERM and
    // SIGINT (Ctrl-C) are left to watchStopSignals: the visit ends, and the
    // destructor restores the terminal.
    static std::unique_ptr<CursesConsole> open(int inFd, int outFd);
    ~CursesConsole() override;

    CursesConsole(const CursesConsole&) = delete;
    CursesConsole& operator=(const CursesConsole&) = delete;

    // Draws the cells that changed since the last call, then places (or
    // hides) the cursor. A terminal smaller than 80x25 shows the top left
    // part of the screen that fits; the rest is kept but not drawn.
    void present() override;
    // The next key typed on the terminal (see Console::readKey). A Ctrl-C
    // that arrives as a key is the sysop's interrupt, not a key.
    std::string readKey() override;
    bool interactive() const override { return true; }
    // The terminal's input descriptor. A key curses has read ahead is no
    // byte there: the door asks readKey until it gives none before it waits.
    WakeSource keyboardSource() const override { return {inFd_, false}; }
    bool stopRequested() override;
    bool interruptRequested() override;

private:
    explicit CursesConsole(int inFd) : inFd_(inFd) {}
    void startColours();
    void drawCell(int row, int column, const ScreenCell& cell);

    int inFd_;
    using Grid = std::array<std::array<ScreenCell, LocalScreen::kColumns>, LocalScreen::kRows>;
    Grid drawn_{};           // what the terminal shows, as far as we know
    bool redrawAll_ = true;  // the terminal's content is unknown
    uint64_t drawnGeneration_ = ~uint64_t{0};
    int colourCount_ = 0;  // 0: no colours; 8: bright shown as bold; 16
};

}  // namespace tarnwell
