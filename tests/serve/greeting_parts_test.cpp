// The pure parts of tarnwell-serve's greeting: the rlogin handshake, the
// terminal types, the name prompt, and the DOOR32.SYS it writes, read back
// with the door's own reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/door32_writer.h"
#include "serve/name_prompt.h"
#include "serve/rlogin_handshake.h"
#include "dropfile/board_drop_files.h"

namespace tarnwell {
namespace {

RloginHandshake::State feedHandshake(RloginHandshake& handshake, const std::string& bytes) {
    for (char c : bytes) {
        if (handshake.take(static_cast<uint8_t>(c)) != RloginHandshake::State::Reading) break;
    }
    return handshake.state();
}

TEST(RloginHandshakeTest, ReadsTheFourStrings) {
    RloginHandshake handshake;
    const std::string bytes("\0ann\0Ann Lee\0xterm-256color/38400\0", 35);
    EXPECT_EQ(feedHandshake(handshake, bytes), RloginHandshake::State::Complete);
    EXPECT_EQ(handshake.clientUser(), "ann");
    EXPECT_EQ(handshake.serverUser(), "Ann Lee");
    EXPECT_EQ(handshake.terminalType(), "xterm-256color");
}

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
        if (c.state == RloginHandshake::State::Malformed) {
            EXPECT_FALSE(handshake.fault().empty());
        }
    }
}

TEST(RloginHandshakeTest, BytesAfterTheEndChangeNothing) {
    RloginHandshake handshake;
    feedHandshake(handshake, std::string("\0a\0b\0c\0", 7));
    EXPECT_EQ(handshake.take('x'), RloginHandshake::State::Complete);
    EXPECT_EQ(handshake.serverUser(), "b");
}

TEST(TerminalTypeTest, NamesTheCodePage) {
    const struct {
        const char* type;
        bool utf8;
    } cases[] = {
        {"ansi", false},   {"ansi-bbs", false}, {"pcansi", false},     {"syncterm", false},
        {"SyncTERM", false}, {"vt100", false},  {"", false},           {"xterm", true},
        {"xterm-256color", true}, {"XTERM", true}, {"linux", true},    {"screen", true},
        {"screen.xterm-256color", true}, {"tmux-256color", true}, {"vt220", true},
        {"vt2200", false}, {"linux-16color", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(terminalTypeIsUtf8(c.type), c.utf8);
    }
}

struct Answer {
    NamePrompt::State state;
    std::string reply;
};

Answer type(NamePrompt& prompt, const std::string& bytes) {
    Answer answer{NamePrompt::State::Typing, ""};
    for (char c : bytes) answer.state = prompt.take(static_cast<uint8_t>(c), answer.reply);
    return answer;
}

TEST(NamePromptTest, TakesANameAndEchoesIt) {
    const struct {
        const char* what;
        std::string typed;
        std::string name;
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

// Letters beyond ASCII: from a UTF-8 caller as UTF-8 (echoed once the
// character is whole, rubbed out whole), from a code page 437 caller as its
// bytes; the name is UTF-8 either way.
TEST(NamePromptTest, TakesLettersBeyondAscii) {
    const struct {
        const char* what;
        bool utf8;
        std::string typed;
        std::string name;
        std::string reply;
    } cases[] = {
        {"UTF-8", true, "J\xc3\xb6rg\r", "J\xc3\xb6rg", "J\xc3\xb6rg\r\n"},
        {"UTF-8 rubbed out whole", true, "Jo\xc3\xb6\x7frg\r", "Jorg", "Jo\xc3\xb6\b \brg\r\n"},
        {"UTF-8 near form", true, "Bj\xc3\xb8rn\r", "Bj\xc3\xb8rn", "Bj\xc3\xb8rn\r\n"},
        {"UTF-8 Greek", true, "\xce\xb1\r", "\xce\xb1", "\xce\xb1\r\n"},
        {"code page 437", false, "J\x94rg \xa5" "and\xa3\r", "J\xc3\xb6rg \xc3\x91" "and\xc3\xba",
         "J\x94rg \xa5" "and\xa3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NamePrompt prompt(c.utf8);
        const Answer answer = type(prompt, c.typed);
        EXPECT_EQ(answer.state, NamePrompt::State::Named);
        EXPECT_EQ(prompt.name(), c.name);
        EXPECT_EQ(answer.reply, c.reply);
        EXPECT_TRUE(acceptableName(prompt.name()));
    }
}

TEST(NamePromptTest, RefusesWhatIsNoLetter) {
    const struct {
        const char* what;
        bool utf8;
        std::string typed;
    } cases[] = {
        {"UTF-8 from a code page 437 caller is box drawing", false, "J\xc3\xb6rg\r"},
        {"a code page 437 byte from a UTF-8 caller", true, "J\x94rg\r"},
        {"a UTF-8 sequence cut short", true, "J\xc3rg\r"},
        {"an overlong form", true, "J\xc1\xb6rg\r"},
        {"a C1 control", true, "J\xc2\x85rg\r"},
        {"a character without a near form", true, "\xe4\xb8\xad\r"},
        {"a box drawing character in UTF-8", true, "\xe2\x95\x94\r"},
        {"FFh", false, "J\xffrg\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NamePrompt prompt(c.utf8);
        const Answer answer = type(prompt, c.typed);
        EXPECT_EQ(answer.state, NamePrompt::State::Typing);
        EXPECT_NE(answer.reply.find("Please use letters, digits and punctuation only."),
                  std::string::npos);
    }
}

TEST(NamePromptTest, StopsTakingAtTheLongestName) {
    NamePrompt prompt;
    const Answer answer = type(prompt, std::string(NamePrompt::kMaxNameLength + 2, 'a') + "\r");
    EXPECT_EQ(answer.state, NamePrompt::State::Named);
    EXPECT_EQ(prompt.name(), std::string(NamePrompt::kMaxNameLength, 'a'));
    EXPECT_EQ(answer.reply, std::string(NamePrompt::kMaxNameLength, 'a') + "\a\a\r\n");
}

TEST(NamePromptTest, RefusesEmptyAndSpoiledAnswersThenSaysGoodbye) {
    NamePrompt prompt;
    Answer answer = type(prompt, "   \r");
    EXPECT_EQ(answer.state, NamePrompt::State::Typing);
    EXPECT_EQ(answer.reply, "   \r\nA name, please.\r\n" + NamePrompt::question());

    answer = type(prompt, "An\x1b[Dn\r");
    EXPECT_EQ(answer.state, NamePrompt::State::Typing);
    EXPECT_EQ(answer.reply, "An[Dn\r\nPlease use letters, digits and punctuation only.\r\n" +
                                NamePrompt::question());

    answer = type(prompt, "J\x01rg\r");
    EXPECT_EQ(answer.state, NamePrompt::State::Refused);
    EXPECT_NE(answer.reply.find("Goodbye."), std::string::npos);
    EXPECT_EQ(type(prompt, "Ann\r").state, NamePrompt::State::Refused) << "nothing more is taken";
}

TEST(NamePromptTest, CrLfAndCrNulAreOneEnter) {
    NamePrompt prompt;
    EXPECT_EQ(type(prompt, "\r\n\r").state, NamePrompt::State::Typing);
    NamePrompt crNul;
    type(crNul, std::string("\r\0Bo\r", 5));
    EXPECT_EQ(crNul.name(), "Bo") << "one refusal, then the name";
    EXPECT_TRUE(crNul.endedByCr());
}

TEST(NamePromptTest, AFloodIsRefused) {
    NamePrompt prompt;
    const Answer answer = type(prompt, std::string(NamePrompt::kMaxBytes + 1, 'x'));
    EXPECT_EQ(answer.state, NamePrompt::State::Refused);
}

TEST(NameRulesTest, PlainAndAcceptableNames) {
    EXPECT_EQ(plainName("  a  b c "), "a b c");
    EXPECT_EQ(plainName("   "), "");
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acceptableName(c.name), c.acceptable);
    }
}

// What tarnwell-serve writes is what the door reads: the caller on the
// handle, the name, the security level and the node.
TEST(Door32WriterTest, AUtf8NameReachesTheDoorInCodePage437) {
    Door32Caller written;
    written.name = "J\xc3\xb6rg Bj\xc3\xb8rn";
    Caller caller;
    DropFileLine line;
    readDoor32File(door32Text(written), DropFileContext{}, caller, line);
    EXPECT_EQ(caller.userName, "J\x94rg Bjorn   ");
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
    EXPECT_EQ(caller.nodeNumber, " 7");
    EXPECT_EQ(caller.connectSpeed, " 38400");
}

}  // namespace
}  // namespace tarnwell
