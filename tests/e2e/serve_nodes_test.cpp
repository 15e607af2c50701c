// tarnwell-serve's nodes and folders against faults and strangers: a server
// killed during a call, a state folder others may write or that is missing,
// a lock file planted in place of a node's, a greeting that never ends, a
// name the transport gives that a caller may not have.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serve_harness.h"

namespace tarnwell::testing::serve {
namespace {

using namespace std::chrono_literals;

// The first the door sends: it clears the caller's screen.
constexpr const char* kDoorStarted = "\x1b[2J";
// What a caller hears when the set-up cannot serve.
constexpr const char* kClosed = "The door is closed just now. Please call again later.";

class ServeNodesTest : public ServeFixture {
protected:
    // A guest connects and the door starts for it (it clears the caller's
    // screen first); -1 when it does not.
    int callTheDoor(const SocketActivation& activation) {
        const int fd = connectTo(activation.port());
        std::string received;
        if (fd >= 0 && readUntilText(fd, kDoorStarted, received)) return fd;
        ADD_FAILURE() << "no door: " << received << activation.log();
        if (fd >= 0) ::close(fd);
        return -1;
    }

    void expectNothingLeftOnceNoNodeIsHeld() {
        const auto deadline = std::chrono::steady_clock::now() + kServeTimeout;
        while ((heldNodes(directories.nodes()) > 0 || !directories.leftBehind().empty()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(directories.leftBehind(), std::vector<std::string>{});
    }
};

// A server killed during a call (an out-of-memory kill, inetd without a
// control group) leaves no caller to no one: its door hangs up within a
// second; until it has, its node stays taken; and what the server left in
// the node's folder (the drop file, the door's VISIT.END) is removed by the
// next server given that node.
TEST_F(ServeNodesTest, AServerKilledDuringACallEndsItsDoorAndKeepsItsNodeTaken) {
    auto activation = activate({"--raw", "--guest", "Ann"});
    ASSERT_TRUE(activation->listening());
    const int first = callTheDoor(*activation);
    ASSERT_GE(first, 0);
    const std::vector<pid_t> servers = processesOf(directories.serveProgram(), directories.state());
    ASSERT_EQ(servers.size(), 1u);
    const std::vector<pid_t> doors = childrenOf(servers[0], directories.doorProgram());
    ASSERT_EQ(doors.size(), 1u);
    const std::string callFolder = directories.nodes() + "/NODE1";
    struct stat status {};
    ASSERT_EQ(::stat((callFolder + "/DOOR32.SYS").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "the drop file is the serving user's alone";

    // The door held still, so that a second caller comes while it runs.
    ASSERT_EQ(::kill(doors[0], SIGSTOP), 0);
    ASSERT_EQ(::kill(servers[0], SIGKILL), 0);
    ASSERT_TRUE(waitForEnd(servers[0], 5s));
    const int second = callTheDoor(*activation);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(waitForLog(*activation, "node 2: Ann", 1)) << activation->log();
    EXPECT_EQ(occurrences(activation->log(), "node 1: Ann"), 1u)
        << "the running door's node was given";

    ASSERT_EQ(::kill(doors[0], SIGCONT), 0);
    EXPECT_TRUE(waitForEnd(doors[0], 1s)) << "the door outlived its server";
    EXPECT_TRUE(readUntilClosed(first, 1s)) << "the first caller's line stayed up";
    ::close(first);
    EXPECT_TRUE(std::filesystem::exists(callFolder)) << "the killed server removed its folder";
    std::ifstream word(callFolder + "/VISIT.END");
    std::string ending;
    std::getline(word, ending);
    EXPECT_EQ(ending, "hung up") << "the door leaves its word in the call's folder";

    ::close(second);
    const auto deadline = std::chrono::steady_clock::now() + kServeTimeout;
    while (heldNodes(directories.nodes()) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    const int third = callTheDoor(*activation);
    ASSERT_GE(third, 0);
    EXPECT_TRUE(waitForLog(*activation, "node 1: Ann", 2)) << activation->log();
    ::close(third);
    expectNothingLeftOnceNoNodeIsHeld();
}

// State folders that cannot serve close the door before the caller is asked
// anything, the cause named once on standard error; a missing state folder
// is made; a node whose lock file cannot be used is skipped with one line.
TEST_F(ServeNodesTest, TheStateFoldersAreMadeOrRefusedBeforeTheName) {
    const std::string state = directories.state();
    const std::string planted = directories.nodes() + "/NODE1.LCK";
    const struct {
        const char* what;
        std::function<void()> prepare;
        const char* heard;  // the first thing the caller is told
        std::string logged;
    } cases[] = {
        {"a state folder open to all, as /tmp", [&] { ::chmod(state.c_str(), 01777); }, kClosed,
         "tarnwell-serve: the door is closed: the state folder " + state +
             " may be written by other users (mode 1777): chmod go-w " + state + "\n"},
        {"a node folder open to all, as it once was",
         [&] {
             std::filesystem::create_directory(directories.nodes());
             ::chmod(directories.nodes().c_str(), 01777);
         },
         kClosed,
         "tarnwell-serve: the door is closed: the node folder " + directories.nodes() +
             " may be written by other users (mode 1777): chmod 0700 " + directories.nodes() +
             "\n"},
        {"no state folder yet", [&] { std::filesystem::remove_all(state); }, kNamePrompt, ""},
        {"a link planted as node 1's lock file",
         [&] {
             std::filesystem::create_directories(directories.nodes());
             ::chmod(directories.nodes().c_str(), 0700);
             std::filesystem::create_symlink("/etc/hostname", planted);
         },
         kNamePrompt,
         "tarnwell-serve: node 1 skipped: its lock file " + planted +
             " is a symbolic link; remove it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state);
        std::filesystem::create_directory(state);
        ::chmod(state.c_str(), 0755);
        c.prepare();
        auto activation = activate({"--raw"});
        ASSERT_TRUE(activation->listening());
        const int fd = connectTo(activation->port());
        ASSERT_GE(fd, 0);
        std::string received;
        ASSERT_TRUE(readUntilText(fd, c.heard, received)) << received << activation->log();
        if (c.heard == std::string(kNamePrompt)) {
            ASSERT_TRUE(writeAll(fd, "Ann\r"));
            EXPECT_TRUE(readUntilText(fd, kDoorStarted, received)) << received;
        } else {
            EXPECT_EQ(received.find(kNamePrompt), std::string::npos);
            EXPECT_TRUE(readUntilClosed(fd));
        }
        ::close(fd);
        if (!c.logged.empty()) {
            EXPECT_TRUE(waitForLog(*activation, c.logged, 1)) << activation->log();
            EXPECT_EQ(occurrences(activation->log(), c.logged), 1u) << activation->log();
        }
        struct stat status {};
        ASSERT_EQ(::stat(state.c_str(), &status), 0);
        if (c.heard == std::string(kNamePrompt)) {
            EXPECT_EQ(::stat(directories.nodes().c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0700u);
            expectNothingLeftOnceNoNodeIsHeld();
        }
    }
}

// The greeting reads at most 64 KB: telnet commands, which the name prompt
// never sees, count too, so that a name after them is never taken.
TEST_F(ServeNodesTest, AGreetingPastItsBoundEndsTheConnection) {
    auto activation = activate({"--telnet"});
    ASSERT_TRUE(activation->listening());
    const int fd = connectTo(activation->port());
    ASSERT_GE(fd, 0);
    std::string nops;
    for (int i = 0; i < 40 * 1024; ++i) nops += "\xff\xf1";  // IAC NOP, 80 KB
    writeAll(fd, nops + "Ann\r\n");                          // may stop early: the server hung up
    std::string received;
    EXPECT_FALSE(readUntilText(fd, kTitlePrompt, received)) << "the door was started";
    ::close(fd);
}

// A name the rlogin handshake gives is taken only when a caller may have it;
// else the caller is asked, as when it gives none.
TEST_F(ServeNodesTest, AnRloginNameACallerMayNotHaveIsAskedFor) {
    auto activation = activate({"--rlogin"});
    ASSERT_TRUE(activation->listening());
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"31 characters", std::string(31, 'a')},
        {"box drawing", "Ann \xdb\xdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = connectTo(activation->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(writeAll(fd, std::string("\0bbs\0", 5) + c.name + std::string("\0ansi\0", 6)));
        std::string received;
        EXPECT_TRUE(readUntilText(fd, kNamePrompt, received)) << received;
        ::close(fd);
    }
}

}  // namespace
}  // namespace tarnwell::testing::serve
