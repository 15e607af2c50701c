// A door that waits for its caller sleeps: it wakes when something comes
// (a byte, a key, a hang-up, a stop signal) or when the clock next matters,
// not in slices. Counted on the fake clock, whose time passes only in the
// door's waits, and through the real platform's poll on a socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "console/headless_console.h"
#include "console/linux_waiter.h"
#include "line/linux_line_opener.h"
#include "line/posix_fossil_driver.h"
#include "line/serial_uart_ports.h"
#include "startup/startup_sequence.h"
#include "support/door_fixture.h"
#include "system/linux_clock.h"
#include "system/stop_signals.h"
#include "terminal/caller_lines.h"
#include "terminal/carrier.h"
#include "terminal/input.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

constexpr double kForever = 1e9;  // a fake wait sleeps as long as the door asks

// The caller answers `answer` three seconds after the prompt, in each line
// mode: the door sleeps through them in a few waits.
TEST(CallerWait, ADoorAtAPromptForThreeSecondsWakesAtMostTwelveTimes) {
    for (const auto& mode : testing::kLineModes) {
        SCOPED_TRACE(mode.name);
        DoorFixture f;
        mode.make(f);
        const double answeredAt = f.fake.clock.secondsOfDay + 3;
        f.fake.clock.idleStep = kForever;
        f.fake.clock.wakeAt = answeredAt;
        f.fake.clock.onIdle = [&] {
            if (f.fake.clock.secondsOfDay < answeredAt || f.fake.clock.wakeAt < 0) return;
            f.fake.clock.wakeAt = -1;
            typeAnswer(f, mode, "ok\r");
        };
        EXPECT_EQ(readLine(f.door), "ok");
        EXPECT_LE(f.fake.clock.waits, 12);
    }
}

// Started half a second into 12:00:00 with one idle minute: the deadline is
// 12:01:00, passed at 12:01:01. The wait ends there, not a second or a
// minute later.
TEST(CallerWait, TheIdleLogOffComesInTheSecondThatPassesTheDeadline) {
    DoorFixture f;
    f.makePlain();
    f.fake.clock.set(12, 0, 0);
    f.fake.clock.advance(0.5);
    f.door.config.idleMinutes = "1";
    f.fake.clock.idleStep = kForever;
    EXPECT_TRUE(f.ends([&] { readLine(f.door); }));
    EXPECT_NE(f.sent().find("YOU'RE LOGGED OFF!"), std::string::npos);
    EXPECT_LE(f.fake.clock.waits, 2);
    // The log-off's own pauses came after it.
    EXPECT_NEAR(f.fake.clock.secondsOfDay - f.fake.clock.pausedSeconds, 12 * 3600 + 61, 1e-6);
}

// A waiting door watches the caller's line for its bytes; while the sysop
// answers the F8 question only for its hang-up (the line is not read then).
TEST(CallerWait, TheF8QuestionWaitsForTheSysopAndAHangUpAlone) {
    DoorFixture f;
    f.makePlain();
    f.fake.console.pressKey(extendedKey(scan::kF8));
    int waits = 0;
    f.fake.clock.onIdle = [&] {
        if (++waits == 2) f.fake.console.pressKeys("\r");
        if (waits == 3) f.fake.line.type("x\r");
    };
    EXPECT_EQ(readLine(f.door), "x");
    ASSERT_GE(f.fake.clock.waitEvents.size(), 3u);
    EXPECT_EQ(f.fake.clock.waitEvents[0], Waiter::LineEvents::HangUpOnly);
    EXPECT_EQ(f.fake.clock.waitEvents[1], Waiter::LineEvents::HangUpOnly);
    EXPECT_EQ(f.fake.clock.waitEvents[2], Waiter::LineEvents::InputOrHangUp);
}

// The caller hangs up two seconds into a wait: the visit ends at the first
// look after it, without a wait more.
TEST(CallerWait, AHangUpDuringTheWaitEndsTheVisitAtOnce) {
    DoorFixture f;
    f.makePlain();
    const double hangUpAt = f.fake.clock.secondsOfDay + 2;
    f.fake.clock.idleStep = kForever;
    f.fake.clock.wakeAt = hangUpAt;
    f.fake.clock.onIdle = [&] {
        if (f.fake.clock.secondsOfDay >= hangUpAt) f.fake.line.carrier = false;
    };
    EXPECT_TRUE(f.ends([&] { readLine(f.door); }));
    EXPECT_EQ(f.fake.clock.waits, 1);
    EXPECT_DOUBLE_EQ(f.fake.clock.secondsOfDay, hangUpAt);
    EXPECT_EQ(f.sent().find("LOGGED OFF"), std::string::npos);
}

// A door on the real platform's line, clock and wait, its caller on the other
// end of a socket pair (raw bytes, as /RAW has them).
class SocketDoor {
public:
    SocketDoor() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_) != 0) return;
        prepareStartup(door);
        readCommandLine(door, "");
        LineSpec& line = door.session.lineSpec;
        line.commMode = CommMode::ComDevice;
        line.socketHandle = ends_[0];
        line.rawSocket = true;
        line.modemControlPort = kCom1ModemControl;
        line.modemStatusPort = kCom1ModemStatus;
        door.config.idleMinutes = "5";
        openLine(door);
        ready_ = door.line->remote() && door.line->wakeSource().descriptor >= 0;
    }
    ~SocketDoor() {
        door.line->close();
        for (int end : ends_) {
            if (end >= 0) ::close(end);
        }
    }
    bool ready() const { return ready_; }
    // The caller's end: written to, or closed to hang up.
    int& caller() { return ends_[1]; }

    HeadlessConsole console;  // stop signals as the door sees them
    LinuxClock clock;
    testing::MemoryFileSystem files;
    LinuxLineOpener lines;
    SerialUartPorts uart;
    PosixFossilDriver fossil;
    LinuxWaiter waiter{console};
    Platform platform{console, clock, files, lines, uart, fossil, waiter};
    Door door{platform};

private:
    int ends_[2] = {-1, -1};
    bool ready_ = false;
};

bool endsTheVisit(Door& door) {
    try {
        readLine(door);
    } catch (const ProgramEnd&) {
        return true;
    }
    return false;
}

TEST(CallerWaitOnASocket, ThreeSecondsAtAPromptTakeAtMostTwelvePolls) {
    SocketDoor s;
    ASSERT_TRUE(s.ready());
    std::thread caller([&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_EQ(::write(s.caller(), "ok\r", 3), 3);
    });
    const std::string answer = readLine(s.door);
    caller.join();
    EXPECT_EQ(answer, "ok");
    EXPECT_LE(s.waiter.polls(), 12);
}

// The door's pause on the real platform: the caller's byte waits unread and
// the pause sleeps through in one poll; the caller hanging up ends it with
// that poll, and the door then finds the carrier gone.
TEST(PauseOnASocket, SleepsInOnePollThatAHangUpEnds) {
    {
        SocketDoor s;
        ASSERT_TRUE(s.ready());
        s.waiter.scalePauses(0.1);  // three tenths of a second
        ASSERT_EQ(::write(s.caller(), "x", 1), 1);
        pauseSeconds(s.door, 3);
        EXPECT_EQ(s.waiter.polls(), 1);
        EXPECT_EQ(s.door.line->receive(), std::optional<uint8_t>('x')) << "still there, unread";
    }
    {
        SocketDoor s;
        ASSERT_TRUE(s.ready());
        std::thread caller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(s.caller());
            s.caller() = -1;
        });
        pauseSeconds(s.door, 60);
        caller.join();
        EXPECT_EQ(s.waiter.polls(), 1);
        EXPECT_FALSE(s.door.line->carrierPresent());
    }
}

// A hang-up or a stop signal in the middle of a wait that would last minutes
// ends the visit with the next poll. The door's thread blocks the signal
// here, so that the other thread handles it and the door's poll, not
// interrupted, is woken by the pipe the handler writes to.
TEST(CallerWaitOnASocket, AHangUpOrAStopSignalEndsTheWaitAtOnce) {
    for (const bool hangUp : {true, false}) {
        SCOPED_TRACE(hangUp ? "hang-up" : "SIGTERM");
        watchStopSignals();
        clearStopSignal();
        SocketDoor s;
        ASSERT_TRUE(s.ready());
        sigset_t term, before;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &term, &before);
        std::thread board([&] {
            ::pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (hangUp) {
                ::close(s.caller());
                s.caller() = -1;
            } else {
                ::kill(::getpid(), SIGTERM);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        const bool ended = endsTheVisit(s.door);
        board.join();
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        EXPECT_TRUE(ended);
        EXPECT_LE(s.waiter.polls(), 3);
        // Generous: a wait that ran to its limit takes a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        clearStopSignal();
    }
}

}  // namespace
}  // namespace tarnwell
