// tarnwell-serve's greeting in-process: the server's end of a socket pair
// (or of pipes, for --stdio) greeted on a thread of its own, the test the
// client on the other end. The code page each transport finds, how long a
// client that answers, or answers nothing, waits for its first prompt, and
// that no answer of the terminal reaches the name or the door as typing.
#include "serve/greeting.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serve/server_log.h"

namespace tarnwell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SUPPRESS-GO-AHEAD
const std::string kAskType = "\xff\xfd\x18";             // DO TERMINAL-TYPE
const std::string kAcceptOffers = "\xff\xfd\x01\xff\xfd\x03";
const std::string kWillType = "\xff\xfb\x18";
const std::string kWontType = "\xff\xfc\x18";
const std::string kSendType = "\xff\xfa\x18\x01\xff\xf0";
const std::string kCursorRequest = "\x1b[6n";
const std::string kPrompt = "What is your name? ";

std::string typeIs(const std::string& name) {
    return "\xff\xfa\x18" + std::string(1, '\0') + name + "\xff\xf0";
}

// What a terminal at row 3 answers to the question: one column further for
// UTF-8, two for code page 437.
std::string cursorAnswers(CodePage codePage) {
    return codePage == CodePage::Utf8 ? "\x1b[3;1R\x1b[3;2R" : "\x1b[3;1R\x1b[3;3R";
}

ServeOptions optionsFor(Transport transport) {
    ServeOptions options;
    options.transport = transport;
    options.doorDirectory = "/nonexistent";
    options.stateDirectory = "/nonexistent";
    options.waitSeconds = 5;
    return options;
}

// The greeting on its own thread. The client's end is a socket, or for
// --stdio a pair of pipes (the server's standard input and output).
class GreetingRun {
public:
    explicit GreetingRun(ServeOptions options, const std::string& typedFirst = "",
                         bool closed = false)
        : options_(std::move(options)) {
        if (options_.transport == Transport::Stdio) {
            int keys[2], screen[2];
            if (::pipe(keys) != 0 || ::pipe(screen) != 0) return;
            serverIn_ = keys[0];
            clientOut_ = keys[1];
            clientIn_ = screen[0];
            serverOut_ = screen[1];
        } else {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
            serverIn_ = serverOut_ = pair[0];
            clientIn_ = clientOut_ = pair[1];
        }
        send(typedFirst);
        start_ = Clock::now();
        result_ = std::async(std::launch::async, [this, closed] {
            Connection connection(serverIn_, serverOut_);
            return greet(connection, options_, closed);
        });
    }
    ~GreetingRun() {
        hangUp();
        if (result_.valid()) result_.wait();
        if (serverOut_ != serverIn_ && serverOut_ >= 0) ::close(serverOut_);
        for (int fd : {serverIn_, clientIn_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    GreetingRun(const GreetingRun&) = delete;
    GreetingRun& operator=(const GreetingRun&) = delete;

    void send(const std::string& bytes) {
        if (!bytes.empty()) {
            ASSERT_EQ(::write(clientOut_, bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
        }
        sentAt_ = Clock::now();
    }
    void hangUp() {
        if (clientOut_ < 0) return;
        if (clientOut_ == clientIn_) {
            ::shutdown(clientOut_, SHUT_WR);
        } else {
            ::close(clientOut_);
        }
        clientOut_ = -1;
    }

    // Reads what the server sends until `text` is among it or the bound
    // passes; notes when it came.
    bool readUntil(const std::string& text, std::chrono::milliseconds bound = 5s) {
        const auto deadline = Clock::now() + bound;
        while (received_.find(text) == std::string::npos) {
            if (Clock::now() >= deadline) return false;
            pollfd watch{clientIn_, POLLIN, 0};
            if (::poll(&watch, 1, 10) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(clientIn_, buffer, sizeof buffer);
            if (got <= 0) return received_.find(text) != std::string::npos;
            received_.append(buffer, static_cast<size_t>(got));
        }
        cameAt_ = Clock::now();
        return true;
    }

    GreetingEnd end() {
        EXPECT_EQ(result_.wait_for(10s), std::future_status::ready);
        return result_.get();
    }
    // What the server's end still holds unread, once the greeting is over.
    std::string leftUnread() {
        std::string left;
        char buffer[256];
        pollfd watch{serverIn_, POLLIN, 0};
        while (::poll(&watch, 1, 50) > 0) {
            const ssize_t got = ::read(serverIn_, buffer, sizeof buffer);
            if (got <= 0) break;
            left.append(buffer, static_cast<size_t>(got));
        }
        return left;
    }

    const std::string& received() const { return received_; }
    // From the start, or from the last bytes sent, to what came last.
    Clock::duration sinceStart() const { return cameAt_ - start_; }
    Clock::duration sinceSent() const { return cameAt_ - sentAt_; }

private:
    ServeOptions options_;
    int serverIn_ = -1, serverOut_ = -1, clientIn_ = -1, clientOut_ = -1;
    std::future<GreetingEnd> result_;
    std::string received_;
    Clock::time_point start_, sentAt_, cameAt_;
};

// The prompt is brought by the answer, not by a timer: it comes well before
// the shortest wait that could have let it out.
constexpr auto kAnswerBrought = 250ms;

// A telnet client that gives its terminal type has its prompt right after
// the name, and is never asked where its cursor is.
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
        GreetingRun run(optionsFor(Transport::Telnet));
        ASSERT_TRUE(run.readUntil(kOffers + kAskType));
        run.send(kAcceptOffers + kWillType);
        ASSERT_TRUE(run.readUntil(kSendType));
        run.send(typeIs(c.type));
        ASSERT_TRUE(run.readUntil(kPrompt)) << run.received();
        EXPECT_LT(run.sinceSent(), kAnswerBrought);
        EXPECT_EQ(run.received().find(kCursorRequest), std::string::npos) << "asked all the same";
        run.send(c.name + "\r");
        const GreetingEnd end = run.end();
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
        GreetingRun run(optionsFor(c.transport), c.first);
        ASSERT_TRUE(run.readUntil(kCursorRequest)) << run.received();
        run.send(cursorAnswers(c.codePage));
        const std::string expected = c.transport == Transport::Rlogin ? "" : kPrompt;
        if (c.transport != Transport::Rlogin) {
            ASSERT_TRUE(run.readUntil(kPrompt)) << run.received();
            EXPECT_LT(run.sinceSent(), kAnswerBrought);
            run.send("Ann\r");
        }
        const GreetingEnd end = run.end();
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, c.codePage);
        EXPECT_EQ(end.caller->name, "Ann");
    }
}

// A client that answers nothing at all has its prompt within a second,
// after the question, and is taken as code page 437.
TEST(GreetingTest, AClientThatAnswersNothingHasItsPromptWithinASecond) {
    for (Transport transport : {Transport::Telnet, Transport::Raw}) {
        SCOPED_TRACE(transportWord(transport));
        GreetingRun run(optionsFor(transport));
        ASSERT_TRUE(run.readUntil(kPrompt, 3s)) << run.received();
        EXPECT_LT(run.sinceStart(), 1s);
        EXPECT_LT(run.received().find(kCursorRequest), run.received().find(kPrompt));
        run.send("Ann\r");
        const GreetingEnd end = run.end();
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, CodePage::Cp437);
    }
}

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
        GreetingRun run(options, c.first);
        const GreetingEnd end = run.end();
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, c.codePage);
        EXPECT_EQ(end.caller->name, "Cy Ode");
        run.readUntil("never", 100ms);
        EXPECT_EQ(run.received().find(kCursorRequest), std::string::npos);
        EXPECT_EQ(run.received().find(kAskType), std::string::npos);
    }
}

// Standard input and output: TERM, else the locale; pipes answer nothing
// and are never asked.
TEST(GreetingTest, OnStandardIoTermAndTheLocaleDecide) {
    const struct {
        const char* what;
        const char* term;
        const char* lang;
        CodePage codePage;
    } cases[] = {
        {"TERM xterm", "xterm-256color", nullptr, CodePage::Utf8},
        {"TERM syncterm before a UTF-8 locale", "syncterm", "C.UTF-8", CodePage::Cp437},
        {"no TERM, a UTF-8 locale", nullptr, "en_US.UTF-8", CodePage::Utf8},
        {"an unknown TERM, no locale", "vt100", nullptr, CodePage::Cp437},
        {"nothing at all", nullptr, nullptr, CodePage::Cp437},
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
        GreetingRun run(optionsFor(Transport::Stdio));
        ASSERT_TRUE(run.readUntil(kPrompt, 2s)) << run.received();
        EXPECT_EQ(run.received().find(kCursorRequest), std::string::npos);
        run.send("Ann\r");
        const GreetingEnd end = run.end();
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, c.codePage);
    }
    for (const auto& [name, value] : saved) put(name, value ? value->c_str() : nullptr);
}

// Telnet commands and cursor reports are taken out wherever they come:
// typed before the prompt, between the letters of the name, or late.
TEST(GreetingTest, AnswersNeverReachTheNameAsTyping) {
    GreetingRun run(optionsFor(Transport::Telnet));
    ASSERT_TRUE(run.readUntil(kOffers + kAskType));
    run.send("A" + kAcceptOffers + kWontType);
    ASSERT_TRUE(run.readUntil(kCursorRequest));
    run.send(
        "n\x1b[3;1R"
        "\xff\xf1"
        "\x1b[3;2R");  // a letter, a report, a NOP, a report
    ASSERT_TRUE(run.readUntil(kPrompt));
    EXPECT_LT(run.sinceSent(), kAnswerBrought);
    run.send("n\x1b[3;5R Lee\r");  // a report that came late
    EXPECT_TRUE(run.readUntil(kPrompt + "Ann Lee\r\n"))
        << "what was typed before the prompt is echoed after it: " << run.received();
    const GreetingEnd end = run.end();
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
        const std::string first = transport == Transport::Telnet ? kAcceptOffers + "\r" : "\r";
        GreetingRun run(options, first);
        const GreetingEnd end = run.end();
        ASSERT_TRUE(end.caller);
        EXPECT_EQ(end.caller->codePage, CodePage::Cp437);
        EXPECT_EQ(run.leftUnread(), "\r");
        run.readUntil("never", 100ms);
        EXPECT_EQ(run.received().find(kCursorRequest), std::string::npos);
    }
}

// A telnet command the client began before the waits were over is read to
// its end: its last byte never reaches the door as typing.
TEST(GreetingTest, AnAnswerCutByTheWaitIsReadToItsEnd) {
    ServeOptions options = optionsFor(Transport::Telnet);
    options.guest = "Guest";
    GreetingRun run(options, kAcceptOffers + "\xff\xfd");  // IAC DO, its option not yet
    ASSERT_TRUE(run.readUntil(kCursorRequest)) << run.received();
    std::this_thread::sleep_for(kCursorAnswerWait + 50ms);
    run.send("\x18\r");  // the option byte, then the caller's Enter
    const GreetingEnd end = run.end();
    ASSERT_TRUE(end.caller);
    EXPECT_EQ(run.leftUnread(), "\r");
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
        GreetingRun run(optionsFor(c.transport), c.first, true);
        const GreetingEnd end = run.end();
        EXPECT_FALSE(end.caller);
        EXPECT_EQ(end.ending, VisitEnd::Refused);
        EXPECT_EQ(end.name, c.name);
        run.readUntil("never", 100ms);
        EXPECT_EQ(run.received(), c.line);
    }
}

TEST(GreetingTest, HowAGreetingWithoutACallerEnds) {
    {
        GreetingRun run(optionsFor(Transport::Raw));
        run.hangUp();
        EXPECT_EQ(run.end().ending, VisitEnd::HungUp);
    }
    {
        ServeOptions options = optionsFor(Transport::Raw);
        options.waitSeconds = 1;
        GreetingRun run(options, "An");
        EXPECT_TRUE(run.readUntil("No name came in time.", 3s)) << run.received();
        EXPECT_EQ(run.end().ending, VisitEnd::TimeUp);
    }
    {
        GreetingRun run(optionsFor(Transport::Raw), "\r\r\r");
        EXPECT_EQ(run.end().ending, VisitEnd::Refused);
    }
}

}  // namespace
}  // namespace tarnwell
