#include "console/console_factory.h"

#include <fcntl.h>
#include <unistd.h>

#include "console/curses_console.h"
#include "console/headless_console.h"

namespace tarnwell {

namespace {

// The controlling terminal, when it is neither standard input nor standard
// output: tcgetpgrp succeeds only on a descriptor of the controlling
// terminal.
int separateControllingTerminal() {
    if (::tcgetpgrp(STDIN_FILENO) >= 0 || ::tcgetpgrp(STDOUT_FILENO) >= 0) return -1;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!::isatty(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::unique_ptr<Console> makeConsole(bool callerOnStandardIo) {
    if (callerOnStandardIo) {
        const int tty = separateControllingTerminal();
        if (tty >= 0) {
            if (auto console = CursesConsole::open(tty, tty)) return console;
            ::close(tty);
        }
    } else if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        if (auto console = CursesConsole::open(STDIN_FILENO, STDOUT_FILENO)) return console;
    }
    return std::make_unique<HeadlessConsole>();
}

}  // namespace tarnwell
