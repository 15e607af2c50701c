// SIGINT is the sysop's Ctrl-C: a note that the visit is to end by the
// normal return, never a hang-up and never the end of the process.
#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/headless_console.h"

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

}  // namespace
}  // namespace tarnwell
