/*
 * Tries curses first and falls back to the headless console, so the caller gets a console even
 * when curses cannot open.
 */
#include "platform/console_factory.h"

#include <unistd.h>

#include "platform/curses_console.h"
#include "platform/headless_console.h"

namespace tarnwell {

std::unique_ptr<Console> makeConsole() {
    if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        if (auto console = CursesConsole::open()) return console;
    }
    return std::make_unique<HeadlessConsole>();
}

}  // namespace tarnwell
