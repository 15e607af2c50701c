// SIGHUP and SIGTERM reach the door as the console's stop request: the visit
// then ends as on a lost carrier, in every line mode. Ctrl-C (SIGINT) is the
// console's interrupt: the visit ends by the normal return to the board.
#include <gtest/gtest.h>

#include <stdexcept>

#include "errors/exits.h"
#include "startup/startup_sequence.h"
#include "support/door_fixture.h"
#include "terminal/caller_lines.h"
#include "terminal/input.h"

namespace tarnwell {
namespace {

using testing::FakeConsole;
using testing::FakePlatform;

// Answers both requests from plain flags. A raised flag stays up until the test lowers it, so
// later checks see the request again.
class StoppingConsole : public FakeConsole {
public:
    bool stopRequested() override { return stop; }
    bool interruptRequested() override { return interrupt; }
    bool stop = false;
    bool interrupt = false;
};

// A door over a StoppingConsole. Members are initialised in the order they are declared, so the
// fakes and the console must stay above platform, and platform above door.
struct StoppableDoor {
    FakePlatform fake;
    StoppingConsole console;
    // The same fake line fills three places, so whatever reaches the line by one of them lands in
    // one record.
    Platform platform{console, fake.clock, fake.files, fake.line, fake.line, fake.line, fake.clock};
    Door door{platform};

    StoppableDoor() {
        prepareStartup(door);
        door.config.bbsName = "The Test Board";
        door.session.lineSpec.modemStatusPort = kCom1ModemStatus;
    }

    // A local session waiting for its caller's answers.
    void makeLocal() {
        door.session.localMode = true;
        door.session.lineSpec.commMode = CommMode::Local;
        installCallerLine(door);
        door.config.idleMinutes = "5";
    }

    // True when the step ended the program, false when it returned. Another exception, such as the
    // poll limit's runtime_error below, passes through and fails the test.
    bool ends(const std::function<void()>& step) {
        try {
            step();
        } catch (const ProgramEnd&) {
            return true;
        }
        return false;
    }
};

TEST(StopRequest, EndsTheVisitInEveryLineModeWithTheLineClosedAndNothingSent) {
    for (CommMode mode : {CommMode::Local, CommMode::ComDevice, CommMode::Fossil}) {
        SCOPED_TRACE(static_cast<int>(mode));
        StoppableDoor s;
        s.door.session.lineSpec.commMode = mode;
        s.door.session.lineSpec.fossilDriver = mode == CommMode::Fossil;
        s.door.session.lineSpec.modemStatusPort = kCom1ModemStatus;
        installCallerLine(s.door);
        if (mode == CommMode::ComDevice) s.door.line->open(s.door);
        // Checked before the flag is raised, so the end that follows can only come from the
        // request.
        EXPECT_FALSE(s.ends([&] { checkCarrier(s.door); })) << "no request yet";
        s.console.stop = true;
        EXPECT_TRUE(s.ends([&] { checkCarrier(s.door); }));
        EXPECT_TRUE(s.door.time.sessionEnding);
        EXPECT_FALSE(s.fake.line.opened);
        // An empty record tells this end from the normal return, which would have sent its message
        // to the caller.
        EXPECT_EQ(s.fake.line.sent, "");
    }
}

TEST(StopRequest, EndsALocalVisitWaitingForInput) {
    StoppableDoor s;
    s.makeLocal();
    int polls = 0;
    s.console.onPoll = [&] {
        // The request comes at the third poll, when readLine is already waiting, so the wait
        // itself has to notice it.
        if (++polls == 3) s.console.stop = true;
    };
    EXPECT_TRUE(s.ends([&] { readLine(s.door); }));
    EXPECT_GE(polls, 3);
}

TEST(InterruptRequest, GivesTheNormalReturnInEveryLineMode) {
    for (CommMode mode : {CommMode::Local, CommMode::ComDevice, CommMode::Fossil}) {
        SCOPED_TRACE(static_cast<int>(mode));
        StoppableDoor s;
        s.door.session.lineSpec.commMode = mode;
        s.door.session.localMode = mode == CommMode::Local;
        s.door.session.lineSpec.fossilDriver = mode == CommMode::Fossil;
        // Turns the local display on, since the message is looked for on the console's screen in
        // each mode.
        s.door.session.caller.localDisplay = -1;
        installCallerLine(s.door);
        if (mode == CommMode::ComDevice) s.door.line->open(s.door);
        EXPECT_FALSE(s.ends([&] { checkCarrier(s.door); })) << "no interrupt yet";
        s.console.interrupt = true;
        EXPECT_TRUE(s.ends([&] { checkCarrier(s.door); }));
        EXPECT_TRUE(s.door.time.sessionEnding);
        EXPECT_GE(s.fake.clock.pausedSeconds, 1.9);
        // The message is 27 characters long; the rest of the row is left out of the comparison.
        EXPECT_EQ(s.console.screen().rowText(22).substr(0, 27), "Returning to The Test Board");
        // A local visit has no remote caller, so its message is checked on the screen alone.
        if (mode != CommMode::Local) {
            EXPECT_NE(s.fake.line.sent.find("Returning to The Test Board\r\n"), std::string::npos)
                << s.fake.line.sent;
        }
        EXPECT_FALSE(s.fake.line.opened);
    }
}

TEST(InterruptRequest, EndsALocalVisitWaitingForInputByTheNormalReturn) {
    StoppableDoor s;
    s.makeLocal();
    int polls = 0;
    s.console.onPoll = [&] {
        if (++polls == 3) s.console.interrupt = true;
        // Without input, an interrupt that went unnoticed would keep readLine polling for ever.
        // This limit turns the hang into a failure.
        if (polls > 1000) throw std::runtime_error("the interrupt was not served");
    };
    EXPECT_TRUE(s.ends([&] { readLine(s.door); }));
    EXPECT_LT(polls, 1000);
    EXPECT_EQ(s.console.screen().rowText(22).substr(0, 27), "Returning to The Test Board");
}

TEST(InterruptRequest, LeavesAnExitUnderWayAlone) {
    StoppableDoor s;
    s.door.session.lineSpec.commMode = CommMode::ComDevice;
    installCallerLine(s.door);
    s.door.line->open(s.door);
    // Stands for an exit that has already begun. An interrupt must not start a second return from
    // inside it, so the check comes back and nothing is sent.
    s.door.time.sessionEnding = true;
    s.console.interrupt = true;
    EXPECT_FALSE(s.ends([&] { checkCarrier(s.door); }));
    EXPECT_EQ(s.fake.line.sent, "");
    // A stop still ends it at once.
    s.console.stop = true;
    EXPECT_TRUE(s.ends([&] { checkCarrier(s.door); }));
    EXPECT_EQ(s.fake.line.sent, "");
}

}  // namespace
}  // namespace tarnwell
