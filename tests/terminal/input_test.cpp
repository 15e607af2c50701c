#include "terminal/input.h"

#include <gtest/gtest.h>

#include "supervision/time_limit.h"
#include "support/door_fixture.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

TEST(ReadLine, EditsStacksAndCapsLikeTheCallerExpects) {
    struct Case {
        const char* name;
        std::string typed;
        std::string line;
        std::string typeAhead;
        std::string echoed;  // on the wire after the text (plain caller)
    };
    // A rub-out echoes backspace, space, backspace, and nothing when the line is empty. The first
    // semicolon ends the answer and the rest becomes type-ahead with its semicolons turned into
    // returns: "2;S;house\r" gives "2" and leaves "S\rhouse\r", while the echo keeps the
    // semicolons. Literals such as "ab\x07" "c\r" are split because the hex escape would otherwise
    // swallow the c.
    const Case cases[] = {
        {"plain answer", "abc\r", "abc", "", "abc\r\n"},
        {"rub-out", "ab\bc\r", "ac", "", "ab\b \bc\r\n"},
        {"rub-out with 7", "ab\x07" "c\r", "ac", "", "ab\b \bc\r\n"},
        {"rub-out on an empty line", "\b\ba\r", "a", "", "a\r\n"},
        {"control characters ignored", "a\x01\x1b\tb\r", "ab", "", "ab\r\n"},
        {"8-bit bytes accepted", "\x80\x82\xff\r", "\x80\x82\xff", "", "\x80\x82\xff\r\n"},
        {"DEL, today's Backspace key, rubs out", "Bookwx\x7form\r", "Bookworm", "",
         "Bookwx\b \borm\r\n"},
        {"DEL on an empty line", "\x7f" "a\r", "a", "", "a\r\n"},
        {"stacked answers", "2;S;house\r", "2", "S\rhouse\r", "2;S;house\r\n"},
        {"trailing semicolon", "abc;\r", "abc", "\r", "abc;\r\n"},
        {"leading semicolon", ";abc\r", "", "abc\r", ";abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorFixture f;
        f.makePlain();
        f.fake.line.type(c.typed);
        EXPECT_EQ(readLine(f.door), c.line);
        EXPECT_EQ(f.door.input.typeAhead, c.typeAhead);
        EXPECT_EQ(f.sent(), c.echoed);
    }
}

TEST(ReadLine, DelRubsOutInEveryLineModeAsBackspaceDoes) {
    // A code page 437 caller (no /U) on the COM device, the FOSSIL driver and
    // the local keyboard: DEL takes the last character back, on both screens.
    for (const auto& mode : testing::kLineModes) {
        SCOPED_TRACE(mode.name);
        DoorFixture f;
        mode.make(f);
        f.door.session.caller.localDisplay = -1;
        typeAnswer(f, mode, "Bx\x7fy\r");
        f.fake.console.screen().setCursor(3, 1);
        EXPECT_EQ(readLine(f.door), "By");
        EXPECT_EQ(f.localRow(3).substr(0, 3), "By ");
    }
}

TEST(ReadLine, StackedAnswersAreConsumedByTheNextCallsAsIfTyped) {
    DoorFixture f;
    f.makePlain();
    f.fake.line.type("2;S;house\r");
    EXPECT_EQ(readLine(f.door), "2");
    EXPECT_EQ(readLine(f.door), "S");
    EXPECT_EQ(readLine(f.door), "house");
    // The stacked answers are echoed twice: once as typed, then one by one as later calls take
    // them from the type-ahead.
    EXPECT_EQ(f.sent(), "2;S;house\r\nS\r\nhouse\r\n");
}

TEST(ReadLine, StoresAtMost255CharactersButEchoesAll) {
    DoorFixture f;
    f.makePlain();
    f.fake.line.type(std::string(300, 'x') + "\r");
    EXPECT_EQ(readLine(f.door), std::string(255, 'x'));
    EXPECT_EQ(f.sent(), std::string(300, 'x') + "\r\n");
}

TEST(ReadLine, LocalKeysComeBeforeTheLineAndExtendedKeysAreIgnored) {
    DoorFixture f;
    f.makePlain();
    // The line's text is queued first and ends in a return, so if it were read first the answer
    // would be "b".
    f.fake.line.type("b\r");
    f.fake.console.pressKey("a");
    f.fake.console.pressKey(extendedKey(scan::kUp));
    EXPECT_EQ(readLine(f.door), "ab");
}

TEST(ReadLine, EchoShowsLocallyOnlyWhenWatchedButRubOutAlwaysDoes) {
    DoorFixture f;
    f.makePlain();
    f.door.session.caller.localDisplay = 0;
    f.fake.console.screen().setCursor(5, 10);
    f.fake.line.type("x\b\r");
    readLine(f.door);
    // Nothing was echoed locally, yet the rub-out moved the cursor left.
    EXPECT_EQ(f.localRow(5).substr(8, 2), "  ");
    // From column 10 the unseen x moves nothing and the rub-out steps back to 9. The return is not
    // shown either, or the cursor would be in column 1.
    EXPECT_EQ(f.fake.console.screen().cursorColumn(), 9);
}

TEST(ReadLine, IdleCallerIsLoggedOffWithTheConfiguredText) {
    DoorFixture f;
    f.makePlain();
    f.door.config.idleMinutes = "0.1 min";
    EXPECT_TRUE(f.ends([&] { readLine(f.door); }));
    const std::string& sent = f.sent();
    // The setting is text and the message repeats it as written, hence "min MINUTES".
    EXPECT_NE(sent.find("NO INPUT IN 0.1 min MINUTES! YOU'RE LOGGED OFF!\r\n"), std::string::npos);
    EXPECT_NE(sent.find("\x1b[2J\rTime has expired!!!!\rReturning to the board.\r"),
              std::string::npos);
    EXPECT_EQ(sent.find("Returning to The Test Board"), std::string::npos);
    // Pauses run in ticks, 18 to the second at 18.2 a second, so two seconds measure 36 / 18.2 =
    // 1.98 and the bound lies a little below 2.
    EXPECT_GE(f.fake.clock.pausedSeconds, 1.9);
}

// The caller stays silent for `silent` seconds, then answers: at the idle
// limit itself the answer still counts; a second later the caller is gone.
TEST(ReadLine, TheIdleLimitEndsTheVisitOnlyOnceItIsPassed) {
    const struct {
        double silent;
        bool loggedOff;
    } cases[] = {{59, false}, {60, false}, {61, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.silent);
        DoorFixture f;
        f.makePlain();
        f.door.config.idleMinutes = "1";
        // With idling itself taking no time, the clock moves by exactly c.silent. The first idle
        // makes the caller silent that long and the second types the answer, so readLine can check
        // the limit in between.
        f.fake.clock.idleStep = 0;
        int idles = 0;
        f.fake.clock.onIdle = [&] {
            if (++idles == 1) {
                f.fake.clock.advance(c.silent);
            } else if (idles == 2) {
                f.fake.line.type("ok\r");
            }
        };
        std::string answer;
        EXPECT_EQ(f.ends([&] { answer = readLine(f.door); }), c.loggedOff);
        EXPECT_EQ(answer, c.loggedOff ? "" : "ok");
        EXPECT_EQ(f.sent().find("YOU'RE LOGGED OFF!") != std::string::npos, c.loggedOff);
    }
}

// The idle limit keeps counting across midnight: a caller who falls silent
// at 23:59:30 with a limit of one minute is logged off at 00:00:31, not
// given a day of grace by the clock turning back to 0.
TEST(ReadLine, TheIdleLimitKeepsCountingAcrossMidnight) {
    const struct {
        int answerSecond;  // the second after midnight the caller answers in
        bool loggedOff;
    } cases[] = {{30, false}, {31, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answerSecond);
        DoorFixture f;
        f.makePlain();
        f.door.config.idleMinutes = "1";
        f.fake.clock.set(23, 59, 30);
        startSessionClock(f.door);  // the visit began then, its hour ends after midnight
        f.door.time.warningArmed = false;
        f.fake.clock.idleStep = 0;
        int idles = 0;
        f.fake.clock.onIdle = [&] {
            if (++idles == 1) {
                f.fake.clock.set(0, 0, c.answerSecond);
            } else if (idles == 2) {
                f.fake.line.type("ok\r");
            }
        };
        std::string answer;
        EXPECT_EQ(f.ends([&] { answer = readLine(f.door); }), c.loggedOff);
        EXPECT_EQ(answer, c.loggedOff ? "" : "ok");
    }
}

TEST(ReadLine, LocalSessionsHaveNoIdleTimeOut) {
    DoorFixture f;
    f.makeLocal();
    f.door.config.idleMinutes = "0";
    int polls = 0;
    f.fake.console.onPoll = [&] {
        // The hook runs before the key queue is read, so this same poll finds the keys. By then
        // 499 polls have gone by in which a limit of 0 could have ended the visit.
        if (++polls == 500) f.fake.console.pressKeys("ok\r");
    };
    EXPECT_EQ(readLine(f.door), "ok");
    EXPECT_TRUE(f.sent().empty());
    EXPECT_EQ(f.localRow(1).substr(0, 2), "ok");
}

TEST(ReadLine, CarrierLossEndsTheVisitWithoutSendingMore) {
    DoorFixture f;
    f.makePlain();
    f.fake.line.type("ab");
    // The first idle comes once "ab" has been read and echoed, so the carrier drops in the middle
    // of an answer.
    f.fake.clock.onIdle = [&] { f.fake.line.carrier = false; };
    EXPECT_TRUE(f.ends([&] { readLine(f.door); }));
    EXPECT_EQ(f.sent(), "ab");
    EXPECT_EQ(f.fake.line.closes, 1);
}

}  // namespace
}  // namespace tarnwell
