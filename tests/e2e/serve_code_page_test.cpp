// The caller's own terminal decides the code page: Debian's telnet and
// OpenSSH's client in a UTF-8 terminal (tmux) see the title's code page 437
// text as their terminal shows it, and a code page 437 terminal, which
// answers the cursor question as such a terminal does, gets the title's
// bytes unchanged. The title is a code page 437 box around "Göteborg".
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serve_harness.h"
#include "support/vterm_screen.h"
#include "telnet/telnet_filter.h"

namespace tarnwell::testing::serve {
namespace {

using namespace std::chrono_literals;

// The title's box and town as a UTF-8 terminal shows them.
constexpr const char* kTopOfTheBox = "\u2554\u2550\u2550\u2550";
constexpr const char* kTown = "Welcome to G\u00f6teborg";

class ServeCodePageTest : public ServeFixture {
protected:
    void SetUp() override {
        ServeFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        title = writeBoxedTitle(directories);
    }

    std::vector<std::string> title;
};

TEST_F(ServeCodePageTest, DebiansTelnetInAUtf8TerminalSeesGoteborg) {
    const std::string telnet = telnetProgram();
    if (telnet.empty()) GTEST_SKIP() << "no telnet client (Debian package telnet)";
    auto activation = activate({"--telnet"});
    ASSERT_TRUE(activation->listening());
    TmuxClient caller({telnet, "127.0.0.1", std::to_string(activation->port())});
    if (!caller.started()) GTEST_SKIP() << "tmux is missing (Debian package tmux)";
    ASSERT_TRUE(caller.waitForText(kNamePrompt)) << caller.screen();
    caller.typeLine("J\u00f6rg Ek");
    ASSERT_TRUE(caller.waitForText(kTown)) << caller.screen();
    EXPECT_TRUE(caller.waitForText(kTopOfTheBox)) << caller.screen();
    EXPECT_NE(activation->log().find("node 1: J\u00f6rg Ek (UTF-8)"), std::string::npos)
        << activation->log();
}

TEST_F(ServeCodePageTest, OpenSshInAUtf8TerminalSeesGoteborg) {
    directories.openToAll();
    std::string command;
    for (const std::string& word : serveCommand(directories, {"--stdio"})) {
        command += (command.empty() ? "" : " ") + word;
    }
    SshServer server(command, directories.temporary());
    if (!server.running()) GTEST_SKIP() << server.failure();
    directories.giveStateTo(server.user());  // the one user of the state folder
    TmuxClient caller(server.clientCommand());
    if (!caller.started()) GTEST_SKIP() << "tmux is missing (Debian package tmux)";
    ASSERT_TRUE(caller.waitForText(kNamePrompt)) << caller.screen() << server.log();
    caller.typeLine("J\u00f6rg Ek");
    ASSERT_TRUE(caller.waitForText(kTown)) << caller.screen();
    EXPECT_TRUE(caller.waitForText(kTopOfTheBox)) << caller.screen();
    std::ifstream log(directories.state() + "/calls.log");
    std::stringstream lines;
    lines << log.rdbuf();
    EXPECT_NE(lines.str().find("node 1: J\u00f6rg Ek (UTF-8)"), std::string::npos) << lines.str();
}

// A client that renders bytes as code page 437 and answers the cursor
// question from what it shows (two columns for é's two bytes), without a
// terminal type to give.
class Cp437Terminal {
public:
    explicit Cp437Terminal(int fd) : fd_(fd) {}

    // Reads until `text` (code page 437 bytes) has come, answering every
    // cursor position request with where the cursor stands at that point.
    bool readUntil(const std::string& text, std::chrono::milliseconds bound = kServeTimeout) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (data_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            pollfd watch{fd_, POLLIN, 0};
            if (::poll(&watch, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return data_.find(text) != std::string::npos;
            take(std::string(buffer, static_cast<size_t>(got)));
        }
        return true;
    }
    void type(const std::string& bytes) { writeAll(fd_, bytes); }
    const std::string& data() const { return data_; }
    const VtermScreen& screen() const { return screen_; }
    int answers() const { return answers_; }

private:
    // Shows the data up to each request and answers it; the beginning of a
    // request that a read cut off waits for the rest.
    void take(const std::string& wire) {
        static const std::string request = "\x1b[6n";
        std::string ignored;
        telnet_.receive(wire, pending_, ignored);
        for (;;) {
            const size_t at = pending_.find(request);
            if (at == std::string::npos) break;
            show(pending_.substr(0, at));
            data_ += request;
            writeAll(fd_, "\x1b[" + std::to_string(screen_.cursorRow()) + ";" +
                              std::to_string(screen_.cursorColumn()) + "R");
            ++answers_;
            pending_.erase(0, at + request.size());
        }
        size_t keep = 0;
        for (size_t length = 1; length < request.size() && length <= pending_.size(); ++length) {
            if (pending_.compare(pending_.size() - length, length, request, 0, length) == 0)
                keep = length;
        }
        show(pending_.substr(0, pending_.size() - keep));
        pending_.erase(0, pending_.size() - keep);
    }
    void show(const std::string& bytes) {
        screen_.feed(bytes);
        data_ += bytes;
    }

    int fd_;
    TelnetFilter telnet_;  // for its data only: this side answers by itself
    VtermScreen screen_;
    std::string pending_;  // received, not yet shown
    std::string data_;
    int answers_ = 0;
};

TEST_F(ServeCodePageTest, ACodePage437TerminalGetsTheTitlesBoxUnchanged) {
    auto activation = activate({"--telnet"});
    ASSERT_TRUE(activation->listening());
    const int fd = connectTo(activation->port());
    ASSERT_GE(fd, 0);
    Cp437Terminal caller(fd);
    std::string offers;
    ASSERT_TRUE(readUntilText(fd, "\xff\xfd\x18", offers));
    // DO ECHO, DO SUPPRESS-GO-AHEAD, WONT TERMINAL-TYPE.
    ASSERT_TRUE(writeAll(fd, "\xff\xfd\x01\xff\xfd\x03\xff\xfc\x18"));
    ASSERT_TRUE(caller.readUntil(kNamePrompt)) << caller.data();
    EXPECT_EQ(caller.answers(), 2);
    caller.type("J\x94rg Ek\r");
    ASSERT_TRUE(caller.readUntil(kTitlePrompt)) << caller.data();
    for (const std::string& line : title) {
        EXPECT_NE(caller.data().find(line), std::string::npos) << "changed: " << line;
    }
    const std::string screen = caller.screen().dump();
    EXPECT_NE(screen.find(kTopOfTheBox), std::string::npos) << screen;
    EXPECT_NE(screen.find(kTown), std::string::npos) << screen;
    ::close(fd);
    EXPECT_NE(activation->log().find("node 1: J\u00f6rg Ek (code page 437)"), std::string::npos)
        << activation->log();
}

}  // namespace
}  // namespace tarnwell::testing::serve
