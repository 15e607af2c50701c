// SIGINT is the sysop's Ctrl-C: a note that the visit is to end by the
// normal return, never a hang-up and never the end of the process.
#include "system/stop_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "console/headless_console.h"
#include "system/linux_clock.h"

namespace tarnwell {
namespace {

TEST(InterruptSignal, SigintIsNotedAsAnInterruptNotAStop) {
    struct sigaction current {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &current), 0);
    if (current.sa_handler == SIG_IGN) GTEST_SKIP() << "started with SIGINT ignored; it stays so";
    watchStopSignals();
    clearStopSignal();
    HeadlessConsole console;
    EXPECT_FALSE(console.interruptRequested());

    ASSERT_EQ(::raise(SIGINT), 0);  // the process goes on
    EXPECT_TRUE(interruptSignalled());
    EXPECT_TRUE(console.interruptRequested());
    EXPECT_FALSE(stopSignalled()) << "the caller is still on line for the return";
    EXPECT_FALSE(console.stopRequested());

    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(stopSignalled());
    clearStopSignal();
    EXPECT_FALSE(interruptSignalled());
    EXPECT_FALSE(stopSignalled());
}

// Each stop signal ends a pause, so that the exit after it goes on at once.
// (An interrupt is looked at by the door's own pause: the normal return it
// gives keeps its pause.)
TEST(StopSignals, EachEndsAPauseEarly) {
    watchStopSignals();
    for (const int signalNumber : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        clearStopSignal();
        LinuxClock clock;
        std::thread board([signalNumber] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::kill(::getpid(), signalNumber);
        });
        const auto start = std::chrono::steady_clock::now();
        clock.pauseTicks(18 * 60);  // a minute
        const auto waited = std::chrono::steady_clock::now() - start;
        board.join();
        EXPECT_LT(waited, std::chrono::seconds(20)) << "the pause must end long before its minute";
    }
    clearStopSignal();
}

}  // namespace
}  // namespace tarnwell
