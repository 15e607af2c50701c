// One call served in-process, from the connection's first byte to the
// door's start, on a scripted connection and with a door launcher that only
// notes what it is given: the PROXY protocol header, the handshakes, the name
// prompt, the node numbers (real locks in a temporary state folder), the
// door's arguments and environment, the DOOR32.SYS it would read, and the
// sysop's lines. Nothing waits real time; the end-to-end tests run the same
// with real clients and the real door.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/version.h"
#include "serve/greeting_bytes.h"
#include "serve/node_numbers.h"
#include "serve/scripted_connection.h"
#include "serve/serve.h"
#include "serve/server_error.h"
#include "serve/server_log.h"
#include "serve/state_folders.h"

namespace tarnwell {
namespace {

using namespace std::chrono_literals;
using Kind = ScriptedConnection::Kind;

using namespace greeting_bytes;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard error (where the sysop's lines go, but under --stdio) into a
// file while the object lives.
class SysopLines {
public:
    explicit SysopLines(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~SysopLines() { stop(); }
    SysopLines(const SysopLines&) = delete;
    SysopLines& operator=(const SysopLines&) = delete;

    // The lines written, once standard error is back.
    std::string text() {
        stop();
        return readFile(path_);
    }

private:
    void stop() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

// What the launcher was given, and what the door would have found.
struct Launch {
    DoorStart start;
    std::string dropFile;   // the text of the file /D= names
    std::string typeAhead;  // what the door would read first
    bool nodeHeld = false;  // the door's node is taken while it runs
};

class ServeCallTest : public ::testing::Test {
protected:
    ServeCallTest() {
        char pattern[] = "/tmp/tarnwell-call-XXXXXX";
        base_ = ::mkdtemp(pattern);
        door_ = base_ + "/door";
        std::filesystem::create_directory(door_);
        std::ofstream(door_ + "/TARNWELL.DEF") << "";
        program_ = base_ + "/tarnwell";  // never run: the launcher only notes
        std::ofstream(program_) << "#!/bin/sh\n";
        ::chmod(program_.c_str(), 0755);
        state_ = base_ + "/state";
    }
    ~ServeCallTest() override { std::filesystem::remove_all(base_); }

    ServeOptions optionsFor(Transport transport) const {
        ServeOptions options;
        options.transport = transport;
        options.doorDirectory = door_;
        options.stateDirectory = state_;
        options.doorProgram = program_;
        options.nodes = 2;
        return options;
    }

    // Serves the call; the sysop's lines are in lines_, each launch in
    // launches_. The door leaves doorWord_ (when not empty) and exits with
    // doorExit_, or throws doorFailure_.
    int serve(const ServeOptions& options, ScriptedConnection& connection) {
        SysopLines capture(base_ + "/stderr");
        const int code = serveCall(options, connection, [&](const DoorStart& start) {
            Launch launch;
            launch.start = start;
            for (const std::string& argument : start.arguments) {
                if (argument.rfind("/D=", 0) == 0) launch.dropFile = readFile(argument.substr(3));
            }
            launch.typeAhead = connection.unread();
            launch.nodeHeld = !NodeLease::take(nodeFolderOf(state_), 1).has_value();
            launches_.push_back(launch);
            if (doorFailure_) throw *doorFailure_;
            for (const auto& [name, value] : start.environment) {
                if (name == "TARNWELL_VISIT_END" && !doorWord_.empty()) {
                    std::ofstream(value) << doorWord_ << "\n";
                }
            }
            return doorExit_;
        });
        lines_ = capture.text();
        return code;
    }

    std::string callFolder(int node) const { return callFolderOf(state_, node); }

    std::string base_, door_, program_, state_;
    std::vector<Launch> launches_;
    std::string lines_;
    std::string doorWord_ = "returned";
    int doorExit_ = 0;
    std::optional<RunTimeError> doorFailure_;
};

std::string door32For(const std::string& name, int node) {
    return "2\n0\n38400\ntarnwell-serve " + std::string(kVersion) + "\n0\n" + name + "\n" + name +
           "\n10\n60\n1\n" + std::to_string(node) + "\n";
}

// The door's switches say how its line is: /RAW where no telnet is spoken,
// /U for a UTF-8 caller; /D= names the drop file in the call's folder, /H=0
// the caller on the door's standard input.
TEST_F(ServeCallTest, TheDoorIsStartedWithItsSwitchesAndTheDropFile) {
    const std::string rloginJoerg("\0jo\0J\xc3\xb6rg\0ansi/38400\0", 22);
    const struct {
        const char* what;
        Transport transport;
        std::optional<CodePage> forced;
        std::string script;
        std::vector<std::string> switches;  // after /H=0
        std::string door32Name;
    } cases[] = {
        {"raw", Transport::Raw, CodePage::Cp437, "", {"/RAW"}, "Ann Lee"},
        {"rlogin, its name in code page 437",
         Transport::Rlogin,
         std::nullopt,
         rloginJoerg,
         {"/RAW"},
         "J\x94rg"},
        {"telnet, UTF-8", Transport::Telnet, CodePage::Utf8, kAcceptOffers, {"/U"}, "Ann Lee"},
        {"stdio", Transport::Stdio, CodePage::Cp437, "", {}, "Ann Lee"},
        {"raw, UTF-8", Transport::Raw, CodePage::Utf8, "", {"/RAW", "/U"}, "Ann Lee"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launches_.clear();
        ServeOptions options = optionsFor(c.transport);
        options.codePage = c.forced;
        if (c.transport != Transport::Rlogin) options.guest = "Ann Lee";
        ScriptedConnection connection(c.transport == Transport::Stdio ? Kind::Pipes : Kind::Socket);
        connection.send(c.script);
        EXPECT_EQ(serve(options, connection), 0);
        ASSERT_EQ(launches_.size(), 1u) << lines_;
        const Launch& launch = launches_[0];
        const std::string dropFile = callFolder(1) + "/DOOR32.SYS";
        std::vector<std::string> arguments{"1", "/D=" + dropFile, "/H=0"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        EXPECT_EQ(launch.start.arguments, arguments);
        EXPECT_EQ(launch.start.program, program_);
        EXPECT_EQ(launch.start.directory, door_);
        const std::vector<std::pair<std::string, std::string>> environment{
            {"TARNWELL_LOG_DIR", state_}, {"TARNWELL_VISIT_END", callFolder(1) + "/VISIT.END"}};
        EXPECT_EQ(launch.start.environment, environment);
        EXPECT_EQ(launch.dropFile, door32For(c.door32Name, 1));
        EXPECT_EQ(launch.start.inherited.size(), 1u) << "the node's lock";
        EXPECT_TRUE(launch.nodeHeld);
        EXPECT_FALSE(std::filesystem::exists(callFolder(1))) << "the call's folder is removed";
        EXPECT_TRUE(NodeLease::take(nodeFolderOf(state_), 1)) << "the node is free again";
    }
}

// The sysop's lines: the node and the caller as the door starts, then the
// call's line with how the visit ended, by the door's word or its exit.
TEST_F(ServeCallTest, TheCallsLineSaysHowTheVisitEnded) {
    const struct {
        std::string word;
        int exit;
        std::string ending;
    } cases[] = {
        {"returned", 0, "returned"},
        {"hung up", 0, "hung up"},
        {"", 130, "ended by signal 2"},
        {"", 3, "ended with exit code 3 and no word from the door"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        doorWord_ = c.word;
        doorExit_ = c.exit;
        ServeOptions options = optionsFor(Transport::Raw);
        options.guest = "Ann Lee";
        options.codePage = CodePage::Cp437;
        ScriptedConnection connection(Kind::Socket, "192.0.2.7:51234");
        EXPECT_EQ(serve(options, connection), 0);
        EXPECT_EQ(lines_,
                  "tarnwell-serve: node 1: Ann Lee (code page 437)\n"
                  "tarnwell-serve: call ended: raw, node 1, \"Ann Lee\", from 192.0.2.7:51234, "
                  "0.0 minutes, " +
                      c.ending + "\n");
    }
}

TEST_F(ServeCallTest, WhenAllNodesAreTakenTheCallerIsToldAndNoDoorStarts) {
    ASSERT_EQ(prepareStateFolders(state_), "");
    std::optional<NodeLease> first = NodeLease::take(nodeFolderOf(state_), 2);
    std::optional<NodeLease> second = NodeLease::take(nodeFolderOf(state_), 2);
    ASSERT_TRUE(first && second);
    ServeOptions options = optionsFor(Transport::Raw);
    options.guest = "Ann Lee";
    options.codePage = CodePage::Cp437;
    ScriptedConnection connection;
    EXPECT_EQ(serve(options, connection), 0);
    EXPECT_TRUE(launches_.empty());
    EXPECT_EQ(connection.written(), "\r\nAll 2 lines are busy. Please call again later.\r\n");
    EXPECT_EQ(lines_,
              "tarnwell-serve: all 2 nodes are taken; caller turned away\n"
              "tarnwell-serve: call ended: raw, no node, \"Ann Lee\", 0.0 minutes, refused\n");

    second.reset();
    ScriptedConnection next;
    EXPECT_EQ(serve(options, next), 0);
    ASSERT_EQ(launches_.size(), 1u);
    EXPECT_EQ(launches_[0].start.arguments[0], "2") << "the node let go is taken";
}

// A door that cannot be started is the caller's one line and exit code 1,
// with the cause for the sysop.
TEST_F(ServeCallTest, ADoorThatCannotStartIsReported) {
    doorFailure_ = serverError("cannot start the door", program_, ENOEXEC);
    ServeOptions options = optionsFor(Transport::Raw);
    options.guest = "Ann Lee";
    options.codePage = CodePage::Cp437;
    ScriptedConnection connection;
    EXPECT_EQ(serve(options, connection), 1);
    EXPECT_EQ(connection.written(),
              "\r\nSorry, the door cannot be opened now. Please call again later.\r\n");
    EXPECT_NE(
        lines_.find("tarnwell-serve: cannot start the door " + program_ + ": Exec format error\n"),
        std::string::npos)
        << lines_;
    EXPECT_NE(lines_.find("call ended: raw, node 1, \"Ann Lee\", 0.0 minutes, refused\n"),
              std::string::npos)
        << lines_;
}

// Telnet: the offers and the question for the terminal type go first; each
// answer is answered as it comes (DO BINARY at once with WILL BINARY, WILL
// TERMINAL-TYPE with SEND), and the name the client gives decides the code
// page without a wait.
TEST_F(ServeCallTest, TelnetsOffersAndAnswersAreTakenAsTheyCome) {
    const std::string doBinary("\xff\xfd\x00", 3);
    const std::string willBinary("\xff\xfb\x00", 3);
    ScriptedConnection connection;
    connection.send(kAcceptOffers + doBinary)
        .waitFor(willBinary)
        .send(kWillType)
        .waitFor(kSendType)
        .send(typeIs("xterm"))
        .waitFor(kPrompt)
        .send("Ann\r\n");
    EXPECT_EQ(serve(optionsFor(Transport::Telnet), connection), 0);
    EXPECT_EQ(connection.written(),
              kOffers + kAskType + willBinary + kSendType + "\r\n" + kPrompt + "Ann\r\n");
    EXPECT_EQ(connection.elapsed(), 0ms) << "nothing was waited for";
    ASSERT_EQ(launches_.size(), 1u);
    EXPECT_EQ(launches_[0].start.arguments.back(), "/U");
    EXPECT_EQ(launches_[0].dropFile, door32For("Ann", 1));
}

// Enter through telnet is CR LF, CR NUL or CR alone: the LF or NUL after
// the name's CR is the name's, never the door's first key; an LF that comes
// only after a pause is the caller's next key.
TEST_F(ServeCallTest, TheNamePromptTakesTheWholeEnter) {
    const std::string nul(1, '\0');
    const struct {
        const char* what;
        std::vector<std::string> typed;  // a pause between pieces
        std::string typeAhead;
    } cases[] = {
        {"CR LF", {"Ann\r\nx"}, "x"},
        {"CR NUL", {"Ann\r" + nul + "x"}, "x"},
        {"CR alone", {"Ann\rx"}, "x"},
        {"an LF after a pause", {"Ann\r", "\nx"}, "\nx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        launches_.clear();
        ServeOptions options = optionsFor(Transport::Telnet);
        options.codePage = CodePage::Cp437;
        ScriptedConnection connection;
        connection.send(kAcceptOffers).waitFor(kPrompt).send(c.typed[0]);
        for (size_t piece = 1; piece < c.typed.size(); ++piece) {
            connection.silence().send(c.typed[piece]);
        }
        EXPECT_EQ(serve(options, connection), 0);
        ASSERT_EQ(launches_.size(), 1u);
        EXPECT_EQ(launches_[0].dropFile, door32For("Ann", 1));
        EXPECT_EQ(launches_[0].typeAhead, c.typeAhead);
    }
}

// The rlogin handshake is answered with its zero byte; what the caller typed
// behind it is left for the door.
TEST_F(ServeCallTest, RloginsHandshakeIsAnsweredAndTypeAheadKept) {
    ScriptedConnection connection;
    connection.send(std::string("\0ann\0Ann Lee\0xterm/38400\0", 25) + "s\r");
    EXPECT_EQ(serve(optionsFor(Transport::Rlogin), connection), 0);
    EXPECT_EQ(connection.written(), std::string(1, '\0'));
    ASSERT_EQ(launches_.size(), 1u);
    EXPECT_EQ(launches_[0].typeAhead, "s\r");
    EXPECT_EQ(launches_[0].dropFile, door32For("Ann Lee", 1));
}

// A client that says nothing is sent away when its time is up, with a line
// for the sysop, and no node is taken.
TEST_F(ServeCallTest, ASilentClientIsSentAwayInTime) {
    const struct {
        Transport transport;
        bool proxy;
        std::string toCaller;  // the end of what the caller hears
        std::string line;
        std::chrono::seconds after;
    } cases[] = {
        {Transport::Raw, false, "\r\nNo name came in time. Goodbye.\r\n", "no name given in time",
         60s},
        {Transport::Telnet, false, "\r\nNo name came in time. Goodbye.\r\n",
         "no name given in time", 60s},
        {Transport::Rlogin, false, "", "rlogin handshake not completed in time", 60s},
        {Transport::Raw, true, "", "no PROXY protocol header came in time", 5s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        launches_.clear();
        ServeOptions options = optionsFor(c.transport);
        options.proxyProtocol = c.proxy;
        ScriptedConnection connection;
        EXPECT_EQ(serve(options, connection), 0);
        EXPECT_TRUE(launches_.empty());
        const std::string& written = connection.written();
        EXPECT_EQ(written.substr(written.size() - c.toCaller.size()), c.toCaller);
        if (c.proxy) {
            EXPECT_EQ(written, "") << "nothing is said before the header";
        }
        EXPECT_EQ(lines_, "tarnwell-serve: " + c.line + "\ntarnwell-serve: call ended: " +
                              transportWord(c.transport) + ", no node, no name, " +
                              (c.after == 60s ? "1.0" : "0.1") + " minutes, time up\n");
        EXPECT_EQ(connection.elapsed(), c.after);
    }
}

// With --proxy-protocol the balancer's header is taken whole, in the pieces
// it comes in, before anything is said; it names the caller's address, and
// nothing of it reaches the greeting or the door.
TEST_F(ServeCallTest, TheProxyHeaderComesBeforeTheGreeting) {
    ServeOptions options = optionsFor(Transport::Telnet);
    options.proxyProtocol = true;
    options.guest = "Ann Lee";
    options.codePage = CodePage::Cp437;
    ScriptedConnection connection(Kind::Socket, "10.0.0.5:40000");
    connection.send("PROXY TCP4 192.0.2.7 198.51.")
        .send("100.1 51234 23\r\n" + kAcceptOffers + "s");
    EXPECT_EQ(serve(options, connection), 0);
    EXPECT_EQ(connection.written(), kOffers);
    ASSERT_EQ(launches_.size(), 1u);
    EXPECT_EQ(launches_[0].typeAhead, kAcceptOffers + "s")
        << "the client's answers to a guest's offers, not waited for, are the door's";
    EXPECT_NE(lines_.find("call ended: telnet, node 1, \"Ann Lee\", from 192.0.2.7:51234, "),
              std::string::npos)
        << lines_;
}

TEST_F(ServeCallTest, AMalformedProxyHeaderEndsTheCallUnserved) {
    ServeOptions options = optionsFor(Transport::Raw);
    options.proxyProtocol = true;
    options.guest = "Ann Lee";
    ScriptedConnection connection(Kind::Socket, "10.0.0.5:40000");
    connection.send("Ann Lee\r");
    EXPECT_EQ(serve(options, connection), 0);
    EXPECT_EQ(connection.written(), "");
    EXPECT_TRUE(launches_.empty());
    EXPECT_EQ(lines_,
              "tarnwell-serve: the connection does not begin with a PROXY protocol header; the "
              "connection is closed\n"
              "tarnwell-serve: call ended: raw, no node, no name, from 10.0.0.5:40000, 0.0 "
              "minutes, refused\n");
}

}  // namespace
}  // namespace tarnwell
