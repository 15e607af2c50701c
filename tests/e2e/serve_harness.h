// tarnwell-serve as systemd's socket activation runs it, without systemd as
// process 1: systemd-socket-activate --accept --inetd listens on a loopback
// port and starts one tarnwell-serve per connection, the connection on its
// standard input and output. Callers are the real clients (Debian's telnet,
// rsh-redone's rlogin, OpenSSH's ssh) on a pseudo-terminal of their own, read
// through libvterm, or plain sockets of the test. Every wait is bounded, and
// everything talks to 127.0.0.1 only.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.h"

namespace tarnwell::testing::serve {

inline constexpr std::chrono::milliseconds kServeTimeout{15000};

// What the caller sees: tarnwell-serve's question, the door's title and menu.
inline constexpr const char* kNamePrompt = "What is your name?";
inline constexpr const char* kTitlePrompt = "<Press enter to continue>";
inline constexpr const char* kMenuPrompt = "Press the number of your selection";

// The built programs.
std::string binary(const std::string& name);
// The first of `names` found on PATH or in /usr/bin and /usr/sbin, or empty.
std::string findProgram(const std::vector<std::string>& names);

// A door directory with the demo's database, its TARNWELL.DEF naming a local
// caller (DORINFO1.DEF, COM0) as the demo's does: tarnwell-serve's drop file
// and line must win over both. A state folder beside it. Both removed at the
// end.
class ServeDirectories {
public:
    ServeDirectories();
    ~ServeDirectories();
    ServeDirectories(const ServeDirectories&) = delete;
    ServeDirectories& operator=(const ServeDirectories&) = delete;

    bool made() const { return made_; }
    std::string door() const { return (base_ / "door").string(); }
    std::string state() const { return (base_ / "state").string(); }
    // The folder given to tarnwell-serve as TMPDIR, which it leaves alone.
    std::string temporary() const { return (base_ / "tmp").string(); }
    // The node folder in state(): the node locks and each call's folder.
    std::string nodes() const { return (base_ / "state" / "nodes").string(); }
    // What calls left in temporary() and in nodes() beside the lock files:
    // nothing once every connection has ended.
    std::vector<std::string> leftBehind() const;
    // Every file of the door directory with its content.
    std::map<std::string, std::string> doorSnapshot() const;
    // Opens the door directory and temporary() to every user (for a door run
    // as another user), with copies of tarnwell-serve and the door in a
    // folder of their own that every user can reach: the build folder may
    // stand in a folder only its owner enters.
    void openToAll() const;
    // Gives state() to `user`, as the one user every instance runs as.
    void giveStateTo(const std::string& user) const;
    // The path of tarnwell-serve: the copy openToAll made, else the build's.
    std::string serveProgram() const;
    // The door it starts: the copy of build/tarnwell openToAll made (at real
    // pauses), else the tests' door (e2e/test_door.h).
    std::string doorProgram() const;

private:
    std::filesystem::path base_;
    bool made_ = false;
};

// tarnwell-serve with --door (doorProgram, which `options` may override) and
// `options`, then the state folder and the door directory of `directories`.
std::vector<std::string> serveCommand(const ServeDirectories& directories,
                                      const std::vector<std::string>& options);
// Its environment: TMPDIR set to the test's own folder, which must stay
// empty, and the tests' door's pause scale, which reaches the door.
std::vector<std::pair<std::string, std::string>> serveEnvironment(
    const ServeDirectories& directories);
// Debian's telnet client, or empty.
std::string telnetProgram();

// Gives item `number` (1 to 13) of the door copy's TARNWELL.DEF `value`.
void setDefinitionItem(const ServeDirectories& directories, int number, const std::string& value);
// Puts a title of three lines in the door copy: a code page 437 box around
// "Welcome to G\x94teborg". Gives the lines as written.
std::vector<std::string> writeBoxedTitle(const ServeDirectories& directories);

// systemd-socket-activate on a free loopback port, started in a process group
// of its own so that it ends with every instance it started.
class SocketActivation {
public:
    // Starts `command` (program first) per connection, as `user` when given
    // (else as the test's user); waits until it listens. listening() tells
    // whether it came up.
    SocketActivation(const std::vector<std::string>& command,
                     const std::vector<std::pair<std::string, std::string>>& environment = {},
                     const std::string& user = "");
    ~SocketActivation();
    SocketActivation(const SocketActivation&) = delete;
    SocketActivation& operator=(const SocketActivation&) = delete;

    bool listening() const { return listening_; }
    int port() const { return port_; }
    // What systemd-socket-activate and the instances wrote to standard error.
    std::string log() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    bool listening_ = false;
    std::string logPath_;
};

// A free TCP port on 127.0.0.1 (bound and let go).
int freePort();

// A client program on a pseudo-terminal of 80x25, what it shows fed into a
// VtermScreen (as UTF-8 when `utf8`).
class PtyClient {
public:
    PtyClient(const std::vector<std::string>& command, bool utf8,
              const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~PtyClient();
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    // Reads output until `text` shows anywhere on the screen or in the bytes
    // (for text a clear has wiped), or the bound passes.
    bool waitForText(std::string_view text, std::chrono::milliseconds bound = kServeTimeout);
    void type(std::string_view bytes);
    // Whether the client has ended within the bound.
    bool waitForEnd(std::chrono::milliseconds bound = kServeTimeout);
    const VtermScreen& screen() const { return screen_; }
    const std::string& bytes() const { return bytes_; }

private:
    void pump(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int master_ = -1;
    bool utf8_;
    bool ended_ = false;
    VtermScreen screen_;
    std::string bytes_;
    std::string pending_;
};

// A client program in tmux, a UTF-8 terminal as today's callers have
// (TERM as tmux sets it, LANG C.UTF-8), on a tmux server of its own; the
// screen is what tmux shows, in UTF-8.
class TmuxClient {
public:
    explicit TmuxClient(const std::vector<std::string>& command);
    ~TmuxClient();
    TmuxClient(const TmuxClient&) = delete;
    TmuxClient& operator=(const TmuxClient&) = delete;

    bool started() const { return started_; }
    // Waits until `text` (UTF-8) shows on the screen or the bound passes.
    bool waitForText(std::string_view text, std::chrono::milliseconds bound = kServeTimeout);
    // Types the text, then Enter.
    void typeLine(const std::string& text);
    std::string screen() const;

private:
    std::string tmux(const std::string& arguments) const;
    std::string socket_;
    bool started_ = false;
};

// tarnwell-serve on pipes as its standard input, output and error, as
// OpenSSH runs it for a client that asks for no terminal; the tests' door's
// pause scale added to its environment.
class PipedServe {
public:
    explicit PipedServe(const std::vector<std::string>& command);
    ~PipedServe();  // ends it when it still runs, as SocketActivation does
    PipedServe(const PipedServe&) = delete;
    PipedServe& operator=(const PipedServe&) = delete;

    bool type(std::string_view bytes);
    // Reads what it writes until `text` has come, it closes its end or the
    // bound passes.
    bool readUntil(std::string_view text, std::chrono::milliseconds bound = kServeTimeout);
    // The caller hangs up: end of file on its standard input.
    void hangUp();
    // Whether it has ended within the bound.
    bool waitForEnd(std::chrono::milliseconds bound = kServeTimeout);
    const std::string& seen() const { return seen_; }

private:
    pid_t pid_ = -1;
    int keys_ = -1;
    int screen_ = -1;
    bool ended_ = false;
    std::string seen_;
};

// A plain TCP connection of the test to 127.0.0.1:port; -1 when refused.
int connectTo(int port);
// Reads what arrives until `text` is among it, the peer closes or the bound
// passes; appends to `received`. True when `text` came.
bool readUntilText(int fd, std::string_view text, std::string& received,
                   std::chrono::milliseconds bound = kServeTimeout);
// Reads (and drops) until the peer closes or the bound passes. True when it
// closed.
bool readUntilClosed(int fd, std::chrono::milliseconds bound = kServeTimeout);
// Writes all bytes while reading (and dropping) what comes back, so that a
// large write does not stall on the echo; false when the peer went away.
bool writeAll(int fd, std::string_view bytes, std::chrono::milliseconds bound = kServeTimeout);

// How often `piece` stands in `text`.
size_t occurrences(const std::string& text, const std::string& piece);
// Waits until the log of `activation` holds `text` `times` times (a server
// writes its lines as its connection ends, a moment after the caller saw it
// go); false when the bound passes first.
bool waitForLog(const SocketActivation& activation, const std::string& text, size_t times = 1,
                std::chrono::milliseconds bound = kServeTimeout);

// The fixture of the tests that run tarnwell-serve under
// systemd-socket-activate: a door copy and a state folder, skipped where
// the tool is missing.
class ServeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // systemd-socket-activate starting tarnwell-serve with `options` per
    // connection, as `user` when given (an expectation fails when it does
    // not listen).
    std::unique_ptr<SocketActivation> activate(const std::vector<std::string>& options,
                                               const std::string& user = "");

    ServeDirectories directories;
};

}  // namespace tarnwell::testing::serve

namespace tarnwell::testing::serve {

// How many of the node lock files in `folder` another process holds now.
int heldNodes(const std::string& folder);

// The running processes of `program` (the path of its executable) whose
// command line holds `argument`, or whose parent is `parent` when that is
// given instead.
std::vector<pid_t> processesOf(const std::string& program, const std::string& argument);
std::vector<pid_t> childrenOf(pid_t parent, const std::string& program);
// Whether `pid` is a process that has not ended (a zombie has).
bool running(pid_t pid);
// Waits until `pid` has ended or the bound passes; whether it ended.
bool waitForEnd(pid_t pid, std::chrono::milliseconds bound);

// Debian's OpenSSH server on a free loopback port, with an account of its own
// (made with useradd, removed after), its own host key, the test's user key
// and a configuration whose Match block runs `forceCommand` for that account.
// Needs root; running() tells whether it came up, failure() why not.
class SshServer {
public:
    SshServer(const std::string& forceCommand, const std::string& temporaryFolder);
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    bool running() const { return running_; }
    const std::string& failure() const { return failure_; }
    const std::string& user() const { return user_; }
    // The OpenSSH client's command line for a caller with a pseudo-terminal.
    std::vector<std::string> clientCommand() const;
    std::string log() const;

private:
    bool setUp(const std::string& forceCommand, const std::string& temporaryFolder);
    bool run(const std::string& command);
    void endUsersProcesses();

    std::filesystem::path folder_;
    std::string user_;
    bool userMade_ = false;
    pid_t pid_ = -1;
    int port_ = 0;
    bool running_ = false;
    std::string failure_;
};

}  // namespace tarnwell::testing::serve

namespace tarnwell::testing::serve {

// A TCP connection of the test from `source` (a loopback address such as
// 127.0.0.2, any port) to 127.0.0.1:port, as a caller of that address would
// come; -1 when refused.
int connectFrom(const std::string& source, int port);

// Debian's HAProxy in front of listeners on loopback, in the foreground
// (-db) in a process group of its own, ended with it. Its configuration is
// `configuration` with every "@PORT@" the free loopback port it listens on.
// running() tells whether it came up (found by its listening socket), log()
// what it wrote, failure() why it did not come up.
class Balancer {
public:
    explicit Balancer(const std::string& configuration);
    ~Balancer();
    Balancer(const Balancer&) = delete;
    Balancer& operator=(const Balancer&) = delete;

    bool running() const { return running_; }
    int port() const { return port_; }
    std::string log() const;
    const std::string& failure() const { return failure_; }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool running_ = false;
    std::string failure_;
};

// Debian's haproxy, or empty.
std::string haproxyProgram();

}  // namespace tarnwell::testing::serve
