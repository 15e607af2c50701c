// A visit over a loopback TCP connection, as a board that passes the
// caller's socket to the door: the test accepts the connection, starts the
// built door with the socket inherited (its number in DOOR32.SYS or on the
// command line, standard input and output on /dev/null), and plays the
// caller's telnet client, its screen emulated by libvterm.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <string>

#include "boards_launch.h"
#include "support/vterm_screen.h"

namespace tarnwell::testing {
namespace {

using namespace boards;

constexpr char kIac = '\xff';
const std::string kReturning = "Returning to Telnet Test Board";
const std::string kPrompt = "<Press enter to continue>";

// The caller's telnet client: option commands from the door are collected,
// data goes to the screen.
class TelnetClient {
public:
    explicit TelnetClient(int fd) : fd_(fd) {}
    ~TelnetClient() { hangUp(); }

    void send(std::string_view bytes) const {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void hangUp() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool readUntil(const std::function<bool()>& done) {
        return boards::readUntil(
            fd_, [&](std::string_view bytes) { take(bytes); }, done);
    }
    bool shows(const std::string& text) const {
        return screen.dump().find(text) != std::string::npos;
    }
    // The door's visit is under way: the browser's first prompt, or the
    // return to the board.
    bool visitShown() const { return shows(kPrompt) || screen.row(22) == kReturning; }

    VtermScreen screen;
    std::string commands;  // IAC sequences the door sent, in order
    std::string data;      // everything else, as the door meant it

private:
    void take(std::string_view bytes) {
        pending_.append(bytes);
        std::string text;
        size_t i = 0;
        while (i < pending_.size()) {
            if (pending_[i] != kIac) {
                text += pending_[i++];
                continue;
            }
            if (i + 1 >= pending_.size()) break;
            const auto verb = static_cast<uint8_t>(pending_[i + 1]);
            if (verb == 255) {
                text += kIac;
                i += 2;
            } else if (verb >= 251) {
                if (i + 2 >= pending_.size()) break;
                commands.append(pending_, i, 3);
                i += 3;
            } else {
                commands.append(pending_, i, 2);
                i += 2;
            }
        }
        pending_.erase(0, i);
        data += text;
        screen.feed(text);
    }

    int fd_;
    std::string pending_;
};

class SocketVisitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(node.made());
        // The caller's side must not leak into the door, or hanging it up would
        // not close the connection.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener_, 1), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        client_ = std::make_unique<TelnetClient>(client);
        caller_ = ::accept(listener_, nullptr, nullptr);
        ASSERT_GE(caller_, 0);
    }
    void TearDown() override {
        if (caller_ >= 0) ::close(caller_);
        ::close(listener_);
    }

    // Starts the door as the board does: the caller's socket inherited,
    // standard input and output on /dev/null. The board's copy of the socket
    // is closed then, so that the client sees the door end.
    std::unique_ptr<ChildDoor> startDoor(const std::vector<std::string>& arguments,
                                         Pauses pauses = Pauses::Scaled) {
        const int socket = caller_;
        auto door = std::make_unique<ChildDoor>(
            node.path(), arguments,
            [socket] {
                const int null = ::open("/dev/null", O_RDWR);
                standardIoOn(null);
                ::setsid();
                (void)socket;  // inherited: accept() left it without close-on-exec
            },
            pauses);
        ::close(caller_);
        caller_ = -1;
        return door;
    }
    std::string socketNumber() const { return std::to_string(caller_); }

    NodeDirectory node;
    std::unique_ptr<TelnetClient> client_;
    int listener_ = -1;
    int caller_ = -1;
};

std::string command(int verb, int option) {
    return std::string{kIac, static_cast<char>(verb), static_cast<char>(option)};
}

TEST_F(SocketVisitTest, TelnetClientNegotiatesAndSeesTheVisitThenHangsUp) {
    node.writeConfig("DOOR32.SYS", "COM1");
    node.write("DOOR32.SYS", lfLines({"2", socketNumber(), "38400", "Test BBS 1.0", "7",
                                      "Jane Caller", "jane", "100", "60", "1", "1"}));
    // What SyncTERM and others ask for on connecting, plus two options the
    // door does not support.
    client_->send(command(253, 3) + command(253, 1) + command(251, 0) + command(253, 0) +
                  command(251, 31) + command(251, 24));
    auto door = startDoor({"1"});

    ASSERT_TRUE(client_->readUntil([&] { return client_->visitShown(); }))
        << client_->screen.dump();
    for (const auto& [reply, what] : std::vector<std::pair<std::string, const char*>>{
             {command(251, 3), "WILL SUPPRESS-GO-AHEAD"},
             {command(251, 1), "WILL ECHO"},
             {command(253, 0), "DO BINARY"},
             {command(251, 0), "WILL BINARY"},
             {command(254, 31), "DONT NAWS"},
             {command(254, 24), "DONT TERMINAL-TYPE"}}) {
        EXPECT_NE(client_->commands.find(reply), std::string::npos) << what;
    }
    EXPECT_EQ(client_->commands.size(), 18u) << "one answer per request, nothing renegotiated";

    client_->hangUp();  // ends a visit waiting at the prompt; a returning one ends anyway
    EXPECT_TRUE(endedWithCodeZero(door->waitForEnd()));
}

// Synchronet's Socket mode by the README's one command line (`tarnwell %#
// /D=%f /H=%H /RAW`): the board's pass-through socket carries plain bytes,
// so the door speaks no telnet on it.
TEST_F(SocketVisitTest, SynchronetsPassThroughSocketCarriesPlainBytes) {
    node.writeConfig("NOT-HERE/DOOR32.SYS", "STDIO");
    const std::filesystem::path folder = node.path() / "node1";
    std::filesystem::create_directories(folder);
    const std::string socket = socketNumber();
    std::ofstream(folder / "DOOR32.SYS", std::ios::binary)
        << lfLines({"2", socket, "38400", "Synchronet BBS 3.20d", "1", "Ann Proxy", "ann", "100",
                    "60", "1", "1"});
    // Bytes that would be a telnet request (DO ECHO) on a telnet socket are
    // the caller's typing here: the door answers none.
    client_->send(command(253, 1));
    auto door = startDoor({"1", "/D=" + (folder / "DOOR32.SYS").string(), "/H=" + socket, "/RAW"});

    ASSERT_TRUE(client_->readUntil([&] { return client_->shows(kPrompt); }))
        << client_->screen.dump();
    client_->send("\r");
    ASSERT_TRUE(client_->readUntil([&] {
        return client_->shows("1.  Find an element by its name");
    })) << client_->screen.dump();
    // (The typed bytes come back as the echo of plain bytes.)
    EXPECT_EQ(client_->commands.find(command(251, 1)), std::string::npos)
        << "no WILL ECHO: no telnet on the pass-through socket";

    client_->hangUp();
    EXPECT_TRUE(endedWithCodeZero(door->waitForEnd()));
}

struct StopCase {
    int signalNumber;
    bool atThePrompt;  // else at the first bytes: the title's credit pause
};

class StopSignalVisitTest : public SocketVisitTest,
                            public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopSignalVisitTest, EndsTheVisitAsALostCarrier) {
    node.writeConfig("DOOR.SYS", "COM1");
    std::vector<std::string> doorSys(31, "");
    doorSys[0] = "COM1:";
    doorSys[1] = "38400";
    doorSys[2] = "8";
    doorSys[3] = "1";
    doorSys[9] = "JANE CALLER";
    doorSys[14] = "100";
    doorSys[19] = "GR";
    node.write("DOOR.SYS", lfLines(doorSys));
    // The signal must come while the credit pause lasts: its real length.
    auto door = startDoor({"1", "/H=" + socketNumber()},
                          GetParam().atThePrompt ? Pauses::Scaled : Pauses::Real);

    if (GetParam().atThePrompt) {
        ASSERT_TRUE(client_->readUntil([&] { return client_->shows(kPrompt); }))
            << client_->screen.dump();
    } else {
        // The title screen's first bytes: the door then pauses 3 seconds on
        // its credit line (before the browser, the return's 2-second pause).
        ASSERT_TRUE(client_->readUntil([&] { return !client_->data.empty(); }));
    }
    const std::string screenBefore = client_->screen.dump();
    door->signal(GetParam().signalNumber);
    EXPECT_TRUE(endedWithCodeZero(door->waitForEnd()));
    client_->readUntil([] { return false; });  // whatever was still on its way
    EXPECT_FALSE(client_->shows(kReturning)) << "a lost carrier sends nothing more";
    if (GetParam().atThePrompt) {
        // The prompt's own colour reset may still arrive; nothing that shows.
        EXPECT_EQ(client_->screen.dump(), screenBefore) << "nothing after the prompt";
    }
}

INSTANTIATE_TEST_SUITE_P(HangUpAndTerminate, StopSignalVisitTest,
                         ::testing::Values(StopCase{SIGHUP, true}, StopCase{SIGTERM, true},
                                           StopCase{SIGHUP, false}));

}  // namespace
}  // namespace tarnwell::testing
