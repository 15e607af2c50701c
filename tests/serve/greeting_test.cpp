// tarnwell-serve's greeting in-process, on a scripted connection: the code
// page each transport finds, when on the connection's clock a client that
// answers, or answers nothing, has its first prompt, and that no answer of
// the terminal reaches the name or the door as typing. Nothing waits real
// time; descriptor_connection_test.cpp greets on a real socket.
#include "serve/greeting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "serve/greeting_bytes.h"
#include "serve/scripted_connection.h"
#include "serve/server_log.h"

namespace tarnwell {
namespace {

using namespace std::chrono_literals;
using Kind = ScriptedConnection::Kind;

using namespace greeting_bytes;

ServeOptions optionsFor(Transport transport) {
    ServeOptions options;
    options.transport = transport;
    options.doorDirectory = "/nonexistent";
    options.stateDirectory = "/nonexistent";
    options.waitSeconds = 5;
    return options;
}

Kind kindFor(Transport transport) {
    return transport == Transport::Stdio ? Kind::Pipes : Kind::Socket;
}

// A telnet client that gives its terminal type has its prompt right after
// the name (the clock has not moved), and is never asked where its cursor
// is.
TEST(GreetingTest, ATelnetTerminalTypeDecidesAtOnce) {
    const struct {
        const char* type;
        CodePage codePage;
        std::string name;
    } cases[] = {
        {"XTERM-256COLOR", CodePage::Utf8, "J\xc3\xb6rg"},
        {"SCREEN", CodePage::Utf8, "J\xc3\xb6rg"},
        {"ANSI", CodePage::Cp437, "J\x94rg"},
        {"SYNCTERM", CodePage::Cp437, "J\x94rg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ScriptedConnection connection;
        connection.send(kAcceptOffers + kWillType)
            .waitFor(kSendType)
            .send(typeIs(c.type))
            .waitFor(kPrompt)
            .send(c.name + "\r");
        const GreetingEnd end = greet(connection, optionsFor(Transport::Telnet), false);
        EXPECT_EQ(connection.written().substr(0, 9), kOffers + kAskType);
        EXPECT_EQ(connection.whenWritten(kPrompt), 0ms) << connection.written();
        EXPECT_EQ(connection.written().find(kCursorRequest), std::string::npos)
            << "asked all the same";
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, c.codePage);
        EXPECT_EQ(end.caller->name, "J\xc3\xb6rg");
    }
}

// Where no terminal type tells, the terminal is asked; its answer brings the
// prompt at once. A type nobody knows counts as none.
TEST(GreetingTest, ATerminalWithoutAKnownTypeIsAskedWhereItsCursorIs) {
    const struct {
        const char* what;
        Transport transport;
        std::string first;  // the client's answer to the greeting, before the question
        CodePage codePage;
    } cases[] = {
        {"telnet, WONT TERMINAL-TYPE, code page 437", Transport::Telnet, kAcceptOffers + kWontType,
         CodePage::Cp437},
        {"telnet, an unknown terminal type, UTF-8", Transport::Telnet,
         kAcceptOffers + kWillType + typeIs("VT100"), CodePage::Utf8},
        {"raw, UTF-8", Transport::Raw, "", CodePage::Utf8},
        {"raw, code page 437", Transport::Raw, "", CodePage::Cp437},
        {"rlogin, an unknown terminal type", Transport::Rlogin,
         std::string("\0ann\0Ann\0vt100/9600\0", 20), CodePage::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedConnection connection;
        connection.send(c.first).waitFor(kCursorRequest).send(cursorAnswers(c.codePage));
        if (c.transport != Transport::Rlogin) connection.waitFor(kPrompt).send("Ann\r");
        const GreetingEnd end = greet(connection, optionsFor(c.transport), false);
        EXPECT_NE(connection.written().find(kCursorRequest), std::string::npos);
        if (c.transport != Transport::Rlogin) {
            EXPECT_EQ(connection.whenWritten(kPrompt), 0ms) << connection.written();
        }
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, c.codePage);
        EXPECT_EQ(end.caller->name, "Ann");
    }
}

// A client that answers nothing at all has its prompt within a second,
// after the question, and is taken as code page 437: telnet waits for the
// terminal type, then both wait for the cursor's answers.
TEST(GreetingTest, AClientThatAnswersNothingHasItsPromptWithinASecond) {
    const struct {
        Transport transport;
        std::chrono::milliseconds prompt;
    } cases[] = {
        {Transport::Telnet, kTerminalTypeWait + kCursorAnswerWait},
        {Transport::Raw, kCursorAnswerWait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(transportWord(c.transport));
        ScriptedConnection connection;
        connection.waitFor(kPrompt).send("Ann\r");
        const GreetingEnd end = greet(connection, optionsFor(c.transport), false);
        EXPECT_EQ(connection.whenWritten(kPrompt), c.prompt);
        EXPECT_LT(connection.whenWritten(kPrompt), 1s);
        EXPECT_LT(connection.written().find(kCursorRequest), connection.written().find(kPrompt));
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, CodePage::Cp437);
    }
}

// The code page told by the transport, or forced, is neither asked nor
// waited for.
TEST(GreetingTest, TheTransportsOwnTypeAndForcedCodePagesAskNothing) {
    const struct {
        const char* what;
        Transport transport;
        std::optional<CodePage> forced;
        std::string first;
        CodePage codePage;
    } cases[] = {
        {"rlogin ansi-bbs", Transport::Rlogin, std::nullopt,
         std::string("\0bbs\0Cy Ode\0ansi-bbs/115200\0", 28), CodePage::Cp437},
        {"rlogin xterm", Transport::Rlogin, std::nullopt,
         std::string("\0a\0Cy Ode\0xterm/38400\0", 22), CodePage::Utf8},
        {"rlogin forced", Transport::Rlogin, CodePage::Utf8, std::string("\0a\0Cy Ode\0ansi\0", 15),
         CodePage::Utf8},
        {"raw forced", Transport::Raw, CodePage::Cp437, "", CodePage::Cp437},
        {"telnet forced: no question for the type either", Transport::Telnet, CodePage::Utf8, "",
         CodePage::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServeOptions options = optionsFor(c.transport);
        options.codePage = c.forced;
        if (c.transport != Transport::Rlogin) options.guest = "Cy Ode";
        ScriptedConnection connection;
        connection.send(c.first);
        const GreetingEnd end = greet(connection, options, false);
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, c.codePage);
        EXPECT_EQ(end.caller->name, "Cy Ode");
        EXPECT_EQ(connection.written().find(kCursorRequest), std::string::npos);
        EXPECT_EQ(connection.written().find(kAskType), std::string::npos);
        EXPECT_EQ(connection.elapsed(), 0ms);
    }
}

// Standard input and output: TERM, else the locale; pipes answer nothing
// and are never asked; a terminal that neither names is asked.
TEST(GreetingTest, OnStandardIoTermAndTheLocaleDecide) {
    const struct {
        const char* what;
        const char* term;
        const char* lang;
        Kind kind;
        std::string answers;  // to the cursor question, when it is asked
        CodePage codePage;
    } cases[] = {
        {"TERM xterm", "xterm-256color", nullptr, Kind::Pipes, "", CodePage::Utf8},
        {"TERM syncterm before a UTF-8 locale", "syncterm", "C.UTF-8", Kind::Pipes, "",
         CodePage::Cp437},
        {"no TERM, a UTF-8 locale", nullptr, "en_US.UTF-8", Kind::Pipes, "", CodePage::Utf8},
        {"an unknown TERM, no locale", "vt100", nullptr, Kind::Pipes, "", CodePage::Cp437},
        {"nothing at all", nullptr, nullptr, Kind::Pipes, "", CodePage::Cp437},
        {"a terminal that nothing names is asked", "vt100", nullptr, Kind::Terminal,
         cursorAnswers(CodePage::Utf8), CodePage::Utf8},
    };
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto put = [](const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    };
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"TERM", "LANG", "LC_ALL", "LC_CTYPE"})
        saved.emplace_back(name, keep(name));
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("TERM", c.term);
        put("LANG", c.lang);
        ScriptedConnection connection(c.kind);
        connection.send(c.answers).waitFor(kPrompt).send("Ann\r");
        const GreetingEnd end = greet(connection, optionsFor(Transport::Stdio), false);
        EXPECT_EQ(connection.written().find(kCursorRequest) != std::string::npos,
                  !c.answers.empty());
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, c.codePage);
    }
    for (const auto& [name, value] : saved) put(name, value ? value->c_str() : nullptr);
}

// Telnet commands and cursor reports are taken out wherever they come:
// typed before the prompt, between the letters of the name, or late.
TEST(GreetingTest, AnswersNeverReachTheNameAsTyping) {
    ScriptedConnection connection;
    connection.send("A" + kAcceptOffers + kWontType)
        .waitFor(kCursorRequest)
        .send(
            "n\x1b[3;1R"
            "\xff\xf1"
            "\x1b[3;2R")  // a letter, a report, a NOP, a report
        .waitFor(kPrompt)
        .send("n\x1b[3;5R Lee\r");  // a report that came late
    const GreetingEnd end = greet(connection, optionsFor(Transport::Telnet), false);
    EXPECT_EQ(connection.whenWritten(kPrompt), 0ms);
    EXPECT_NE(connection.written().find(kPrompt + "Ann Lee\r\n"), std::string::npos)
        << "what was typed before the prompt is echoed after it: " << connection.written();
    ASSERT_TRUE(end.caller);
    EXPECT_EQ(end.caller->name, "Ann Lee");
    EXPECT_EQ(end.caller->codePage, CodePage::Utf8);
}

// With no prompt to follow, a key the caller typed at once is left unread
// for the door, and the terminal is not asked over it.
TEST(GreetingTest, AGuestsTypeAheadIsLeftForTheDoor) {
    for (Transport transport : {Transport::Telnet, Transport::Raw}) {
        SCOPED_TRACE(transportWord(transport));
        ServeOptions options = optionsFor(transport);
        options.guest = "Guest";
        ScriptedConnection connection;
        connection.send(transport == Transport::Telnet ? kAcceptOffers + "\r" : "\r");
        const GreetingEnd end = greet(connection, options, false);
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, CodePage::Cp437);
        EXPECT_EQ(connection.unread(), "\r");
        EXPECT_EQ(connection.written().find(kCursorRequest), std::string::npos);
    }
}

// A telnet command the client began before the waits were over is read to
// its end: its last byte never reaches the door as typing.
TEST(GreetingTest, AnAnswerCutByTheWaitIsReadToItsEnd) {
    ServeOptions options = optionsFor(Transport::Telnet);
    options.guest = "Guest";
    ScriptedConnection connection;
    connection
        .send(kAcceptOffers + "\xff\xfd")  // IAC DO, its option not yet
        .waitFor(kCursorRequest)
        .silence()        // past the wait for the cursor's answers
        .send("\x18\r");  // the option byte, then the caller's Enter
    const GreetingEnd end = greet(connection, options, false);
    ASSERT_TRUE(end.caller);
    EXPECT_EQ(connection.unread(), "\r");
    EXPECT_GT(connection.elapsed(), kTerminalTypeWait + kCursorAnswerWait);
}

// A door that cannot serve: one line, as soon as the transport lets the
// server speak (after the rlogin handshake, refused as rlogind refuses),
// and no prompt.
TEST(GreetingTest, AClosedDoorIsOneLineBeforeAnyPrompt) {
    const struct {
        Transport transport;
        std::string first;
        std::string line;
        std::string name;
    } cases[] = {
        {Transport::Telnet, "", std::string("\r\n") + kDoorClosedLine + "\r\n", ""},
        {Transport::Raw, "", std::string("\r\n") + kDoorClosedLine + "\r\n", ""},
        {Transport::Stdio, "", std::string("\r\n") + kDoorClosedLine + "\r\n", ""},
        {Transport::Rlogin, std::string("\0a\0Bo Ek\0ansi\0", 14),
         std::string("\x01\r\n") + kDoorClosedLine + "\r\n", "Bo Ek"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(transportWord(c.transport));
        ScriptedConnection connection(kindFor(c.transport));
        connection.send(c.first);
        const GreetingEnd end = greet(connection, optionsFor(c.transport), true);
        EXPECT_FALSE(end.caller);
        EXPECT_EQ(end.ending, VisitEnd::Refused);
        EXPECT_EQ(end.name, c.name);
        EXPECT_EQ(connection.written(), c.line);
    }
}

TEST(GreetingTest, HowAGreetingWithoutACallerEnds) {
    {
        ScriptedConnection connection;
        connection.hangUp();
        EXPECT_EQ(greet(connection, optionsFor(Transport::Raw), false).ending, VisitEnd::HungUp);
    }
    {
        ServeOptions options = optionsFor(Transport::Raw);
        options.waitSeconds = 1;
        ScriptedConnection connection;
        connection.send("An");
        EXPECT_EQ(greet(connection, options, false).ending, VisitEnd::TimeUp);
        EXPECT_NE(connection.written().find("No name came in time."), std::string::npos)
            << connection.written();
        EXPECT_EQ(connection.elapsed(), 1s);
    }
    {
        ScriptedConnection connection;
        connection.send("\r\r\r");
        EXPECT_EQ(greet(connection, optionsFor(Transport::Raw), false).ending, VisitEnd::Refused);
    }
}

}  // namespace
}  // namespace tarnwell
