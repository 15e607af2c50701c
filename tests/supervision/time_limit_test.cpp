/*
 * Sets the fake clock to points around the end of a visit and checks whether the next printLine
 * sends just its text, adds a warning or ends the visit. The limit is examined on output, so a
 * test moves the clock first and prints afterwards. The fixture has already started a 60-minute
 * visit; a test with another limit must call startSessionClock again for it to count.
 */
#include "supervision/time_limit.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "terminal/output.h"
#include "terminal/session_clock.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

constexpr const char* kBeep = "\a\r";

// Minutes are cut, not rounded: 179 seconds are announced as 2 minutes and 30 seconds as 0.
TEST(TimeLimit, WarnsOnceAtTheFirstOutputInTheLastThreeMinutes) {
    const struct {
        double secondsLeft;
        const char* warning;  // empty: no warning
    } cases[] = {
        {181, ""},
        {179, "** YOU HAVE 2 MINUTES REMAINING!! **"},
        {119, "** YOU HAVE 1 MINUTES REMAINING!! **"},
        {30, "** YOU HAVE 0 MINUTES REMAINING!! **"},
        {0, "** YOU HAVE 0 MINUTES REMAINING!! **"},  // at endTime: not yet expired
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsLeft);
        DoorFixture f;
        f.makePlain();
        // The visit starts with 3600 seconds, so advancing by 3600 - 179 = 3421 leaves 179.
        f.fake.clock.advance(3600 - c.secondsLeft);
        printLine(f.door, "x");
        const std::string expected =
            std::string("x\r\n") + (*c.warning ? std::string(kBeep) + c.warning + "\r\n" : "");
        EXPECT_EQ(f.takeSent(), expected);
        printLine(f.door, "y");
        EXPECT_EQ(f.takeSent(), "y\r\n");  // the warning comes once
    }
}

TEST(TimeLimit, EndsTheVisitAtTheFirstOutputAfterEndTime) {
    DoorFixture f;
    f.makePlain();
    // With the warning disarmed, the limit message follows directly on "late", which the
    // comparison of the first 30 characters needs.
    f.door.time.warningArmed = false;
    f.fake.clock.advance(3601);
    EXPECT_TRUE(f.ends([&] { printLine(f.door, "late"); }));
    const std::string sent = f.sent();
    EXPECT_EQ(sent.substr(0, 30), "late\r\nTIME LIMIT EXCEEDED! +\r\n");
    EXPECT_NE(sent.find("\x1b[22;1HReturning to The Test Board\r\n"), std::string::npos);
}

// The visit runs from 23:50 to 00:10, while the fake clock falls back to 0 at midnight. At 00:05
// five minutes must still be left, and at 00:10:01 the end has passed by one second.
TEST(TimeLimit, DeadlinesBeyondMidnightAreStillReached) {
    DoorFixture f;
    f.makePlain();
    f.fake.clock.set(23, 50, 0);
    f.door.config.timeLimitMinutes = 20;
    startSessionClock(f.door);
    f.door.time.warningArmed = false;
    f.fake.clock.set(0, 5, 0);
    printLine(f.door, "still in time");
    f.fake.clock.set(0, 10, 1);
    EXPECT_TRUE(f.ends([&] { printLine(f.door, "now it ends"); }));
    EXPECT_NE(f.sent().find("TIME LIMIT EXCEEDED! +"), std::string::npos);
}

// The board's minutes left shorten the visit when they are fewer than the
// configured limit; none (0) leaves the configured limit alone.
TEST(TimeLimit, TheBoardsMinutesLeftShortenTheVisit) {
    // The 0.05 row is a visit of three seconds and shows that fractions of a minute are kept.
    const struct {
        double configured, board, visit;
    } cases[] = {{30, 2, 2}, {30, 45, 30}, {30, 0, 30}, {0.05, 2, 0.05}, {30, 30, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        DoorFixture f;
        f.makePlain();
        f.door.config.timeLimitMinutes = c.configured;
        f.door.session.caller.boardMinutesLeft = c.board;
        EXPECT_EQ(visitMinutes(f.door), c.visit);
        startSessionClock(f.door);
        EXPECT_DOUBLE_EQ(f.door.session.endTime, sessionSeconds(f.door) + c.visit * 60);
    }
    // Two minutes left on the board: the warning comes with the first output.
    DoorFixture f;
    f.door.config.timeLimitMinutes = 30;
    f.door.session.caller.boardMinutesLeft = 2;
    startSessionClock(f.door);
    f.makePlain();
    printLine(f.door, "x");
    EXPECT_EQ(f.takeSent(),
              std::string("x\r\n") + kBeep + "** YOU HAVE 2 MINUTES REMAINING!! **\r\n");
}

// 4000 seconds are beyond the 3600 of the visit, so either flag on its own must hold the check
// back.
TEST(TimeLimit, NothingIsCheckedBeforeTheClockStartsOrWhileEnding) {
    DoorFixture f;
    f.makePlain();
    f.fake.clock.advance(4000);
    f.door.time.sessionEnding = true;
    EXPECT_FALSE(f.ends([&] { printLine(f.door, "x"); }));
    f.door.time.sessionEnding = false;
    f.door.time.clockStarted = false;
    EXPECT_FALSE(f.ends([&] { printLine(f.door, "y"); }));
}

}  // namespace
}  // namespace tarnwell
