// The sysop's report on standard error never reaches the caller: a board
// that runs the door on a pseudo-terminal gives it the caller's terminal as
// standard error too, and one that passes the socket may do the same. With
// standard error elsewhere the same visit writes its lines there.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <string>

#include "boards_launch.h"

namespace tarnwell::testing {
namespace {

using namespace boards;

// A visit that ends at start-up on an error the sysop is told about (the
// drop file is missing), with an unknown switch on the command line.
class ReportVisitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(node.made());
        node.write("TARNWELL.DEF",
                   "Sue\nSysop\nDOOR32.SYS\nSTDIO\nReport Board\nELEMENTS.DEF\n"
                   "TITLE.TXT\n2\nMENU.SCR\nLAYOUT.LAY\n5\n30\n0\n");
    }

    // Everything the caller's side receives until the door ends.
    std::string readAll(int fd, ChildDoor& door) {
        std::string got;
        boards::readUntil(
            fd, [&](std::string_view bytes) { got += bytes; },
            [&] { return door.waitForEnd(std::chrono::milliseconds(1)).has_value(); });
        return got;
    }

    std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    NodeDirectory node;
};

TEST_F(ReportVisitTest, NothingReachesTheCallersTerminalWhenStandardErrorIsIt) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    ChildDoor door(node.path(), {"1", "/X"}, [slave] {
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);
        ::ioctl(fd, TIOCSCTTY, 0);
        standardIoOn(fd);
    });
    const std::string got = readAll(master, door);
    EXPECT_TRUE(endedWithCodeZero(door.waitForEnd()));
    EXPECT_EQ(got.find("tarnwell:"), std::string::npos) << got;
    EXPECT_EQ(got.find("Unable to find/open"), std::string::npos) << got;
    EXPECT_EQ(got.find("unknown switch"), std::string::npos) << got;
    ::close(master);
}

TEST_F(ReportVisitTest, NothingReachesTheCallersSocketWhenStandardErrorIsIt) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int doorSide = pair[1];
    ChildDoor door(node.path(), {"1", "/H=" + std::to_string(doorSide), "/RAW", "/X"}, [=] {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(doorSide, 2);
        ::fcntl(doorSide, F_SETFD, 0);  // inherited, as the board's socket is
    });
    ::close(doorSide);
    const std::string got = readAll(pair[0], door);
    EXPECT_TRUE(endedWithCodeZero(door.waitForEnd()));
    EXPECT_EQ(got.find("tarnwell:"), std::string::npos) << got;
    ::close(pair[0]);
}

TEST_F(ReportVisitTest, StandardErrorElsewhereGetsTheLines) {
    // The caller on standard input and output (pipes), standard error a file
    // of the board's log.
    const std::string log = node.file("door.log");
    int toDoor[2], fromDoor[2];
    ASSERT_EQ(::pipe2(toDoor, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromDoor, O_CLOEXEC), 0);
    ChildDoor door(node.path(), {"1", "/X"}, [&] {
        ::dup2(toDoor[0], 0);
        ::dup2(fromDoor[1], 1);
        const int errors = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errors, 2);
    });
    ::close(toDoor[0]);
    ::close(fromDoor[1]);
    const std::string got = readAll(fromDoor[0], door);
    EXPECT_TRUE(endedWithCodeZero(door.waitForEnd()));
    EXPECT_EQ(got.find("tarnwell:"), std::string::npos) << got;
    EXPECT_EQ(fileText(log),
              "tarnwell: unknown switch /X ignored (the door's own are /P=, /C=, /C, /H=, /RAW, "
              "/U and /D=)\n"
              "tarnwell: Unable to find/open DOOR32.SYS; DOOR32.SYS could not be opened: No such "
              "file or directory\n");
    ::close(toDoor[1]);
    ::close(fromDoor[0]);
}

}  // namespace
}  // namespace tarnwell::testing
