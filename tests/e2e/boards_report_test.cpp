// The sysop's report on standard error never reaches the caller: a board
// that runs the door on a pseudo-terminal gives it the caller's terminal as
// standard error too, and one that passes the socket may do the same. With
// standard error elsewhere the same visit writes its lines there. Lines kept
// off standard error go to ERRORS.DOR instead, with the moment of logging.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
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

    // ERRORS.DOR with the moment of each entry (" Date >MM-DD-YYYY hh:mm:ss"
    // before CR LF) written as " Date >*"; empty when there is none.
    std::string errorLog() {
        static const std::regex stamp(" Date >\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n");
        return std::regex_replace(fileText(node.file("ERRORS.DOR")), stamp, " Date >*\n");
    }

    // The door for node 1 on a pty that is its standard input, output and
    // error, as a board runs it; everything the caller's side received.
    std::string visitOnPty(const std::vector<std::string>& arguments) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        const std::string slave = ::ptsname(master);
        ChildDoor door(node.path(), arguments, [slave] {
            ::setsid();
            const int fd = ::open(slave.c_str(), O_RDWR);
            ::ioctl(fd, TIOCSCTTY, 0);
            standardIoOn(fd);
        });
        const std::string got = readAll(master, door);
        EXPECT_TRUE(endedWithCodeZero(door.waitForEnd()));
        ::close(master);
        return got;
    }

    static constexpr const char* kUnknownSwitch =
        "unknown switch /X ignored (the door's own are /P=, /C=, /C, /H=, /RAW, /U and /D=)";
    static constexpr const char* kNoDropFile =
        "Unable to find/open DOOR32.SYS; DOOR32.SYS could not be opened: No such file or "
        "directory";

    NodeDirectory node;
};

TEST_F(ReportVisitTest, NothingReachesTheCallersTerminalWhenStandardErrorIsIt) {
    const std::string got = visitOnPty({"1", "/X"});
    EXPECT_EQ(got.find("tarnwell:"), std::string::npos) << got;
    EXPECT_EQ(got.find("Unable to find/open"), std::string::npos) << got;
    EXPECT_EQ(got.find("unknown switch"), std::string::npos) << got;
    EXPECT_EQ(errorLog(), std::string(kUnknownSwitch) + " Date >*\n" + kNoDropFile + " Date >*\n");
}

// A failed start the caller sees as one cleared screen (TITLE.TXT missing)
// is in ERRORS.DOR for the sysop; an error the trap logged is not written
// twice, only what actually failed follows its entry.
TEST_F(ReportVisitTest, AFailedStartUnderStandardIoIsInTheErrorLog) {
    node.write("DOOR32.SYS", lfLines({"0", "-1", "38400", "Board", "1", "Ann Caller", "ann", "100",
                                      "60", "1", "1"}));
    struct Case {
        const char* name;
        std::function<void()> breakTitle;
        std::string log;
    };
    const std::string title = node.file("TITLE.TXT");
    const Case cases[] = {
        {"TITLE.TXT missing", [&] { std::filesystem::remove(title); },
         "Unable to find/open TITLE.TXT; TITLE.TXT could not be opened: No such file or "
         "directory Date >*\n"},
        {"TITLE.TXT a directory", [&] { std::filesystem::create_directory(title); },
         "Error > 75 File >Tarnwell 1.92 Date >*\nTITLE.TXT is a directory Date >*\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(node.file("ERRORS.DOR"));
        std::filesystem::remove_all(title);
        c.breakTitle();
        const std::string got = visitOnPty({"1"});
        EXPECT_EQ(got.find("TITLE.TXT"), std::string::npos) << got;
        EXPECT_EQ(errorLog(), c.log);
    }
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
    EXPECT_EQ(errorLog(), std::string(kUnknownSwitch) + " Date >*\n" + kNoDropFile + " Date >*\n");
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
    EXPECT_EQ(errorLog(), "") << "the lines went to standard error";
    ::close(toDoor[1]);
    ::close(fromDoor[0]);
}

}  // namespace
}  // namespace tarnwell::testing
