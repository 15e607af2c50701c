#include "serve/serve.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/version.h"
#include "platform/telnet_filter.h"
#include "serve/connection.h"
#include "serve/door32_writer.h"
#include "serve/door_start.h"
#include "serve/name_prompt.h"
#include "serve/node_numbers.h"
#include "serve/rlogin_handshake.h"
#include "serve/server_notice.h"
#include "serve/state_folders.h"

namespace tarnwell {

namespace {

// Bytes read in all before the door starts: handshake, name, telnet. More is
// a flood, not a caller.
constexpr size_t kMaxGreetingBytes = 64 * 1024;
// How long an LF or NUL after the CR that ended the name may take to arrive.
constexpr std::chrono::milliseconds kEnterTail{300};
// What a caller hears when the door cannot be opened for them.
constexpr const char* kCannotOpen =
    "\r\nSorry, the door cannot be opened now. Please call again later.\r\n";
// How long a telnet client may take to answer the offers when no name is asked.
constexpr std::chrono::milliseconds kOfferAnswers{2000};

void logLine(const std::string& text) {
    std::fprintf(stderr, "tarnwell-serve: %s\n", text.c_str());
    std::fflush(stderr);
}

// A note for the sysop's log. With --stdio standard error reaches the caller
// (OpenSSH gives it to the client), who is not told such things.
void note(const ServeOptions& options, const std::string& text) {
    if (options.transport != Transport::Stdio) logLine(text);
}

struct Caller {
    std::string name;
    bool utf8 = false;
};

// The steps before the door: reads the connection byte by byte, so that
// whatever the caller typed past them is left for the door.
class Greeting {
public:
    Greeting(Connection& connection, const ServeOptions& options)
        : connection_(connection), options_(options),
          deadline_(ServeClock::now() + std::chrono::seconds(options.waitSeconds)) {}

    std::optional<Caller> run() {
        switch (options_.transport) {
            case Transport::Telnet: return telnet();
            case Transport::Rlogin: return rlogin();
            case Transport::Raw: return named(std::nullopt);
            case Transport::Stdio: return stdio();
        }
        return std::nullopt;
    }

private:
    // The next byte as it comes, within the deadline and the byte bound.
    Connection::Read nextRaw(uint8_t& byte) {
        if (++rawBytes_ > kMaxGreetingBytes) return Connection::Read::Closed;
        return connection_.readByte(deadline_, byte);
    }

    // Telnet: offer the server's echo and suppress-go-ahead, so that the
    // client sends each key as it is typed and does not echo it itself.
    std::optional<Caller> telnet() {
        telnet_.emplace();
        const std::string offers =
            telnet_->offer(telnet::kEcho) + telnet_->offer(telnet::kSuppressGoAhead);
        if (!connection_.write(offers)) return std::nullopt;
        if (options_.guest) settleOffers();
        return named(std::nullopt);
    }

    // Reads the client's answers to the offers when no question follows,
    // leaving the first data byte unread for the door.
    void settleOffers() {
        const auto until = ServeClock::now() + kOfferAnswers;
        while (telnet_->offerPending(telnet::kEcho) ||
               telnet_->offerPending(telnet::kSuppressGoAhead)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - ServeClock::now());
            if (left.count() <= 0) return;
            if (telnet_->betweenCommands()) {
                const std::optional<uint8_t> next = connection_.peekByte(left);
                if (!next || *next != telnet::kIac) return;
            }
            uint8_t byte = 0;
            if (nextRaw(byte) != Connection::Read::Byte) return;
            std::string data;
            takeTelnet(byte, data);
        }
    }

    // One byte through the telnet filter; its replies go out at once.
    bool takeTelnet(uint8_t byte, std::string& data) {
        std::string replies;
        telnet_->receive(std::string_view(reinterpret_cast<const char*>(&byte), 1), data, replies);
        return replies.empty() || connection_.write(replies);
    }

    std::optional<Caller> rlogin() {
        RloginHandshake handshake;
        while (handshake.state() == RloginHandshake::State::Reading) {
            uint8_t byte = 0;
            const Connection::Read read = nextRaw(byte);
            if (read != Connection::Read::Byte) {
                if (read == Connection::Read::Timeout) note(options_, "rlogin handshake not completed in time");
                return std::nullopt;
            }
            handshake.take(byte);
        }
        if (handshake.state() == RloginHandshake::State::Malformed) {
            // rlogind's way of refusing: a byte 1, then the reason.
            connection_.write("\x01" + handshake.fault() + "\r\n");
            note(options_, handshake.fault());
            return std::nullopt;
        }
        if (!connection_.write(std::string(1, '\0'))) return std::nullopt;
        utf8_ = options_.utf8 || terminalTypeIsUtf8(handshake.terminalType());
        return named(plainName(handshake.serverUser()));
    }

    std::optional<Caller> stdio() {
        std::optional<std::string> account;
        if (options_.sshUser) {
            const char* user = std::getenv("USER");
            if (user != nullptr) account = plainName(user);
        }
        return named(account);
    }

    // The name the transport gave, when it is one a caller may have; else
    // --guest; else the caller's answer to the question.
    std::optional<Caller> named(const std::optional<std::string>& given) {
        if (!utf8_) utf8_ = options_.utf8;
        if (given && acceptableName(*given)) return Caller{*given, utf8_};
        if (options_.guest) return Caller{*options_.guest, utf8_};
        std::optional<std::string> name = askName();
        if (!name) return std::nullopt;
        return Caller{*name, utf8_};
    }

    std::optional<std::string> askName() {
        NamePrompt prompt(utf8_);
        if (!connection_.write("\r\n" + NamePrompt::question())) return std::nullopt;
        while (prompt.state() == NamePrompt::State::Typing) {
            uint8_t byte = 0;
            const Connection::Read read = nextRaw(byte);
            if (read == Connection::Read::Timeout) {
                connection_.write("\r\nNo name came in time. Goodbye.\r\n");
                note(options_, "no name given in time");
                return std::nullopt;
            }
            if (read == Connection::Read::Closed) return std::nullopt;
            std::string data(1, static_cast<char>(byte));
            if (telnet_) {
                data.clear();
                if (!takeTelnet(byte, data)) return std::nullopt;
            }
            std::string reply;
            for (char c : data) prompt.take(static_cast<uint8_t>(c), reply);
            if (!reply.empty() && !connection_.write(reply)) return std::nullopt;
        }
        if (prompt.state() != NamePrompt::State::Named) {
            note(options_, "the caller gave no name the door takes");
            return std::nullopt;
        }
        if (prompt.endedByCr()) takeEnterTail();
        return prompt.name();
    }

    // The LF or NUL that follows the CR of Enter belongs to the name: taken
    // here, it does not reach the door as a second Enter.
    void takeEnterTail() {
        const std::optional<uint8_t> next = connection_.peekByte(kEnterTail);
        if (!next || (*next != '\n' && *next != '\0')) return;
        uint8_t byte = 0;
        if (nextRaw(byte) != Connection::Read::Byte || !telnet_) return;
        std::string data;
        takeTelnet(byte, data);
    }

    Connection& connection_;
    const ServeOptions& options_;
    ServeClock::time_point deadline_;
    size_t rawBytes_ = 0;
    bool utf8_ = false;
    std::optional<TelnetFilter> telnet_;
};

// A terminal on standard input (an SSH caller with a pseudo-terminal) in raw
// mode while the name is asked; the door keeps it so, and the modes it had
// come back when the visit is over.
class RawTerminal {
public:
    explicit RawTerminal(int fd) : fd_(fd) {
        termios modes {};
        if (::tcgetattr(fd_, &modes) != 0) return;
        saved_ = modes;
        ::cfmakeraw(&modes);
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        ::tcsetattr(fd_, TCSANOW, &modes);
    }
    ~RawTerminal() {
        if (saved_) ::tcsetattr(fd_, TCSADRAIN, &*saved_);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

private:
    int fd_;
    std::optional<termios> saved_;
};

std::vector<std::string> doorArguments(const ServeOptions& options, const Caller& caller,
                                       int node, const std::string& dropFile) {
    std::vector<std::string> arguments{std::to_string(node), "/D=" + dropFile, "/H=0"};
    if (options.transport == Transport::Raw || options.transport == Transport::Rlogin) {
        arguments.push_back("/RAW");
    }
    if (caller.utf8) arguments.push_back("/U");
    return arguments;
}

int visit(const ServeOptions& options, Connection& connection, const Caller& caller) {
    std::optional<NodeLease> node =
        NodeLease::take(nodeFolderOf(options.stateDirectory), options.nodes,
                        [&](const std::string& line) { serverNotice(options, line); });
    if (!node) {
        connection.write("\r\nAll " + std::to_string(options.nodes) +
                         " lines are busy. Please call again later.\r\n");
        note(options, "all " + std::to_string(options.nodes) + " nodes are taken; caller turned away");
        return 0;
    }
    PrivateFolder folder(callFolderOf(options.stateDirectory, node->number()));
    Door32Caller drop;
    drop.board = std::string("tarnwell-serve ") + kVersion;
    drop.name = caller.name;
    drop.security = options.security;
    drop.minutes = options.minutes;
    drop.node = node->number();
    const std::string dropFile = folder.writeFile("DOOR32.SYS", door32Text(drop));

    DoorStart start;
    start.program = options.doorProgram.empty() ? doorBesideThisProgram() : options.doorProgram;
    start.directory = options.doorDirectory;
    start.arguments = doorArguments(options, caller, node->number(), dropFile);
    start.environment = {{"TARNWELL_LOG_DIR", options.stateDirectory}};
    start.inherited = {node->descriptor()};  // the node stays taken while the door runs
    note(options, "node " + std::to_string(node->number()) + ": " + caller.name);
    runDoor(start);
    return 0;
}

}  // namespace

int serveConnection(const ServeOptions& options, int in, int out) {
    // A caller who hangs up while a message goes out must not end us
    // unannounced; the door gets the default back.
    ::signal(SIGPIPE, SIG_IGN);
    Connection connection(in, out);
    if (const std::string unfit = prepareStateFolders(options.stateDirectory); !unfit.empty()) {
        logLine(unfit);
        connection.write(kCannotOpen);
        return 1;
    }
    std::optional<RawTerminal> raw;
    if (options.transport == Transport::Stdio && connection.isTerminal()) raw.emplace(in);
    const std::optional<Caller> caller = Greeting(connection, options).run();
    if (!caller) return 0;
    try {
        return visit(options, connection, *caller);
    } catch (const std::runtime_error& error) {
        logLine(error.what());
        connection.write(kCannotOpen);
        return 1;
    }
}

}  // namespace tarnwell
