// What tarnwell-serve tells the sysop: a broken set-up found before any
// caller types (one line for the caller, the cause with its path once in
// the log), and one line for every call as it ends, however it ends; with
// --stdio in calls.log in the state folder, standard error being the
// caller's.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

namespace tarnwell::testing::serve {
namespace {

using namespace std::chrono_literals;

// The local port of a connection of the test: the peer address the server sees.
int localPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using ServeCallsTest = ServeFixture;

// Each broken set-up closes the door before the first prompt: the caller
// gets the one line and nothing else (no offers, no question), the log the
// cause with the path, once, and the call line says refused.
TEST_F(ServeCallsTest, ABrokenSetUpClosesTheDoorBeforeAnyPrompt) {
    const std::string door = directories.door();
    const std::string state = directories.state();
    std::filesystem::create_directories(state + "/empty");
    std::ofstream(state + "/not-executable") << "#!/bin/sh\n";
    ::chmod((state + "/not-executable").c_str(), 0644);
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::string directory;
        std::string cause;
    } cases[] = {
        {"no door directory",
         {},
         state + "/missing",
         "the door directory " + state + "/missing cannot be entered: No such file or directory"},
        {"a file for a directory",
         {},
         door + "/TITLE.TXT",
         "the door directory " + door + "/TITLE.TXT is not a directory"},
        {"no TARNWELL.DEF",
         {},
         state + "/empty",
         "the door directory " + state + "/empty holds no TARNWELL.DEF"},
        {"no door program",
         {"--door", "/nonexistent/tarnwell"},
         door,
         "the door /nonexistent/tarnwell cannot be run: No such file or directory"},
        {"a door program that may not be run",
         {"--door", state + "/not-executable"},
         door,
         "the door " + state + "/not-executable cannot be run: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> command{directories.serveProgram(), "--telnet", "--state-dir",
                                         state};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(c.directory);
        SocketActivation activation(command, serveEnvironment(directories));
        ASSERT_TRUE(activation.listening()) << activation.log();
        const int fd = connectTo(activation.port());
        ASSERT_GE(fd, 0);
        std::string received;
        readUntilText(fd, "never", received, 3s);
        ::close(fd);
        EXPECT_EQ(received, "\r\nThe door is closed just now. Please call again later.\r\n");
        ASSERT_TRUE(waitForLog(activation, "call ended:")) << activation.log();
        EXPECT_EQ(occurrences(activation.log(), c.cause), 1u) << activation.log();
        EXPECT_NE(activation.log().find("tarnwell-serve: the door is closed: " + c.cause),
                  std::string::npos);
        EXPECT_NE(activation.log().find("call ended: telnet, no node, no name, from 127.0.0.1:"),
                  std::string::npos);
        EXPECT_NE(activation.log().find("minutes, refused"), std::string::npos);
    }
}

// Returned, hung up and time up (the idle time, three seconds here) at
// once on one port; refused (three empty names) on another. Each line names
// the transport, the node, the caller, where it came from and how it ended.
TEST_F(ServeCallsTest, EveryCallEndsWithALine) {
    setDefinitionItem(directories, 11, "0.05");
    auto guests = activate({"--telnet", "--guest", "Ann Lee", "--nodes", "3"});
    auto strangers = activate({"--raw"});
    ASSERT_TRUE(guests->listening() && strangers->listening());

    const int returns = connectTo(guests->port());
    const int hangsUp = connectTo(guests->port());
    const int waits = connectTo(guests->port());
    const int refused = connectTo(strangers->port());
    ASSERT_TRUE(returns >= 0 && hangsUp >= 0 && waits >= 0 && refused >= 0);
    const int returnsPort = localPort(returns), hangsUpPort = localPort(hangsUp),
              waitsPort = localPort(waits), refusedPort = localPort(refused);
    std::string received;
    ASSERT_TRUE(readUntilText(hangsUp, kTitlePrompt, received)) << received;
    ::close(hangsUp);
    received.clear();
    ASSERT_TRUE(readUntilText(returns, kTitlePrompt, received));
    ASSERT_TRUE(writeAll(returns, "\r"));
    ASSERT_TRUE(readUntilText(returns, kMenuPrompt, received));
    ASSERT_TRUE(writeAll(returns, "Q\r"));
    EXPECT_TRUE(readUntilClosed(returns));
    received.clear();
    EXPECT_TRUE(readUntilText(waits, "Time has expired!!!!", received)) << received;
    EXPECT_TRUE(readUntilClosed(waits));
    ASSERT_TRUE(writeAll(refused, "\r\r\r"));
    EXPECT_TRUE(readUntilClosed(refused));

    ASSERT_TRUE(waitForLog(*guests, "call ended:", 3)) << guests->log();
    ASSERT_TRUE(waitForLog(*strangers, "call ended:")) << strangers->log();
    const std::string log = guests->log();
    for (const auto& [port, ending] :
         {std::pair{returnsPort, "returned"}, std::pair{hangsUpPort, "hung up"},
          std::pair{waitsPort, "time up"}}) {
        SCOPED_TRACE(ending);
        const std::string from = "\"Ann Lee\", from 127.0.0.1:" + std::to_string(port) + ", ";
        const size_t at = log.find(from);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line =
            log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at) - 1);
        EXPECT_EQ(line.rfind("tarnwell-serve: call ended: telnet, node ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - std::string(ending).size()), ending) << line;
        EXPECT_NE(line.find(" minutes, "), std::string::npos) << line;
    }
    for (int fd : {returns, waits, refused}) ::close(fd);
    EXPECT_NE(strangers->log().find("call ended: raw, no node, no name, from 127.0.0.1:" +
                                    std::to_string(refusedPort)),
              std::string::npos)
        << strangers->log();
    EXPECT_NE(strangers->log().find("minutes, refused"), std::string::npos);
}

// Under --stdio standard error is the caller's: the call line goes to
// calls.log in the state folder, with the date and time, and none reaches
// the caller.
TEST_F(ServeCallsTest, UnderStdioTheLineGoesToCallsLog) {
    PipedServe serve(serveCommand(directories, {"--stdio", "--guest", "Ann"}));
    ASSERT_TRUE(serve.type("\rQ\r"));
    serve.readUntil("never");
    EXPECT_TRUE(serve.waitForEnd());
    const std::string& seen = serve.seen();
    EXPECT_NE(seen.find("Returning to"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("tarnwell-serve"), std::string::npos) << "a note on the caller's screen";
    const std::string log = readFile(directories.state() + "/calls.log");
    const size_t at = log.find(" tarnwell-serve: call ended: stdio, node 1, \"Ann\", ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(" from "), std::string::npos) << "pipes have no peer address";
    const size_t lineStart = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    EXPECT_EQ(at - lineStart, std::string("2026-12-25 14:03:11").size())
        << "the date and time first";
    EXPECT_NE(log.find(" minutes, returned\n", at), std::string::npos) << log;
    struct stat status_ {};
    ASSERT_EQ(::stat((directories.state() + "/calls.log").c_str(), &status_), 0);
    EXPECT_EQ(status_.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace tarnwell::testing::serve
