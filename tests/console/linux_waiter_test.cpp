// The door's wait on Linux: what ends it, and what does not. Each wait that
// should end early has a limit of a minute; ending by time instead would
// show as TimeUp.
#include "console/linux_waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "console/headless_console.h"
#include "line/serial_stream.h"
#include "system/stop_signals.h"

namespace tarnwell {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kMinute{60000};
constexpr milliseconds kMoment{50};
using LineEvents = Waiter::LineEvents;
using Woken = Waiter::Woken;

// A console whose keyboard is a descriptor of the test's. Signals that
// other tests of this program raised are forgotten first: their pipe would
// end the wait.
class DescriptorConsole : public HeadlessConsole {
public:
    DescriptorConsole() { clearStopSignal(); }
    WakeSource keyboardSource() const override { return {keyboard, false}; }
    int keyboard = -1;
};

struct SocketPair {
    int door = -1, caller = -1;
    SocketPair() {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            door = ends[0];
            caller = ends[1];
        }
    }
    ~SocketPair() {
        if (door >= 0) ::close(door);
        if (caller >= 0) ::close(caller);
    }
    void hangUp() {
        ::close(caller);
        caller = -1;
    }
};

TEST(LinuxWaiter, ACallersByteEndsTheWaitOnlyWhenTheLineIsRead) {
    DescriptorConsole console;
    LinuxWaiter waiter(console);
    SocketPair line;
    ASSERT_GE(line.door, 0);
    const WakeSource source{line.door, false};
    EXPECT_EQ(waiter.wait(source, LineEvents::InputOrHangUp, kMoment), Woken::TimeUp);
    ASSERT_EQ(::write(line.caller, "x", 1), 1);
    EXPECT_EQ(waiter.wait(source, LineEvents::InputOrHangUp, kMinute), Woken::Event);
    EXPECT_EQ(waiter.wait(source, LineEvents::HangUpOnly, kMoment), Woken::TimeUp)
        << "a byte nobody reads must not end every wait";
    line.hangUp();
    EXPECT_EQ(waiter.wait(source, LineEvents::HangUpOnly, kMinute), Woken::Event);
    EXPECT_EQ(waiter.polls(), 4);
}

// A pseudo-terminal as the COM device: the caller's end closing is its
// hang-up, which ends the wait.
TEST(LinuxWaiter, APseudoTerminalsHangUpEndsTheWait) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ::setenv("TARNWELL_COM1", ::ptsname(master), 1);
    SerialStream com("COM1: 2400,N,8,1,CS,DS,CD");
    DescriptorConsole console;
    LinuxWaiter waiter(console);
    const WakeSource source = com.wakeSource();
    EXPECT_FALSE(source.carrierOnModemLine) << "a pseudo-terminal has no modem lines";
    EXPECT_EQ(waiter.wait(source, LineEvents::InputOrHangUp, kMoment), Woken::TimeUp);
    ::close(master);
    EXPECT_EQ(waiter.wait(source, LineEvents::HangUpOnly, kMinute), Woken::Event);
    com.close();
    ::unsetenv("TARNWELL_COM1");
}

// A carrier that only a modem line shows is read again within a second: the
// wait of a minute ends by time, long before its minute.
TEST(LinuxWaiter, ACarrierOnAModemLineIsLookedAtEachSecond) {
    DescriptorConsole console;
    LinuxWaiter waiter(console);
    SocketPair line;
    ASSERT_GE(line.door, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.wait({line.door, true}, LineEvents::InputOrHangUp, kMinute), Woken::TimeUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(LinuxWaiter, AKeyEndsTheWaitAndAKeyboardThatIsGoneIsWatchedNoMore) {
    int keys[2];
    ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
    DescriptorConsole console;
    console.keyboard = keys[0];
    LinuxWaiter waiter(console);
    ASSERT_EQ(::write(keys[1], "k", 1), 1);
    EXPECT_EQ(waiter.wait({}, LineEvents::InputOrHangUp, kMinute), Woken::Event);
    char key;
    ASSERT_EQ(::read(keys[0], &key, 1), 1);
    ::close(keys[1]);  // the sysop's terminal is gone
    EXPECT_EQ(waiter.wait({}, LineEvents::InputOrHangUp, kMinute), Woken::Event);
    EXPECT_EQ(waiter.wait({}, LineEvents::InputOrHangUp, kMoment), Woken::TimeUp)
        << "a keyboard that hung up must not end every wait";
    ::close(keys[0]);
}

// A pause serves nothing: a caller's byte and a key wait unread and do not
// wake it, so it sleeps its length in one poll; a hang-up and a stop
// signal end it early, with what is left of it.
TEST(LinuxWaiter, APauseIsOnePollThatOnlyAHangUpOrAStopEnds) {
    using std::chrono::nanoseconds;
    int keys[2];
    ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
    DescriptorConsole console;
    console.keyboard = keys[0];
    LinuxWaiter waiter(console);
    SocketPair line;
    ASSERT_GE(line.door, 0);
    const WakeSource source{line.door, false};
    ASSERT_EQ(::write(line.caller, "x", 1), 1);
    ASSERT_EQ(::write(keys[1], "k", 1), 1);
    EXPECT_EQ(waiter.pause(source, kMoment), nanoseconds(0));
    EXPECT_EQ(waiter.polls(), 1) << "woken by what it does not serve";
    EXPECT_EQ(waiter.pause(source, nanoseconds(0)), nanoseconds(0));
    EXPECT_EQ(waiter.polls(), 1) << "no length, no sleep";

    watchStopSignals();
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_GT(waiter.pause(source, kMinute), kMinute / 2);
    clearStopSignal();
    line.hangUp();
    EXPECT_GT(waiter.pause(source, kMinute), kMinute / 2);
    EXPECT_EQ(waiter.polls(), 3);
    ::close(keys[0]);
    ::close(keys[1]);
}

// The tests' door shortens its pauses: a minute at a thousandth is one
// poll of 60 ms that ends by time.
TEST(LinuxWaiter, AScaledPauseSleepsItsShareOfTheLength) {
    DescriptorConsole console;
    LinuxWaiter waiter(console);
    waiter.scalePauses(0.001);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.pause({}, kMinute), std::chrono::nanoseconds(0));
    EXPECT_EQ(waiter.polls(), 1);
    // Generous: the whole minute would take a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
}  // namespace tarnwell
