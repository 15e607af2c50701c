// The pure parts of tarnwell-serve's greeting: the rlogin handshake, the
// terminal types, the name prompt, and the DOOR32.SYS it writes, read back
// with the door's own reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/version.h"
#include "dropfile/board_drop_files.h"
#include "serve/code_page.h"
#include "serve/door32_writer.h"
#include "serve/name_prompt.h"
#include "serve/rlogin_handshake.h"

namespace tarnwell {
namespace {

// Drives the byte-at-a-time parsers and the name rules with literal strings and checks the state,
// text and echo that result, with no connection involved. The parsers keep state between bytes, so
// feedHandshake and type push a whole string through one object, and a second call on that object
// goes on where the first stopped. The drop file tests pass a Door32Caller through door32Text and
// then readDoor32File, so writer and reader are held to each other. Most tests are tables whose
// rows each get a fresh parser, with SCOPED_TRACE naming the row that failed.
RloginHandshake::State feedHandshake(RloginHandshake& handshake, const std::string& bytes) {
    for (char c : bytes) {
        // Stops at the first state other than Reading, so bytes behind a finished or malformed
        // handshake are not fed. A test of later bytes must call take itself.
        if (handshake.take(static_cast<uint8_t>(c)) != RloginHandshake::State::Reading) break;
    }
    return handshake.state();
}

TEST(RloginHandshakeTest, ReadsTheFourStrings) {
    RloginHandshake handshake;
    // The length is passed because a string built from the bare literal would end at its first
    // zero byte, which here is the very first byte.
    const std::string bytes("\0ann\0Ann Lee\0xterm-256color/38400\0", 35);
    EXPECT_EQ(feedHandshake(handshake, bytes), RloginHandshake::State::Complete);
    EXPECT_EQ(handshake.clientUser(), "ann");
    EXPECT_EQ(handshake.serverUser(), "Ann Lee");
    // The type is only what stands before the slash; the speed 38400 is cut off.
    EXPECT_EQ(handshake.terminalType(), "xterm-256color");
}

// Two rows hold the length limit from both sides: 256 letters in one string still complete, while
// 257 are malformed although no closing zero byte has come, so an endless string is refused
// without waiting for its end.
TEST(RloginHandshakeTest, StopsAtTheFourthZeroByteAndRefusesMalformedOnes) {
    const struct {
        const char* what;
        std::string bytes;
        RloginHandshake::State state;
    } cases[] = {
        {"empty strings are a complete handshake", std::string(4, '\0'),
         RloginHandshake::State::Complete},
        {"three zero bytes: more is needed", std::string("\0a\0b\0", 5),
         RloginHandshake::State::Reading},
        {"a terminal type without its speed", std::string("\0a\0b\0ansi\0", 10),
         RloginHandshake::State::Complete},
        {"the first string is not empty", std::string("x\0a\0b\0c\0", 8),
         RloginHandshake::State::Malformed},
        {"a control byte in a name", std::string("\0a\0b\x1b\0c\0", 8),
         RloginHandshake::State::Malformed},
        {"DEL in a name", std::string("\0a\0b\x7f\0c\0", 8), RloginHandshake::State::Malformed},
        {"bytes of 80h and above are taken", std::string("\0a\0\xc3\xa9\0c\0", 8),
         RloginHandshake::State::Complete},
        {"a string one byte too long", std::string(1, '\0') + std::string(257, 'a'),
         RloginHandshake::State::Malformed},
        {"a string of the longest length",
         std::string(1, '\0') + std::string(256, 'a') + std::string("\0b\0c\0", 5),
         RloginHandshake::State::Complete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RloginHandshake handshake;
        EXPECT_EQ(feedHandshake(handshake, c.bytes), c.state);
        // A malformed handshake must also leave a reason in fault(); the wording is left open
        // here.
        if (c.state == RloginHandshake::State::Malformed) {
            EXPECT_FALSE(handshake.fault().empty());
        }
    }
}

TEST(RloginHandshakeTest, BytesAfterTheEndChangeNothing) {
    RloginHandshake handshake;
    feedHandshake(handshake, std::string("\0a\0b\0c\0", 7));
    // The handshake is already complete after the fourth zero byte, so this x must neither reopen
    // it nor be added to a name.
    EXPECT_EQ(handshake.take('x'), RloginHandshake::State::Complete);
    EXPECT_EQ(handshake.serverUser(), "b");
}

// Case is ignored, but a familiar beginning is not enough: vt220 is known while vt2200 is not, and
// ansi is known while ansi2 is not. A new type therefore needs a row of its own, with a near miss
// beside it.
TEST(CodePageTest, TheTerminalTypeNamesTheCodePageOrNothing) {
    constexpr auto cp437 = CodePage::Cp437;
    constexpr auto utf8 = CodePage::Utf8;
    const struct {
        const char* type;
        // No value means that the type tells nothing, which differs from Cp437: greet can then
        // still ask the terminal for its cursor.
        std::optional<CodePage> codePage;
    } cases[] = {
        {"ansi", cp437},
        {"ANSI-BBS", cp437},
        {"pcansi", cp437},
        {"SyncTERM", cp437},
        {"cterm", cp437},
        {"dumb", cp437},
        {"xterm", utf8},
        {"XTERM-256COLOR", utf8},
        {"linux", utf8},
        {"screen", utf8},
        {"screen.xterm-256color", utf8},
        {"tmux-256color", utf8},
        {"vt220", utf8},
        {"rxvt-unicode-256color", utf8},
        {"vt100", std::nullopt},
        {"", std::nullopt},
        {"vt2200", std::nullopt},
        {"linux-16color", std::nullopt},
        {"ansi2", std::nullopt},
        {"UNKNOWN", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(codePageOfTerminalType(c.type), c.codePage);
    }
}

// The first variable that is set and not empty decides, in the order LC_ALL, LC_CTYPE, LANG. Of
// its value only the codeset counts: de_DE.UTF-8@euro gives UTF-8, de_DE.ISO-8859-1 falls to code
// page 437, and C, which has no codeset, gives nothing.
TEST(CodePageTest, TheLocaleNamesTheCodePageByItsCodeset) {
    constexpr auto cp437 = CodePage::Cp437;
    constexpr auto utf8 = CodePage::Utf8;
    const struct {
        const char* what;
        // A null pointer stands for a variable that is not set, as getenv reports it.
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        std::optional<CodePage> codePage;
    } cases[] = {
        {"LANG", nullptr, nullptr, "en_US.UTF-8", utf8},
        {"another spelling", nullptr, nullptr, "de_DE.utf8", utf8},
        {"with a modifier", nullptr, nullptr, "de_DE.UTF-8@euro", utf8},
        {"another codeset", nullptr, nullptr, "de_DE.ISO-8859-1", cp437},
        {"no codeset", nullptr, nullptr, "C", std::nullopt},
        {"POSIX", nullptr, nullptr, "POSIX", std::nullopt},
        {"nothing set", nullptr, nullptr, nullptr, std::nullopt},
        {"LC_ALL wins", "C.UTF-8", "en_GB.ISO-8859-15", "de_DE.ISO-8859-1", utf8},
        {"LC_CTYPE before LANG", nullptr, "en_GB.ISO-8859-15", "C.UTF-8", cp437},
        {"an empty one counts as unset", "", nullptr, "C.UTF-8", utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codePageOfLocale(c.lcAll, c.lcCtype, c.lang), c.codePage);
    }
}

// What the terminal answers is taken out whole; everything else goes on in
// its order, also the beginnings of sequences that turn out to be no
// report (an arrow key).
TEST(CodePageTest, CursorReportsAreTakenOutAndTell) {
    const struct {
        const char* what;
        std::string typed;
        // What must go on as typing. The output is not searched again: in the last row ESC[2; is
        // let go when a new ESC arrives, two whole reports are removed, and the 1R left over joins
        // it to ESC[2;1R, which stays although it now reads like a report.
        std::string passed;
        size_t reports;
        // The verdict comes from the columns of two reports in one row: 5;1 then 5;2 is one
        // column, so UTF-8, and 12;1 then 12;3 is two, so code page 437. A move of none, or a
        // change of row, leaves it open. With columns 1, 2 and 3 it stays UTF-8, so the third
        // report is not measured against the first.
        std::optional<CodePage> verdict;
    } cases[] = {
        {"a UTF-8 terminal moves one column", "\x1b[5;1R\x1b[5;2R", "", 2, CodePage::Utf8},
        {"a code page 437 terminal two", "\x1b[12;1R\x1b[12;3R", "", 2, CodePage::Cp437},
        {"typing around the reports", "A\x1b[1;1Rn\x1b[1;2Rn", "Ann", 2, CodePage::Utf8},
        {"one report tells nothing", "\x1b[1;1R", "", 1, std::nullopt},
        {"no move tells nothing", "\x1b[1;4R\x1b[1;4R", "", 2, std::nullopt},
        {"another row tells nothing", "\x1b[1;80R\x1b[2;2R", "", 2, std::nullopt},
        {"an arrow key goes on", "\x1b[D", "\x1b[D", 0, std::nullopt},
        {"ESC and a letter go on", "\x1bOP", "\x1bOP", 0, std::nullopt},
        {"an ESC ends a sequence and begins a report", "\x1b[1\x1b[3;4R\x1b[3;5R", "\x1b[1", 2,
         CodePage::Utf8},
        {"a number too long", "\x1b[123456;1R", "\x1b[123456;1R", 0, std::nullopt},
        {"no second number", "\x1b[12;R", "\x1b[12;R", 0, std::nullopt},
        {"no first number", "\x1b[;1R", "\x1b[;1R", 0, std::nullopt},
        {"later reports are taken out too", "\x1b[1;1R\x1b[1;2R\x1b[1;3Rx", "x", 3, CodePage::Utf8},
        {"what is left around reports goes on, even when it looks like one",
         "\x1b[2;\x1b[2;1R\x1b[3;2R1R", "\x1b[2;1R", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CursorReports reports;
        std::string passed;
        // take appends to passed only the bytes it lets through, and may hold some back until
        // later bytes show whether they form a report.
        for (char byte : c.typed) reports.take(static_cast<uint8_t>(byte), passed);
        // Each row ends with nothing held back; otherwise the comparison of passed would miss
        // bytes that were merely waiting.
        EXPECT_FALSE(reports.holding());
        EXPECT_EQ(passed, c.passed);
        EXPECT_EQ(reports.count(), c.reports);
        EXPECT_EQ(reports.verdict(), c.verdict);
    }
    // Input that stops inside a possible report: ESC[4; could still become one, so all four bytes
    // are held and passed stays empty until flush gives them out unchanged.
    CursorReports cut;
    std::string passed;
    for (char byte : std::string("\x1b[4;")) cut.take(static_cast<uint8_t>(byte), passed);
    EXPECT_TRUE(cut.holding());
    EXPECT_EQ(passed, "");
    cut.flush(passed);
    EXPECT_EQ(passed, "\x1b[4;") << "a report begun and not ended is given out when flushed";
}

// The character between the requests is C3h A9h, one letter to a UTF-8 terminal and two characters
// to one of code page 437. That difference in columns is what CursorReports turns into its
// verdict.
TEST(CodePageTest, TheQuestionIsTwoRequestsAroundOneTwoByteCharacter) {
    const std::string question = cursorQuestion();
    const size_t first = question.find("\x1b[6n");
    const size_t second = question.find("\x1b[6n", first + 1);
    // Must stop the test, since the substr below needs both positions. A missing first request is
    // caught too: npos + 1 wraps to 0, so the second search covers the whole string and also finds
    // nothing.
    ASSERT_NE(second, std::string::npos);
    // The 4 is the length of one request, ESC[6n, so the piece compared runs from the end of the
    // first to the start of the second.
    EXPECT_EQ(question.substr(first + 4, second - first - 4), "\xc3\xa9");
    EXPECT_EQ(question.substr(question.size() - 4), "\r\x1b[K") << "the line is cleared after";
}

// The state after the last byte typed, and everything the prompt sent back for all the bytes
// together.
struct Answer {
    NamePrompt::State state;
    std::string reply;
};

Answer type(NamePrompt& prompt, const std::string& bytes) {
    Answer answer{NamePrompt::State::Typing, ""};
    // Unlike feedHandshake, this goes on after the state changes: bytes behind an Enter still
    // reach the prompt, as the tests of CR LF and of a prompt that has already refused need.
    for (char c : bytes) answer.state = prompt.take(static_cast<uint8_t>(c), answer.reply);
    return answer;
}

TEST(NamePromptTest, TakesANameAndEchoesIt) {
    const struct {
        const char* what;
        // Some literals are split because a hex escape takes in every hex digit that follows: \x7f
        // directly before an e would be read as one longer number.
        std::string typed;
        std::string name;
        // The echo follows the typing, not the finished name: extra blanks are sent back although
        // the name loses them. A rub-out is sent as backspace, blank, backspace, and as nothing
        // when there is no letter to remove.
        std::string reply;
    } cases[] = {
        {"CR", "Ann Lee\r", "Ann Lee", "Ann Lee\r\n"},
        {"LF alone", "Ann\n", "Ann", "Ann\r\n"},
        {"blanks trimmed and made one", "  Ann   Lee  \r", "Ann Lee", "  Ann   Lee  \r\n"},
        {"backspace and DEL rub out", "Anx\bn Lex\x7f" "e\r", "Ann Lee",
         "Anx\b \bn Lex\b \be\r\n"},
        {"a rub-out on nothing sends nothing", "\b\x7f" "A\r", "A", "A\r\n"},
        {"NUL is dropped", std::string("A\0b\r", 4), "Ab", "Ab\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NamePrompt prompt;
        const Answer answer = type(prompt, c.typed);
        EXPECT_EQ(answer.state, NamePrompt::State::Named);
        EXPECT_EQ(prompt.name(), c.name);
        EXPECT_EQ(answer.reply, c.reply);
    }
}

// Letters beyond ASCII in either form, whichever code page the terminal
// was found to have: UTF-8 (echoed once the character is whole, rubbed out
// whole) and code page 437 bytes (as the terminal sent them); the name is
// UTF-8 either way. Only E0h to EFh depend on the code page found.
TEST(NamePromptTest, TakesLettersBeyondAscii) {
    const struct {
        const char* what;
        // The code page found, handed to the prompt. It matters for a byte such as E1h: with false
        // it is at once the sharp s of code page 437, with true it begins the three-byte character
        // E1h BAh 9Eh.
        bool utf8;
        std::string typed;
        std::string name;
        // A rub-out clears as many columns as the character fills: one backspace, blank, backspace
        // for a two-byte \xc3\xb6, but two of them for the wide \xe6\x9d\x91.
        std::string reply;
    } cases[] = {
        {"UTF-8", true, "J\xc3\xb6rg\r", "J\xc3\xb6rg", "J\xc3\xb6rg\r\n"},
        {"UTF-8 rubbed out whole", true, "Jo\xc3\xb6\x7frg\r", "Jorg", "Jo\xc3\xb6\b \brg\r\n"},
        {"UTF-8 near form", true, "Bj\xc3\xb8rn\r", "Bj\xc3\xb8rn", "Bj\xc3\xb8rn\r\n"},
        {"UTF-8 Greek", true, "\xce\xb1\r", "\xce\xb1", "\xce\xb1\r\n"},
        {"UTF-8 of three bytes", true, "\xe1\xba\x9e\r", "\xe1\xba\x9e", "\xe1\xba\x9e\r\n"},
        {"a letter the code page lacks, wide, rubbed out in two columns", true,
         "\xe4\xb8\xad\xe6\x9d\x91\x7f\r", "\xe4\xb8\xad",
         "\xe4\xb8\xad\xe6\x9d\x91\b \b\b \b\r\n"},
        {"code page 437", false,
         "J\x94rg \xa5"
         "and\xa3\r",
         "J\xc3\xb6rg \xc3\x91"
         "and\xc3\xba",
         "J\x94rg \xa5"
         "and\xa3\r\n"},
        {"code page 437 Greek and \xe1 (sharp s)", false,
         "Stra\xe1"
         "e\r",
         "Stra\xc3\x9f"
         "e",
         "Stra\xe1"
         "e\r\n"},
        {"UTF-8 from a terminal found to be code page 437", false, "J\xc3\xb6rg\r", "J\xc3\xb6rg",
         "J\xc3\xb6rg\r\n"},
        {"code page 437 from a terminal found to be UTF-8", true, "J\x94rg\r", "J\xc3\xb6rg",
         "J\x94rg\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NamePrompt prompt(c.utf8);
        const Answer answer = type(prompt, c.typed);
        EXPECT_EQ(answer.state, NamePrompt::State::Named);
        EXPECT_EQ(prompt.name(), c.name);
        EXPECT_EQ(answer.reply, c.reply);
        // Ties the prompt to the separate name rule: a name the prompt takes must also pass
        // acceptableName.
        EXPECT_TRUE(acceptableName(prompt.name()));
    }
}

// The refusal says what was wrong, the sign itself as the caller's
// terminal shows it.
TEST(NamePromptTest, RefusesWhatIsNoLetterSayingWhy) {
    // The refusals are spelled out in full, so a change of their wording in the prompt has to be
    // made here as well.
    const std::string controlKey = "Arrow keys and other control keys cannot be part of a name.";
    const std::string unreadable =
        "Part of that could not be read as letters: please check your terminal's character set.";
    // Takes the sign in the bytes the caller typed. The same box corner is expected back as E2h
    // 95h 94h on a UTF-8 terminal and as C9h on one of code page 437.
    const auto sign = [](const std::string& shown) {
        return "\"" + shown +
               "\" cannot be part of a name: please use letters, digits and punctuation.";
    };
    const struct {
        const char* what;
        bool utf8;
        std::string typed;
        std::string refusal;
    } cases[] = {
        {"an arrow key", false, "Jo\x1b[Drg\r", controlKey},
        {"a tab", true, "Jo\trg\r", controlKey},
        {"a C1 control in UTF-8", true, "J\xc2\x85rg\r", controlKey},
        {"a UTF-8 sequence cut short", true, "J\xc3rg\r", unreadable},
        {"an overlong form", true, "J\xc1\xb6rg\r", unreadable},
        {"a lone continuation byte from a UTF-8 terminal", true, "J\xb6rg\r", unreadable},
        {"FFh", false, "J\xffrg\r", unreadable},
        {"a box drawing character in UTF-8", true, "\xe2\x95\x94\r", sign("\xe2\x95\x94")},
        {"a box drawing byte of code page 437", false, "\xc9x\r", sign("\xc9")},
        {"a shading byte of code page 437", false, "\xb0\r", sign("\xb0")},
        {"a sign that is no letter and has no form", true, "\xf0\x9f\x98\x80\r",
         sign("\xf0\x9f\x98\x80")},
        {"the first fault is named", true, "\xe2\x95\x94\t\r", sign("\xe2\x95\x94")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NamePrompt prompt(c.utf8);
        const Answer answer = type(prompt, c.typed);
        // One bad answer does not end the prompt; it asks again and goes on typing.
        EXPECT_EQ(answer.state, NamePrompt::State::Typing);
        // Searched for rather than compared whole, because the echo in front differs from row to
        // row. The match still requires the refusal on a line of its own with the question right
        // after it.
        EXPECT_NE(answer.reply.find("\r\n" + c.refusal + "\r\n" + NamePrompt::question()),
                  std::string::npos)
            << answer.reply;
    }
}

TEST(NamePromptTest, StopsTakingAtTheLongestName) {
    NamePrompt prompt;
    // Two letters more than fit, then Enter. Each surplus letter is answered with a bell instead
    // of an echo and is not kept, and Enter still accepts the name as it stands.
    const Answer answer = type(prompt, std::string(NamePrompt::kMaxNameLength + 2, 'a') + "\r");
    EXPECT_EQ(answer.state, NamePrompt::State::Named);
    EXPECT_EQ(prompt.name(), std::string(NamePrompt::kMaxNameLength, 'a'));
    EXPECT_EQ(answer.reply, std::string(NamePrompt::kMaxNameLength, 'a') + "\a\a\r\n");
}

TEST(NamePromptTest, RefusesEmptyAndSpoiledAnswersThenSaysGoodbye) {
    // One prompt is used throughout because refusals add up: the blank answer and the arrow key
    // each bring the question again, and the third bad answer ends in Refused.
    NamePrompt prompt;
    Answer answer = type(prompt, "   \r");
    EXPECT_EQ(answer.state, NamePrompt::State::Typing);
    EXPECT_EQ(answer.reply, "   \r\nA name, please.\r\n" + NamePrompt::question());

    answer = type(prompt, "An\x1b[Dn\r");
    EXPECT_EQ(answer.state, NamePrompt::State::Typing);
    // The ESC itself is not echoed, but the [D behind it is, so the caller sees which keys spoiled
    // the answer.
    EXPECT_EQ(answer.reply,
              "An[Dn\r\nArrow keys and other control keys cannot be part of a name.\r\n" +
                  NamePrompt::question());

    answer = type(prompt, "J\x01rg\r");
    EXPECT_EQ(answer.state, NamePrompt::State::Refused);
    EXPECT_NE(answer.reply.find("Goodbye."), std::string::npos);
    // Refused is final: even a good name typed afterwards changes nothing.
    EXPECT_EQ(type(prompt, "Ann\r").state, NamePrompt::State::Refused) << "nothing more is taken";
}

TEST(NamePromptTest, CrLfAndCrNulAreOneEnter) {
    NamePrompt prompt;
    // CR LF and then CR are two empty answers. Were the LF counted as an Enter of its own there
    // would be three, and the state would be Refused.
    EXPECT_EQ(type(prompt, "\r\n\r").state, NamePrompt::State::Typing);
    NamePrompt crNul;
    // The zero byte belongs to the CR before it, so it neither counts as another answer nor gets
    // into the name.
    type(crNul, std::string("\r\0Bo\r", 5));
    EXPECT_EQ(crNul.name(), "Bo") << "one refusal, then the name";
    // Says that the Enter ending the name was a CR, whose LF or NUL may still be on its way.
    EXPECT_TRUE(crNul.endedByCr());
}

TEST(NamePromptTest, AFloodIsRefused) {
    NamePrompt prompt;
    // No Enter is sent, so the number of bytes alone ends the prompt. The limit on the name's
    // length would not do it, since letters beyond that are only answered with a bell.
    const Answer answer = type(prompt, std::string(NamePrompt::kMaxBytes + 1, 'x'));
    EXPECT_EQ(answer.state, NamePrompt::State::Refused);
}

TEST(NameRulesTest, PlainAndAcceptableNames) {
    EXPECT_EQ(plainName("  a  b c "), "a b c");
    EXPECT_EQ(plainName("   "), "");
    // acceptableName judges and does not mend: " Ann" and "Ann  Lee" fail here although plainName
    // would turn both into good names. It also expects UTF-8, so J\x94rg fails until
    // nameFromTransport has converted it.
    const struct {
        std::string name;
        bool acceptable;
    } cases[] = {
        {"Ann", true},
        {"Ann Lee", true},
        {"", false},
        {" Ann", false},
        {"Ann  Lee", false},
        {std::string(NamePrompt::kMaxNameLength, 'a'), true},
        {std::string(NamePrompt::kMaxNameLength + 1, 'a'), false},
        {"Ann\tLee", false},
        {"J\xc3\xb6rg", true},
        {std::string(NamePrompt::kMaxNameLength, 'a') + "\xc3\xb6", false},
        {"J\x94rg", false},
        {"J\xc3", false},
        {"\xe4\xb8\xad\xe6\x9d\x91", true},
        {"\xe2\x95\x94", false},
        {"\xf0\x9f\x98\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acceptableName(c.name), c.acceptable);
    }
    // A board sends its caller's name in code page 437.
    EXPECT_EQ(nameFromTransport("J\x94rg"), "J\xc3\xb6rg");
    // Bytes that are already valid UTF-8 pass unchanged; converting them again as code page 437
    // would make two characters out of the one letter.
    EXPECT_EQ(nameFromTransport("J\xc3\xb6rg"), "J\xc3\xb6rg");
    EXPECT_EQ(nameFromTransport("Ann"), "Ann");
    // As the greeting takes a name the transport gives: UTF-8, plain, else none.
    EXPECT_EQ(transportName(" J\x94rg   Ek "), std::optional<std::string>("J\xc3\xb6rg Ek"));
    // Too long a name is dropped as a whole, not cut to the length allowed.
    EXPECT_EQ(transportName(std::string(31, 'a')), std::nullopt);
    EXPECT_EQ(transportName("Ann \xdb\xdb"), std::nullopt) << "box drawing";
    EXPECT_EQ(transportName(""), std::nullopt);
}

// What tarnwell-serve writes is what the door reads: the caller on the
// handle, the name, the security level and the node.
TEST(Door32WriterTest, AUtf8NameReachesTheDoorInCodePage437) {
    Door32Caller written;
    // One letter for each way into code page 437: \xc3\xb6 has a byte there (94h), \xc3\xb8 has
    // only a near form (o), and the last has neither and becomes a question mark.
    written.name = "J\xc3\xb6rg Bj\xc3\xb8rn \xe4\xb8\xad";
    const std::string text = door32Text(written);
    // The name fills two lines running, and the line breaks in the pattern make sure that each
    // holds the name and nothing else.
    EXPECT_NE(text.find("\nJ\x94rg Bjorn ?\nJ\x94rg Bjorn ?\n"), std::string::npos)
        << "written in code page 437, a letter it lacks as its near form or ?";
    Caller caller;
    DropFileLine line;
    readDoor32File(text, DropFileContext{}, caller, line);
    // The reader adds three blanks to the name whatever its length, so each userName expected in
    // these tests ends in three.
    EXPECT_EQ(caller.userName, "J\x94rg Bjorn ?   ");
}

// The door takes a name that is valid UTF-8 as UTF-8: a code page 437 name
// whose bytes happen to be that (ß ä é is E1h 84h 82h, U+1102) is written
// as the UTF-8 of the same letters, and read back as those bytes. A code
// page 437 name that is no UTF-8 (J\x94rg) is written as it is.
TEST(Door32WriterTest, ACodePage437NameThatLooksLikeUtf8IsReadBackAsItself) {
    // Sends one name through writer and reader with all other fields left at their defaults, so a
    // difference can only come from the name.
    const auto readBack = [](const std::string& name) {
        Door32Caller written;
        written.name = name;
        Caller caller;
        DropFileLine line;
        readDoor32File(door32Text(written), DropFileContext{}, caller, line);
        return caller.userName;
    };
    EXPECT_EQ(readBack("\xc3\x9f\xc3\xa4\xc3\xa9"), "\xe1\x84\x82   ") << "\u00df\u00e4\u00e9";
    Door32Caller written;
    written.name = "Aa \xc3\x9f\xc3\xa4\xc3\xa9";
    // The choice is made for the whole line: the ambiguous letters come after plain ones here, and
    // still the entire name is written as UTF-8.
    EXPECT_NE(door32Text(written).find("\nAa \xc3\x9f\xc3\xa4\xc3\xa9\n"), std::string::npos);
    written.name = "J\xc3\xb6rg";
    EXPECT_NE(door32Text(written).find("\nJ\x94rg\nJ\x94rg\n"), std::string::npos);

    // Every three letters the prompt takes that begin a UTF-8 sequence: a
    // Greek letter (E0h to EFh), then two of 80h to AFh.
    for (int lead = 0xe0; lead <= 0xef; ++lead) {
        // Ends at AFh because B0h to BFh are shading and box drawing in code page 437, which the
        // prompt refuses. Not every combination is valid UTF-8 (E0h 80h 80h is overlong), so both
        // ways of writing a name are covered.
        for (int second = 0x80; second <= 0xaf; ++second) {
            for (int third = 0x80; third <= 0xaf; ++third) {
                const std::string cp437{static_cast<char>(lead), static_cast<char>(second),
                                        static_cast<char>(third)};
                // ASSERT ends the test at the first mismatch; the loops try 16 x 48 x 48 = 36864
                // names, and a general fault would otherwise report each of them.
                ASSERT_EQ(readBack(cp437ToUtf8(cp437)), cp437 + "   ")
                    << std::hex << lead << " " << second << " " << third;
            }
        }
    }
}

// The server's own drop file: itself as the board, the options' security
// level and minutes, the node it took.
TEST(Door32WriterTest, TheServerWritesItselfAndItsOptions) {
    ServeOptions options;
    // Security, minutes and node (30, 12 and 4) all differ, so two fields exchanged in
    // servedCaller would show.
    options.security = 30;
    options.minutes = 12;
    const Door32Caller caller = servedCaller(options, "Ann", 4);
    // Built from kVersion, so a new version needs no change here.
    EXPECT_EQ(caller.board, std::string("tarnwell-serve ") + kVersion);
    EXPECT_EQ(caller.name, "Ann");
    EXPECT_EQ(caller.handle, 0);
    EXPECT_EQ(caller.security, 30);
    EXPECT_EQ(caller.minutes, 12);
    EXPECT_EQ(caller.node, 4);
}

TEST(Door32WriterTest, TheDoorReadsWhatIsWritten) {
    Door32Caller written;
    written.handle = 0;
    written.board = "tarnwell-serve 1.92";
    written.name = "Ann Lee";
    written.security = 20;
    written.minutes = 45;
    written.node = 7;
    const std::string text = door32Text(written);
    EXPECT_EQ(text, "2\n0\n38400\ntarnwell-serve 1.92\n0\nAnn Lee\nAnn Lee\n20\n45\n1\n7\n");

    Caller caller;
    DropFileLine line;
    readDoor32File(text, DropFileContext{}, caller, line);
    EXPECT_EQ(caller.userName, "Ann Lee   ");
    EXPECT_EQ(caller.securityLevel, "20");
    EXPECT_EQ(line.socketHandle, 0);
    EXPECT_EQ(caller.graphicsMode, 2);
    // Node and speed come back as text with a blank in front, the security level without one.
    EXPECT_EQ(caller.nodeNumber, " 7");
    EXPECT_EQ(caller.connectSpeed, " 38400");
}

}  // namespace
}  // namespace tarnwell
