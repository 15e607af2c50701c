// tarnwell-serve under systemd's own activation tool, with the real clients
// as callers: Debian's telnet, rsh-redone's rlogin and OpenSSH; and strangers
// who never finish, flood or hold connections idle. Everything on 127.0.0.1.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "serve_harness.h"

namespace tarnwell::testing::serve {
namespace {

using namespace std::chrono_literals;

// A caller on a client program goes from the title to the record of Iron.
void searchForIron(PtyClient& caller) {
    ASSERT_TRUE(caller.waitForText(kTitlePrompt)) << caller.screen().dump();
    caller.type("\r");
    ASSERT_TRUE(caller.waitForText(kMenuPrompt)) << caller.screen().dump();
    caller.type("1\r");
    ASSERT_TRUE(caller.waitForText("Element name:")) << caller.screen().dump();
    caller.type("Iron\r");
    ASSERT_TRUE(caller.waitForText("Symbol     : Fe")) << caller.screen().dump();
}

void leave(PtyClient& caller) {
    caller.type("S");
    caller.type("\r");
    if (caller.waitForText(kMenuPrompt, 5s)) caller.type("Q\r");
}

std::string rloginProgram() { return findProgram({"rsh-redone-rlogin", "rlogin"}); }

struct CommandRun {
    int status = -1;
    std::string output;
};

CommandRun runServe(const std::string& arguments) {
    CommandRun run;
    FILE* pipe = ::popen((binary("tarnwell-serve") + " " + arguments + " 2>&1 </dev/null").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ServeCommandTest, HelpVersionAndUsageErrors) {
    CommandRun run = runServe("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("Usage: tarnwell-serve --telnet|--rlogin|--raw|--stdio", 0), 0u);
    run = runServe("--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("tarnwell-serve 1.", 0), 0u);
    run = runServe("--telnet --state-dir /tmp");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output,
              "tarnwell-serve: the door directory is missing\nTry 'tarnwell-serve --help'.\n");
}

class ServeTest : public ServeFixture {
protected:
    void SetUp() override {
        ServeFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        before = directories.doorSnapshot();
    }

    // The door directory as it was, and no call's folder left behind, once
    // every connection has ended.
    void expectNothingLeft() {
        EXPECT_EQ(directories.doorSnapshot(), before) << "the door directory was written";
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!directories.leftBehind().empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(directories.leftBehind(), std::vector<std::string>{});
    }

    std::map<std::string, std::string> before;
};

// Debian's telnet client, asked for nothing by the server, would echo each
// line itself and send it whole; tarnwell-serve's offers put it in
// character mode with the server echoing, so the typed name shows once.
TEST_F(ServeTest, ATelnetCallerIsAskedForANameAndSearches) {
    const std::string telnet = telnetProgram();
    if (telnet.empty()) GTEST_SKIP() << "no telnet client (Debian package telnet)";
    auto activation = activate({"--telnet"});
    ASSERT_TRUE(activation->listening());
    {
        PtyClient caller({telnet, "127.0.0.1", std::to_string(activation->port())}, true);
        ASSERT_TRUE(caller.waitForText(kNamePrompt)) << caller.screen().dump();
        caller.type("A");
        ASSERT_TRUE(caller.waitForText(std::string(kNamePrompt) + " A"));
        caller.type("nn Lee\r");
        searchForIron(caller);
        const std::string beforeTitle = caller.bytes().substr(0, caller.bytes().find("Tarnwell"));
        EXPECT_EQ(occurrences(beforeTitle, "nn Lee"), 1u) << "echoed twice: the client echoes too";
        leave(caller);
    }
    EXPECT_NE(activation->log().find("node 1: Ann Lee (UTF-8)"), std::string::npos)
        << "TERM xterm, given as the terminal type: " << activation->log();
    activation.reset();
    expectNothingLeft();
}

// With --guest no name is asked after the offers: the client's answers
// that come with its first keys are taken before the door starts, so the
// door does not negotiate them again, and the Enter typed after them
// reaches the door (the caller types: the terminal is not asked).
TEST_F(ServeTest, ATelnetGuestsAnswersAreTakenAndTypeAheadKept) {
    auto activation = activate({"--telnet", "--guest", "Guest"});
    ASSERT_TRUE(activation->listening());
    const int fd = connectTo(activation->port());
    ASSERT_GE(fd, 0);
    // WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO TERMINAL-TYPE
    const std::string offers = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18";
    std::string received;
    ASSERT_TRUE(readUntilText(fd, offers, received));
    EXPECT_EQ(received, offers);
    ASSERT_TRUE(writeAll(fd, "\xff\xfd\x01\xff\xfd\x03\r"));  // DO ECHO, DO SUPPRESS-GO-AHEAD
    received.clear();
    EXPECT_TRUE(readUntilText(fd, kMenuPrompt, received)) << received;
    EXPECT_EQ(received.find("\xff\xfb"), std::string::npos) << "negotiated again";
    EXPECT_EQ(received.find("\x1b[6n"), std::string::npos) << "asked over the caller's typing";
    ::close(fd);
}

// The rlogin handshake names the caller (no question) and its terminal type
// (xterm) makes the line UTF-8.
TEST_F(ServeTest, AnRloginCallerIsNamedByTheHandshake) {
    const std::string rlogin = rloginProgram();
    if (rlogin.empty()) GTEST_SKIP() << "no rlogin client (Debian package rsh-redone-client)";
    if (::geteuid() != 0) GTEST_SKIP() << "rlogin binds a reserved port: needs root";
    auto activation = activate({"--rlogin"});
    ASSERT_TRUE(activation->listening());
    {
        PtyClient caller({rlogin, "-l", "Bo Ek", "-p", std::to_string(activation->port()),
                          "127.0.0.1"},
                         true);
        searchForIron(caller);
        EXPECT_EQ(caller.bytes().find(kNamePrompt), std::string::npos);
        leave(caller);
    }
    EXPECT_NE(activation->log().find("node 1: Bo Ek"), std::string::npos) << activation->log();
    activation.reset();
    expectNothingLeft();
}

// Plain bytes with --guest: no question; what the caller typed at once
// reaches the door (the Enter that passes the title), and the door's
// errors go to the state folder.
TEST_F(ServeTest, ARawGuestsTypeAheadReachesTheDoor) {
    auto activation = activate({"--raw", "--guest", "Web Guest"});
    ASSERT_TRUE(activation->listening());
    const int fd = connectTo(activation->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeAll(fd, "\r"));
    std::string received;
    EXPECT_TRUE(readUntilText(fd, kMenuPrompt, received)) << received;
    EXPECT_EQ(received.find(kNamePrompt), std::string::npos);
    ::close(fd);
    EXPECT_NE(activation->log().find("node 1: Web Guest"), std::string::npos);
    activation.reset();
    expectNothingLeft();
}

// A board logging its caller in by rlogin: the handshake is answered with
// one zero byte, and the Enter sent with it passes the title; a malformed
// one is refused with rlogind's byte 1 and the reason.
TEST_F(ServeTest, AnRloginHandshakeIsAnsweredAndTypeAheadKept) {
    auto activation = activate({"--rlogin"});
    ASSERT_TRUE(activation->listening());
    const int board = connectTo(activation->port());
    ASSERT_GE(board, 0);
    ASSERT_TRUE(writeAll(board, std::string("\0bbs\0Cy Ode\0ansi-bbs/38400\0\r", 29)));
    std::string received;
    EXPECT_TRUE(readUntilText(board, kMenuPrompt, received)) << received;
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0], '\0');
    EXPECT_EQ(received.find(kNamePrompt), std::string::npos);
    ::close(board);

    const int stranger = connectTo(activation->port());
    ASSERT_GE(stranger, 0);
    ASSERT_TRUE(writeAll(stranger, std::string("root\0root\0ansi\0", 15)));
    received.clear();
    readUntilText(stranger, "\r\n", received);
    EXPECT_EQ(received, "\x01the rlogin handshake does not begin with a zero byte\r\n");
    EXPECT_TRUE(readUntilClosed(stranger));
    ::close(stranger);
}

// A door that passes the look before the greeting (a file that may be run)
// and still cannot be started is named in the log, and the caller told.
TEST_F(ServeTest, ADoorThatCannotStartIsReported) {
    const std::string door = directories.state() + "/not-a-program";
    std::ofstream(door) << "this is no program\n";
    ::chmod(door.c_str(), 0755);
    auto activation = activate({"--raw", "--guest", "Ann", "--door", door});
    ASSERT_TRUE(activation->listening());
    const int fd = connectTo(activation->port());
    ASSERT_GE(fd, 0);
    std::string received;
    EXPECT_TRUE(readUntilText(fd, "Sorry, the door cannot be opened now.", received)) << received;
    EXPECT_TRUE(readUntilClosed(fd));
    ::close(fd);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (activation->log().find("died with code 1") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(activation->log().find("cannot start the door " + door + ": Exec format error"),
              std::string::npos)
        << activation->log();
    EXPECT_NE(activation->log().find("\"Ann\", from 127.0.0.1:"), std::string::npos);
    EXPECT_NE(activation->log().find("minutes, refused"), std::string::npos) << activation->log();
    activation.reset();
    expectNothingLeft();
}

// A UTF-8 caller (a terminal in a browser page behind a bridge) names
// itself with a letter beyond ASCII; it is echoed in UTF-8 and the visit
// goes on.
TEST_F(ServeTest, AUtf8CallerMayHaveALetterBeyondAscii) {
    auto activation = activate({"--raw", "--utf8"});
    ASSERT_TRUE(activation->listening());
    const int fd = connectTo(activation->port());
    ASSERT_GE(fd, 0);
    std::string received;
    ASSERT_TRUE(readUntilText(fd, kNamePrompt, received));
    ASSERT_TRUE(writeAll(fd, "J\xc3\xb6rg Ek\r"));
    EXPECT_TRUE(readUntilText(fd, kTitlePrompt, received)) << received;
    EXPECT_NE(received.find(std::string(kNamePrompt) + " J\xc3\xb6rg Ek\r\n"), std::string::npos);
    ::close(fd);
    EXPECT_NE(activation->log().find("node 1: J\xc3\xb6rg Ek"), std::string::npos) << activation->log();
}

TEST_F(ServeTest, TheDoorsErrorLogIsWrittenInTheStateFolder) {
    // A topic count that cannot size the table of topics is an error the
    // door logs.
    setDefinitionItem(directories, 8, "-5");
    before = directories.doorSnapshot();

    auto activation = activate({"--raw", "--guest", "Ann"});
    ASSERT_TRUE(activation->listening());
    const int fd = connectTo(activation->port());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(readUntilClosed(fd)) << "the visit ends on the error";
    ::close(fd);
    const std::string log = directories.state() + "/ERRORS.DOR";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(log) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(std::filesystem::exists(log)) << activation->log();
    std::ifstream entry(log);
    std::string line;
    std::getline(entry, line);
    EXPECT_EQ(line.rfind("Error > ", 0), 0u) << line;
    activation.reset();
    expectNothingLeft();
}

// A stranger who never finishes is sent away within the time limit, on
// either port.
TEST_F(ServeTest, AConnectionThatSaysNothingIsClosedInTime) {
    auto telnet = activate({"--telnet", "--wait", "2"});
    auto rlogin = activate({"--rlogin", "--wait", "2"});
    ASSERT_TRUE(telnet->listening() && rlogin->listening());
    const int silentTelnet = connectTo(telnet->port());
    const int silentRlogin = connectTo(rlogin->port());
    const int halfName = connectTo(telnet->port());
    ASSERT_TRUE(silentTelnet >= 0 && silentRlogin >= 0 && halfName >= 0);
    ASSERT_TRUE(writeAll(halfName, "Ann"));
    const auto start = std::chrono::steady_clock::now();
    std::string received;
    EXPECT_TRUE(readUntilText(silentTelnet, "No name came in time. Goodbye.", received, 8s));
    EXPECT_TRUE(readUntilClosed(silentTelnet, 8s));
    EXPECT_TRUE(readUntilClosed(silentRlogin, 8s));
    EXPECT_TRUE(readUntilClosed(halfName, 8s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
    for (int fd : {silentTelnet, silentRlogin, halfName}) ::close(fd);
}

// Floods and broken handshakes end their own connection; a caller already
// in the door and one who comes after are served.
TEST_F(ServeTest, FloodsAndMalformedHandshakesEndOnlyTheirConnection) {
    auto telnet = activate({"--telnet", "--wait", "10"});
    auto rlogin = activate({"--rlogin", "--wait", "10"});
    ASSERT_TRUE(telnet->listening() && rlogin->listening());

    const int caller = connectTo(telnet->port());
    ASSERT_GE(caller, 0);
    std::string received;
    ASSERT_TRUE(readUntilText(caller, kNamePrompt, received));
    ASSERT_TRUE(writeAll(caller, "Ann\r\n"));
    ASSERT_TRUE(readUntilText(caller, kTitlePrompt, received)) << received;

    std::mt19937 random(24);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string iac = "\xff";
    std::string nops, endlessSubnegotiation = iac + "\xfa\x18";
    for (int i = 0; i < 100000; ++i) nops += iac + "\xf1";
    endlessSubnegotiation += std::string(200000, 'x');
    std::string manyOptions;
    for (int i = 0; i < 50000; ++i) manyOptions += iac + "\xfd" + static_cast<char>(i % 256);
    const struct {
        const char* what;
        int port;
        std::string bytes;
    } floods[] = {
        {"1 MB of random bytes", telnet->port(), noise},
        {"telnet NOPs", telnet->port(), nops},
        {"a subnegotiation that never ends", telnet->port(), endlessSubnegotiation},
        {"option requests", telnet->port(), manyOptions},
        {"1 MB of random bytes to rlogin", rlogin->port(), noise},
        {"rlogin: the first string not empty", rlogin->port(), std::string("ann\0ann\0ansi\0", 13)},
        {"rlogin: a name that never ends", rlogin->port(), std::string(1, '\0') + std::string(5000, 'a')},
        {"rlogin: a control byte", rlogin->port(), std::string("\0ann\0a\x1b\0ansi\0", 14)},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.what);
        const int fd = connectTo(flood.port);
        ASSERT_GE(fd, 0);
        writeAll(fd, flood.bytes, 20s);  // may stop early: the server hung up
        ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(readUntilClosed(fd, 20s));
        ::close(fd);
    }

    ASSERT_TRUE(writeAll(caller, "\r"));
    EXPECT_TRUE(readUntilText(caller, kMenuPrompt, received)) << "the first caller is still served";
    ::close(caller);

    const int later = connectTo(rlogin->port());
    ASSERT_GE(later, 0);
    ASSERT_TRUE(writeAll(later, std::string("\0ann\0Cy Ode\0ansi/38400\0", 23)));
    received.clear();
    EXPECT_TRUE(readUntilText(later, kTitlePrompt, received)) << "a new caller is served";
    ::close(later);
}

// --stdio on pipes, as OpenSSH gives them to a client that asks for no
// terminal: all the caller's keys typed ahead at once reach the door.
TEST_F(ServeTest, AStdioCallerOnPipesSearches) {
    PipedServe serve(serveCommand(directories, {"--stdio", "--guest", "Ann"}));
    ASSERT_TRUE(serve.type("\r1\rIron\r"));
    EXPECT_TRUE(serve.readUntil("Symbol     : Fe")) << serve.seen();
    EXPECT_EQ(serve.seen().find(kNamePrompt), std::string::npos);
    serve.hangUp();
    EXPECT_TRUE(serve.waitForEnd()) << "the visit ends when the caller hangs up";
    expectNothingLeft();
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

// OpenSSH's server runs tarnwell-serve --stdio for one account (ForceCommand
// in a Match block); with --ssh-user the account names the caller.
TEST_F(ServeTest, AnSshCallerIsServedByTheForcedCommand) {
    directories.openToAll();
    SshServer server(joined(serveCommand(directories, {"--stdio", "--ssh-user"})),
                     directories.temporary());
    if (!server.running()) GTEST_SKIP() << server.failure();
    directories.giveStateTo(server.user());
    {
        PtyClient caller(server.clientCommand(), true);
        searchForIron(caller);
        EXPECT_EQ(caller.bytes().find(kNamePrompt), std::string::npos);
        EXPECT_EQ(caller.bytes().find("tarnwell-serve:"), std::string::npos)
            << "no notes on the caller's screen";
        leave(caller);
        EXPECT_TRUE(caller.waitForEnd()) << "the session ends with the visit";
    }
    expectNothingLeft();
}

// Three callers at once, one on each client, each with a node of its own
// taken in the one state folder (every instance running as one user, as the
// units run them), all reach the title and search; the door directory is as
// it was afterwards.
TEST_F(ServeTest, ThreeCallersAtOnceOnTelnetRloginAndSsh) {
    const std::string telnet = telnetProgram();
    const std::string rlogin = rloginProgram();
    if (telnet.empty() || rlogin.empty()) GTEST_SKIP() << "telnet or rlogin client missing";
    directories.openToAll();
    SshServer server(joined(serveCommand(directories, {"--stdio"})), directories.temporary());
    if (!server.running()) GTEST_SKIP() << server.failure();
    // Every instance runs as one user, whose state folder it is.
    directories.giveStateTo(server.user());
    auto telnetPort = activate({"--telnet"}, server.user());
    auto rloginPort = activate({"--rlogin"}, server.user());
    ASSERT_TRUE(telnetPort->listening() && rloginPort->listening());
    {
        PtyClient first({telnet, "127.0.0.1", std::to_string(telnetPort->port())}, true);
        PtyClient second({rlogin, "-l", "Bo Ek", "-p", std::to_string(rloginPort->port()),
                          "127.0.0.1"},
                         true);
        PtyClient third(server.clientCommand(), true);
        ASSERT_TRUE(first.waitForText(kNamePrompt)) << first.screen().dump();
        first.type("Ann Lee\r");
        ASSERT_TRUE(third.waitForText(kNamePrompt)) << third.screen().dump() << server.log();
        third.type("Cy Ode\r");
        for (PtyClient* caller : {&first, &second, &third}) {
            ASSERT_TRUE(caller->waitForText(kTitlePrompt)) << caller->screen().dump();
        }
        EXPECT_EQ(heldNodes(directories.state() + "/nodes"), 3) << "three nodes, one each";
        for (PtyClient* caller : {&first, &second, &third}) searchForIron(*caller);
        for (PtyClient* caller : {&first, &second, &third}) leave(*caller);
    }
    telnetPort.reset();
    rloginPort.reset();
    expectNothingLeft();
}

TEST_F(ServeTest, ManyIdleConnectionsDoNotStopANewCaller) {
    auto activation = activate({"--raw", "--wait", "60"});
    ASSERT_TRUE(activation->listening());
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        const int fd = connectTo(activation->port());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    const int caller = connectTo(activation->port());
    ASSERT_GE(caller, 0);
    std::string received;
    ASSERT_TRUE(readUntilText(caller, kNamePrompt, received));
    ASSERT_TRUE(writeAll(caller, "Di Fox\r"));
    EXPECT_TRUE(readUntilText(caller, kTitlePrompt, received)) << received;
    ::close(caller);
    for (int fd : idle) ::close(fd);
}

}  // namespace
}  // namespace tarnwell::testing::serve
