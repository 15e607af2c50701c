// A pause serves nothing, but a lost carrier, a stop request or an interrupt
// ends it early, so that what follows goes on at once.
#include <gtest/gtest.h>

#include <functional>

#include "support/door_fixture.h"
#include "terminal/carrier.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

TEST(Pause, EndsEarlyOnceTheVisitIsToEnd) {
    const struct {
        const char* name;
        bool local;
        std::function<void(DoorFixture&)> happen;  // after the first slice of the pause
        bool endsEarly;
    } cases[] = {
        {"nothing", false, [](DoorFixture&) {}, false},
        {"carrier lost", false, [](DoorFixture& f) { f.fake.line.carrier = false; }, true},
        {"stop request", false, [](DoorFixture& f) { f.fake.console.stop = true; }, true},
        {"interrupt", false, [](DoorFixture& f) { f.fake.console.interrupt = true; }, true},
        {"interrupt with an exit under way", false,
         [](DoorFixture& f) {
             f.door.time.sessionEnding = true;
             f.fake.console.interrupt = true;
         },
         false},
        {"no carrier in a local session", true, [](DoorFixture& f) { f.fake.line.carrier = false; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorFixture f;
        if (c.local) f.makeLocal();
        f.fake.clock.pauseStep = 2 / 18.2;  // as if what happens woke the pause
        bool happened = false;
        f.fake.clock.onPause = [&] {
            if (!happened) c.happen(f);
            happened = true;
        };
        EXPECT_FALSE(f.ends([&] { pauseSeconds(f.door, 3); }));
        if (c.endsEarly) {
            EXPECT_LT(f.fake.clock.pausedSeconds, 0.5);
        } else {
            EXPECT_NEAR(f.fake.clock.pausedSeconds, 54 / 18.2, 1e-9);  // as pauseSeconds(Clock&)
        }
        EXPECT_EQ(f.sent(), "") << "a pause sends nothing";
    }
}

// Nothing ends it early: the pause sleeps once, for its whole length, and
// the caller's byte and the sysop's key wait unread.
TEST(Pause, IsOneSleepWhenNothingEndsItEarly) {
    DoorFixture f;
    f.fake.line.type("x\r");  // waits unread
    f.fake.console.pressKeys("k");
    EXPECT_FALSE(f.ends([&] { pauseSeconds(f.door, 2); }));
    EXPECT_EQ(f.fake.clock.pauses, 1);
    EXPECT_EQ(f.fake.clock.waits, 0) << "no wait for the caller or a key";
    EXPECT_NEAR(f.fake.clock.pausedSeconds, 36 / 18.2, 1e-9);
    EXPECT_EQ(f.fake.line.toDoor, "x\r") << "a pause reads nothing";
    EXPECT_EQ(f.fake.console.keys.size(), 1u);
}

}  // namespace
}  // namespace tarnwell
