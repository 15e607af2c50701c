/*
 * Presses function keys at the fake console, lets serviceSysopKeys or readLine pick them up, and
 * checks what the caller is sent, what the local screen shows and how much time is left. Keys are
 * either queued beforehand, where their order decides who gets them, or supplied by the clock's
 * onIdle hook, which runs when the door waits. Counting those calls lets a test place an event in
 * the middle of a chat or a question.
 */
#include "supervision/sysop_keys.h"

#include <gtest/gtest.h>

#include "terminal/session_clock.h"
#include "support/door_fixture.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

// An extended key has to be queued as one entry; pressKeys would split it into one key per
// character.
void pressF(DoorFixture& f, char scanCode) { f.fake.console.pressKey(extendedKey(scanCode)); }

// Enter alone changes nothing and tells the caller nothing. Otherwise the answer is read as a
// number of minutes: "  2.5" gives 2.5 * 60 = 150 seconds, and "x" counts as 0, which is announced
// but does not yet end the visit.
TEST(SysopForceOff, SetsTheMinutesLeftFromTheSysopsAnswer) {
    const struct {
        const char* answer;
        const char* told;  // empty: nothing told
        double secondsLeft;
    } cases[] = {
        {"\r", "", 3600},
        {"  2.5\r", "YOU MUST BE OFF in 2.5 minutes!", 150},
        {"-1\r", "YOU MUST BE OFF in-1 minutes!", -60},
        {"x\r", "YOU MUST BE OFF in 0 minutes!", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        DoorFixture f;
        f.makePlain();
        f.door.time.warningThreshold = 2;
        f.door.time.warningArmed = false;  // F8 raises the threshold without re-arming
        f.door.input.typeAhead = "pending\r";
        pressF(f, scan::kF8);
        f.fake.console.pressKeys(c.answer);
        const bool ended = f.ends([&] { serviceSysopKeys(f.door); });
        if (!ended) {
            EXPECT_EQ(f.localRow(1).substr(0, 38), "Minutes till user forced off? [ 60 ] ?");
        }
        // An unanswered question must also leave the caller's type-ahead alone, whereas a new
        // limit empties it, as the last check of the loop shows.
        if (*c.told == 0) {
            EXPECT_TRUE(f.sent().empty());
            EXPECT_EQ(f.door.input.typeAhead, "pending\r");
            continue;
        }
        EXPECT_EQ(f.sent().substr(0, std::string(c.told).size()), c.told);
        if (c.secondsLeft < 0) {
            EXPECT_TRUE(ended);  // the empty line after the messages ends the visit
            continue;
        }
        EXPECT_FALSE(ended);
        EXPECT_NE(f.sent().find("Please complete what you are doing within that time\r\n"
                                        "\r\n"),
                  std::string::npos);
        // endTime is a point on the session clock, so the time left is its distance from now.
        EXPECT_DOUBLE_EQ(f.door.session.endTime - sessionSeconds(f.door), c.secondsLeft);
        EXPECT_EQ(f.door.time.warningThreshold, 5);
        EXPECT_TRUE(f.door.input.typeAhead.empty());
    }
}

// The sysop's Enter answers the F8 question and must not finish the caller's line. The "ab" typed
// before F8 waits meanwhile, and the "c" from the line completes it.
TEST(SysopForceOff, KeysTypedBeforeF8StayTheCallers) {
    DoorFixture f;
    f.makePlain();
    f.fake.console.pressKeys("ab");
    pressF(f, scan::kF8);
    f.fake.console.pressKeys("\r");
    f.fake.line.type("c\r");
    EXPECT_EQ(readLine(f.door), "abc");
}

// No answer is queued, so the question has to wait, and the first wait drops the carrier. The
// question itself must watch for that, or it would go on waiting for a sysop's key.
TEST(SysopForceOff, ACallerWhoHangsUpDuringTheQuestionEndsTheVisit) {
    DoorFixture f;
    f.makePlain();
    pressF(f, scan::kF8);
    f.fake.clock.onIdle = [&] { f.fake.line.carrier = false; };
    EXPECT_TRUE(f.ends([&] { serviceSysopKeys(f.door); }));
    EXPECT_TRUE(f.sent().empty());
}

// localDisplay is -1 when on and 0 when off. Each switch is followed by a printAt, which shows
// that later output obeys the new state as well.
TEST(ToggleSnoop, SwitchesTheLocalDisplayOnAndOff) {
    DoorFixture f;
    f.makePlain();
    f.door.session.caller.localDisplay = 0;
    pressF(f, scan::kF9);
    serviceSysopKeys(f.door);
    EXPECT_EQ(f.door.session.caller.localDisplay, -1);
    EXPECT_EQ(f.localRow(23).substr(0, 8), "SNOOP ON");  // the line end on row 24 scrolled
    EXPECT_EQ(f.localRow(25).substr(0, 10), "John Smith");
    EXPECT_TRUE(f.fake.console.screen().cursorHidden());
    printAt(f.door, 3, 1, "seen");
    EXPECT_EQ(f.localRow(3).substr(0, 4), "seen");

    pressF(f, scan::kF9);
    serviceSysopKeys(f.door);
    EXPECT_EQ(f.door.session.caller.localDisplay, 0);
    EXPECT_EQ(f.localRow(25), std::string(80, ' '));
    printAt(f.door, 3, 1, "hidden");
    // "seen" stood on this row a moment ago, so switching off also clears what the local screen
    // already showed.
    EXPECT_EQ(f.localRow(3).substr(0, 6), std::string(6, ' '));
    EXPECT_EQ(f.sent(), "\x1b[3;1Hseen\x1b[3;1Hhidden");  // the caller sees no snoop
}

TEST(ToggleSnoop, DoesNothingInALocalSession) {
    DoorFixture f;
    f.makeLocal();
    f.door.session.caller.localDisplay = 0;
    pressF(f, scan::kF9);
    serviceSysopKeys(f.door);
    EXPECT_EQ(f.door.session.caller.localDisplay, 0);
}

// The caller's words and the sysop's come in at the first two waits and the ESC at the hundredth,
// so that the chat is long enough for uncounted time to be told from counted time.
TEST(SysopChat, EndsOnEscapeFromEitherSideAndDoesNotCountItsTime) {
    for (const bool callerEnds : {false, true}) {
        SCOPED_TRACE(callerEnds ? "caller types ESC" : "sysop types ESC");
        DoorFixture f;
        f.makePlain();
        f.door.output.lastOutput = "Enter first keyword : ";
        // Taken before F10 is handled; the time left afterwards must match it within a second,
        // although about 100 seconds have passed.
        const double before = f.door.session.endTime - sessionSeconds(f.door);
        pressF(f, scan::kF10);
        int polls = 0;
        f.fake.clock.onIdle = [&] {
            ++polls;
            if (polls == 1) f.fake.line.type("hi\r");
            // The backspace goes to the caller as step back, blank, step back, which wipes the "o"
            // from the screen.
            if (polls == 2) f.fake.console.pressKeys("yo\b");
            if (polls == 100) {
                if (callerEnds) {
                    f.fake.line.type("\x1b");
                } else {
                    f.fake.console.pressKey("\x1b");
                }
            }
        };
        f.fake.clock.idleStep = 1;  // the chat lasts about 100 seconds
        serviceSysopKeys(f.door);
        const std::string& sent = f.sent();
        EXPECT_EQ(sent.substr(0, 26), "\r\n\r\nHello!  This is Sue,\r\n");
        EXPECT_NE(sent.find("hi\r\nyo\b \b"), std::string::npos);
        // The prompt kept in lastOutput is sent again, so the caller can see which question is
        // still open.
        EXPECT_NE(sent.find("\r\nChat mode terminated\r\nEnter first keyword : \r\n"),
                  std::string::npos);
        EXPECT_NEAR(f.door.session.endTime - sessionSeconds(f.door), before, 1);
        // The chat leaves 240 seconds from its end, not the 300 of the fixture's five idle
        // minutes.
        EXPECT_NEAR(f.door.input.idleDeadline - sessionSeconds(f.door), 240, 1);
        EXPECT_EQ(f.localRow(3).substr(0, 33), "SysOp - Hit ESC to exit chat mode");
    }
}

TEST(SysopKeys, KeysTypedRightAfterTheFunctionKeyAreTheHandlersInput) {
    // The whole burst arrives at once: the handler's own first prints must not
    // hand the keys after its function key to the caller.
    {
        SCOPED_TRACE("F10");
        DoorFixture f;
        f.makePlain();
        pressF(f, scan::kF10);
        f.fake.console.pressKeys("qz\x1b");
        f.fake.console.pressKey("q");  // after the chat: the caller's again
        int polls = 0;
        f.fake.clock.onIdle = [&] {
            if (++polls == 50) f.fake.console.pressKey("\x1b");  // a chat that missed its ESC
        };
        serviceSysopKeys(f.door);
        EXPECT_NE(f.sent().find("Sue,\r\nqz"), std::string::npos);
        // Checked with ASSERT, because front() on an empty container in the next line would be
        // undefined.
        ASSERT_EQ(f.door.sysopKeys.localKeys.size(), 1u);
        EXPECT_EQ(f.door.sysopKeys.localKeys.front(), "q");
    }
    {
        SCOPED_TRACE("F8");
        DoorFixture f;
        f.makePlain();
        pressF(f, scan::kF8);
        // "7" and Enter belong to the question; the "q" behind them must be left over for the
        // caller.
        f.fake.console.pressKeys("7\rq");
        serviceSysopKeys(f.door);
        EXPECT_NE(f.sent().find("YOU MUST BE OFF in 7 minutes!"), std::string::npos);
        ASSERT_EQ(f.door.sysopKeys.localKeys.size(), 1u);
        EXPECT_EQ(f.door.sysopKeys.localKeys.front(), "q");
    }
}

// The "ab" typed before F10 is discarded, so the line read is "cd" alone. The lone "b" after the
// closing message is the last output before the chat, its echo, sent again in place of a prompt.
TEST(SysopChat, InterruptedInputMustBeTypedAnewAndGetsFourMinutes) {
    DoorFixture f;
    f.makePlain();
    f.door.config.idleMinutes = "1";
    f.fake.line.type("ab");
    int polls = 0;
    f.fake.clock.onIdle = [&] {
        ++polls;
        if (polls == 1) pressF(f, scan::kF10);
        if (polls == 5) f.fake.console.pressKey("\x1b");
        if (polls == 10) f.fake.clock.advance(200);  // beyond the minute, inside 240 s
        if (polls == 11) f.fake.line.type("cd\r");
    };
    EXPECT_EQ(readLine(f.door), "cd");
    EXPECT_NE(f.sent().find("Chat mode terminated\r\nb\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tarnwell
