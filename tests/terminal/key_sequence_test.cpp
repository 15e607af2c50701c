// A caller's arrow keys, Home, End, Delete and function keys send escape
// sequences; the answer keeps none of their bytes, and a lone ESC (the
// Escape key) still counts for nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/door_fixture.h"
#include "terminal/input.h"
#include "terminal/line.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

TEST(KeySequence, AKeysSequenceIsDroppedFromTheAnswer) {
    const struct {
        const char* name;
        std::string typed;
        std::string answer;
    } cases[] = {
        {"Up and Left", "Ir\x1b[A\x1b[Don\r", "Iron"},
        {"Delete", "Ir\x1b[3~on\r", "Iron"},
        {"F1 as SS3", "Ir\x1bOPon\r", "Iron"},
        {"Home and End", "\x1b[HIr\x1bOFon\r", "Iron"},
        {"F5 with two digits", "Ir\x1b[15~on\r", "Iron"},
        {"Ctrl-Right with parameters", "Ir\x1b[1;5Con\r", "Iron"},
        {"the Linux console's F1", "Ir\x1b[[Aon\r", "Iron"},
        {"a lone ESC before typing", "\x1bIron\r", "Iron"},
        {"ESC twice, then a sequence", "Ir\x1b\x1b[Aon\r", "Iron"},
        {"Enter inside a sequence ends the line", "Ir\x1b[12\r", "Ir"},
        {"a control character ends a sequence", "Ir\x1b[1\txon\r", "Irxon"},
        // After ESC, '[' and 15 parameter bytes, what follows is typing.
        {"a sequence too long for a key", "\x1b[" + std::string(20, '1') + "\r", "11111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorFixture f;
        f.makePlain();
        f.fake.line.type(c.typed);
        EXPECT_EQ(readLine(f.door), c.answer);
        EXPECT_EQ(f.sent(), c.answer + "\r\n") << "only the answer is echoed";
        EXPECT_EQ(f.door.input.lineEscape, LineEscape::None);
    }
}

// The caller's bytes come in the pieces the line delivered them in, the door
// waiting between them: a key's sequence may be cut anywhere and still drops
// whole, as long as its rest comes within kEscapeMoment.
TEST(KeySequence, ASequenceSplitAcrossReadsIsDroppedWhole) {
    const std::vector<std::vector<std::string>> splits = {
        {"Ir\x1b", "[A", "on\r"},
        {"Ir\x1b[", "1;5", "C", "on\r"},
        {"Ir\x1b", "O", "P", "on\r"},
        {"Ir\x1b[", "[", "A", "on\r"},
    };
    for (const auto& pieces : splits) {
        SCOPED_TRACE(pieces[1]);
        DoorFixture f;
        f.makePlain();
        size_t next = 0;
        f.fake.line.type(pieces[next++]);
        f.fake.clock.onIdle = [&] {
            if (next < pieces.size()) f.fake.line.type(pieces[next++]);
        };
        EXPECT_EQ(readLine(f.door), "Iron");
    }
}

// ESC alone, then nothing for longer than a key's sequence takes: what the
// caller types next is typing, also when it begins as a sequence would.
TEST(KeySequence, TypingAMomentAfterALoneEscIsKept) {
    for (const std::string later : {"Oxygen\r", "[A\r"}) {
        SCOPED_TRACE(later);
        DoorFixture f;
        f.makePlain();
        f.fake.clock.idleStep = 1;
        f.fake.line.type("\x1b");
        int waits = 0;
        f.fake.clock.onIdle = [&] {
            if (++waits == 3) f.fake.line.type(later);
        };
        EXPECT_EQ(readLine(f.door), later.substr(0, later.size() - 1));
        ASSERT_FALSE(f.fake.clock.waitLimits.empty());
        EXPECT_EQ(f.fake.clock.waitLimits.front(), kEscapeMoment);
    }
}

// The caller's ESC ends a chat, also the ESC of an arrow key: the rest of its
// sequence is not typed into the prompt the chat interrupted.
TEST(KeySequence, AnArrowKeyEndsAChatAndLeavesNothingOfItBehind) {
    DoorFixture f;
    f.makePlain();
    f.fake.console.pressKey(extendedKey(scan::kF10));
    int waits = 0;
    f.fake.clock.onIdle = [&] {
        ++waits;
        if (waits == 1) f.fake.line.type("hi\x1b[A");
        if (waits == 2) f.fake.line.type("x\r");
    };
    EXPECT_EQ(readLine(f.door), "x");
    EXPECT_NE(f.sent().find("hi"), std::string::npos);
    EXPECT_NE(f.sent().find("Chat mode terminated"), std::string::npos);
    EXPECT_EQ(f.sent().find("[A"), std::string::npos);
}

}  // namespace
}  // namespace tarnwell
