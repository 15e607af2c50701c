// A caller whose terminal speaks UTF-8 (/U): code page 437 goes out as
// UTF-8, typed UTF-8 comes in as code page 437.
#include <gtest/gtest.h>

#include <string>

#include "support/door_fixture.h"
#include "terminal/caller_lines.h"
#include "terminal/input.h"
#include "terminal/line.h"
#include "terminal/output.h"

namespace tarnwell {
namespace {

using testing::DoorFixture;

// Each TEST_F starts with f already converting for a UTF-8 caller. The flag has to be set before
// installCallerLine, since the filter is picked there, and the line is opened last.
class Utf8CallerTest : public ::testing::Test {
protected:
    // The filter is chosen where the line is made, as start-up makes it
    // after the command line.
    Utf8CallerTest() {
        f.door.session.lineSpec.utf8Caller = true;
        installCallerLine(f.door);
        f.openTheLine();
    }
    DoorFixture f;
};

TEST_F(Utf8CallerTest, BoxDrawingReachesTheCallerAsUtf8AndTheSysopAsCodePage437) {
    // Row 3, column 5 is what the cursor sequence ESC[3;5H below is checked against.
    f.door.output.printRow = 3;
    f.door.output.printColumn = 5;
    printLine(f.door, "\xda\xc4\xbf \xb3\xfe\xb3 \xc0\xc4\xd9");
    const std::string& sent = f.sent();
    EXPECT_NE(sent.find("\x1b[3;5H"), std::string::npos) << "escape sequences untouched";
    EXPECT_NE(sent.find("\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90"), std::string::npos);
    // Each box character here becomes a three-byte sequence starting with E2, so a DA byte could
    // only be an unconverted corner.
    EXPECT_EQ(sent.find('\xda'), std::string::npos) << "no code page 437 byte on the wire";

    testing::VtermScreen caller;
    caller.feedUtf8(sent);
    EXPECT_EQ(caller.text(3, 5, 11), "┌─┐ │■│ └─┘");
    EXPECT_EQ(caller.foreground(3, 5), 7);
    // The sysop's row is a string counted from 0, so column 5 is index 4. It keeps one byte per
    // character.
    EXPECT_EQ(f.localRow(3).substr(4, 3), "\xda\xc4\xbf");
}

TEST_F(Utf8CallerTest, ControlBytesAndFFhGoOutRight) {
    sendRaw(f.door, std::string("\x1b[2J\r\n\b \b", 9));
    EXPECT_EQ(f.takeSent(), std::string("\x1b[2J\r\n\b \b", 9));
    sendRaw(f.door, "\xff\xe1");  // non-breaking space, sharp s
    EXPECT_EQ(f.takeSent(), "\xc2\xa0\xc3\x9f");
}

TEST_F(Utf8CallerTest, TypedUtf8BecomesCodePage437AndIsEchoedAsUtf8) {
    const struct {
        const char* what;
        std::string typed;
        std::string line;
        std::string echo;
    } cases[] = {
        {"ASCII", "abc\r", "abc", "abc"},
        {"e acute", "caf\xc3\xa9\r", "caf\x82", "caf\xc3\xa9"},
        {"box cross, three bytes", "\xe2\x94\xbc\r", "\xc5", "\xe2\x94\xbc"},
        {"euro sign has no code page 437 byte", "\xe2\x82\xac\r", "?", "?"},
        {"emoji, four bytes", "\xf0\x9f\x98\x80!\r", "?!", "?!"},
        {"a stray continuation byte",
         "a\x80"
         "b\r",
         "a?b", "a?b"},
        {"a sequence cut short by ASCII", "\xc3z\r", "z", "z"},
        {"a sequence cut short by a new one", "\xe2\xc3\xa9\r", "?\x82", "?\xc3\xa9"},
        {"bytes that never start a sequence", "\xc0\xc1\xf5\xff\r", "????", "????"},
        {"an invalid lead then a continuation", "\xc0\x80x\r", "??x", "??x"},
        {"an overlong form is no character, not a NUL", "\xe0\x80\x80x\r", "?x", "?x"},
        {"a surrogate is no character", "\xed\xa0\x80x\r", "?x", "?x"},
        {"DEL, the Backspace key of a UTF-8 terminal, rubs out",
         "ax\x7f"
         "b\r",
         "ab", "ax\b \bb"},
        {"DEL at the start of the line", "\x7f" "a\r", "a", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case keeps typed bytes, output and a half-read sequence from
        // carrying over into the next.
        DoorFixture g;
        g.makePlain();
        g.door.session.lineSpec.utf8Caller = true;
        installCallerLine(g.door);
        g.openTheLine();
        g.fake.line.type(c.typed);
        EXPECT_EQ(readLine(g.door), c.line);
        // Enter adds the CR LF. A DEL with nothing to rub out echoes nothing, so that case expects
        // only "a".
        EXPECT_EQ(g.sent(), c.echo + "\r\n");
    }
}

// The partial sequence must be kept between calls: E2 and 94 each yield no value, and 80 then
// completes C4, the horizontal line.
TEST_F(Utf8CallerTest, ACharacterSplitAcrossPollsArrivesWhole) {
    f.makePlain();
    f.fake.line.type("\xe2");
    EXPECT_FALSE(receiveFromLine(f.door).has_value());
    f.fake.line.type("\x94");
    EXPECT_FALSE(receiveFromLine(f.door).has_value());
    f.fake.line.type("\x80");
    EXPECT_EQ(receiveFromLine(f.door), '\xc4');
}

TEST_F(Utf8CallerTest, FossilLineConvertsToo) {
    f.makeFossil();
    sendRaw(f.door, "\xc4");
    EXPECT_EQ(f.takeSent(), "\xe2\x94\x80");
    f.fake.line.type("\xc3\xa9");
    EXPECT_EQ(receiveFromLine(f.door), '\x82');
}

// Uses TEST, not TEST_F, so the flag is never set. C3 would be held as a lead byte under the
// filter, but here it arrives at once.
TEST(CodePage437Caller, WithoutTheSwitchBytesPassUnchanged) {
    DoorFixture f;
    sendRaw(f.door, "\xc4\xff");
    EXPECT_EQ(f.takeSent(), "\xc4\xff");
    f.fake.line.type("\xc3");
    EXPECT_EQ(receiveFromLine(f.door), '\xc3');
}

}  // namespace
}  // namespace tarnwell
