// The curses console on a pseudo-terminal of its own, the test playing the
// sysop's terminal on the master side.
#include "console/curses_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "system/stop_signals.h"

namespace tarnwell {
namespace {

TEST(CursesConsole, CtrlCArrivingAsAKeyIsTheSysopsInterrupt) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    ::setenv("TERM", "xterm-256color", 1);
    clearStopSignal();

    auto console = CursesConsole::open(slave, slave);
    if (console == nullptr) GTEST_SKIP() << "no terminfo entry for xterm-256color";
    // A terminal that does not turn Ctrl-C into SIGINT hands it on as a byte.
    termios modes{};
    ASSERT_EQ(::tcgetattr(slave, &modes), 0);
    modes.c_lflag &= ~ISIG;
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);
    ASSERT_EQ(::write(master,
                      "\x03"
                      "a",
                      2),
              2);

    std::string key;
    for (int round = 0; round < 5000 && key.empty(); ++round) {
        char drawn[4096];
        while (::read(master, drawn, sizeof drawn) > 0) {
        }
        key = console->readKey();
        if (key.empty()) ::poll(nullptr, 0, 1);
    }
    EXPECT_EQ(key, "a") << "Ctrl-C is no key for the caller";
    EXPECT_TRUE(console->interruptRequested());
    EXPECT_FALSE(console->stopRequested());

    console.reset();
    clearStopSignal();
    ::close(slave);
    ::close(master);
}

}  // namespace
}  // namespace tarnwell
