// SIGHUP and SIGTERM reach the door as the console's stop request: the visit
// then ends as on a lost carrier, in every line mode.
#include <gtest/gtest.h>

#include "errors/exits.h"
#include "startup/startup_sequence.h"
#include "support/door_fixture.h"
#include "terminal/caller_lines.h"
#include "terminal/input.h"

namespace tarnwell {
namespace {

using testing::FakeConsole;
using testing::FakePlatform;

class StoppingConsole : public FakeConsole {
public:
    bool stopRequested() override { return stop; }
    bool stop = false;
};

struct StoppableDoor {
    FakePlatform fake;
    StoppingConsole console;
    Platform platform{console, fake.clock, fake.files, fake.line, fake.line, fake.line};
    Door door{platform};

    StoppableDoor() { prepareStartup(door); }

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
        s.door.session.commMode = mode;
        s.door.session.fossilDriver = mode == CommMode::Fossil;
        s.door.session.modemStatusPort = kCom1ModemStatus;
        installCallerLine(s.door);
        s.fake.line.opened = mode == CommMode::ComDevice;
        EXPECT_FALSE(s.ends([&] { checkCarrier(s.door); })) << "no request yet";
        s.console.stop = true;
        EXPECT_TRUE(s.ends([&] { checkCarrier(s.door); }));
        EXPECT_TRUE(s.door.time.sessionEnding);
        EXPECT_FALSE(s.fake.line.opened);
        EXPECT_EQ(s.fake.line.sent, "");
    }
}

TEST(StopRequest, EndsALocalVisitWaitingForInput) {
    StoppableDoor s;
    s.door.session.localMode = true;
    s.door.session.commMode = CommMode::Local;
    installCallerLine(s.door);
    s.door.config.idleMinutes = "5";
    int polls = 0;
    s.console.onPoll = [&] {
        if (++polls == 3) s.console.stop = true;
    };
    EXPECT_TRUE(s.ends([&] { readLine(s.door); }));
    EXPECT_GE(polls, 3);
}

}  // namespace
}  // namespace tarnwell
