// A visit on standard input and output, as a board that runs the door on a
// pseudo-terminal connected to the caller (port setting STDIO): the pty is
// the door's controlling terminal, so the sysop's console stays headless and
// the caller's terminal, emulated by libvterm, sees only the visit.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>

#include "boards_launch.h"
#include "support/vterm_screen.h"

namespace tarnwell::testing {
namespace {

using namespace boards;

// True when `bytes` is well-formed UTF-8.
bool validUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        const size_t length = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC2 ? 2
                                             : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

class StdioVisitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(node.made());
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);  // the caller's side stays out of the door
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        slaveName_ = ::ptsname(master_);
        winsize size{25, 80, 0, 0};
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
    void TearDown() override { hangUp(); }
    void hangUp() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // The board's way: a new session whose controlling terminal is the pty,
    // on standard input, output and error.
    std::unique_ptr<ChildDoor> startDoor(const std::vector<std::string>& arguments) {
        const std::string slave = slaveName_;
        return std::make_unique<ChildDoor>(node.path(), arguments, [slave] {
            ::setsid();
            const int fd = ::open(slave.c_str(), O_RDWR);
            ::ioctl(fd, TIOCSCTTY, 0);
            standardIoOn(fd);
        });
    }
    bool readUntil(const std::function<bool()>& done) {
        return boards::readUntil(
            master_,
            [&](std::string_view bytes) {
                received += bytes;
                screen.feedUtf8(bytes);
            },
            done);
    }
    bool shows(const std::string& text) const {
        return screen.dump().find(text) != std::string::npos;
    }
    void type(std::string_view keys) const {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    // Through the title to the search menu, the way a caller goes.
    void reachTheMenu() {
        ASSERT_TRUE(readUntil([&] { return shows(kPrompt); })) << screen.dump();
        type("\r");
        ASSERT_TRUE(readUntil([&] { return shows(kMenuLine); })) << screen.dump();
        EXPECT_EQ(received.find("\x1b[?1049h"), std::string::npos)
            << "no curses on the caller's pty";
        EXPECT_FALSE(shows("Node:")) << "the sysop's status line stays off the caller's screen";
    }

    static constexpr const char* kPrompt = "<Press enter to continue>";
    static constexpr const char* kMenuLine = "1.  Find an element by its name";

    NodeDirectory node;
    VtermScreen screen;
    std::string received;
    int master_ = -1;
    std::string slaveName_;
};

TEST_F(StdioVisitTest, Utf8CallerOnAPtySeesTheVisitAndNoSysopScreen) {
    node.write("TARNWELL.DEF",
               "Sue\nSysop\nDOOR.SYS\nSTDIO\nTarnwell \xcd\xcd Board\nELEMENTS.DEF\n"
               "TITLE.TXT\n2\nMENU.SCR\nLAYOUT.LAY\n5\n30\n0\n");
    std::vector<std::string> doorSys(52, "");
    doorSys[0] = "COM1:";
    doorSys[1] = "38400";
    doorSys[2] = "8";
    doorSys[3] = "2";
    doorSys[9] = "JOHN CALLER";
    doorSys[14] = "100";
    doorSys[19] = "GR";
    node.write("DOOR.SYS", lfLines(doorSys));
    auto door = startDoor({"2", "/U"});

    const std::string returning = "Returning to Tarnwell ══ Board";
    ASSERT_TRUE(readUntil([&] {
        return shows("<Press enter to continue>") || screen.row(22) == returning;
    })) << screen.dump();
    EXPECT_TRUE(validUtf8(received)) << "code page 437 went out as UTF-8";
    EXPECT_EQ(received.find("\x1b[?1049h"), std::string::npos) << "no curses on the caller's pty";
    EXPECT_FALSE(shows("Node:")) << "the sysop's status line stays off the caller's screen";

    hangUp();  // the board's pty closes: SIGHUP, and the line reads as hung up
    EXPECT_TRUE(endedWithCodeZero(door->waitForEnd()));
}

TEST_F(StdioVisitTest, PipesInsteadOfATerminalWork) {
    node.write("TARNWELL.DEF",
               "Sue\nSysop\ndoor32.sys\nstdio\nPipe Board\nELEMENTS.DEF\n"
               "TITLE.TXT\n2\nMENU.SCR\nLAYOUT.LAY\n5\n30\n0\n");
    node.write("door32.sys", lfLines({"2", "-1", "38400", "Pipe BBS", "1", "Ann Piper", "ann",
                                      "100", "60", "0", "1"}));
    int toDoor[2], fromDoor[2];
    ASSERT_EQ(::pipe2(toDoor, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromDoor, O_CLOEXEC), 0);
    auto door = std::make_unique<ChildDoor>(node.path(), std::vector<std::string>{"1"}, [&] {
        ::dup2(toDoor[0], 0);
        ::dup2(fromDoor[1], 1);
    });
    ::close(toDoor[0]);
    ::close(fromDoor[1]);
    std::string got;
    VtermScreen caller;
    boards::readUntil(
        fromDoor[0],
        [&](std::string_view bytes) {
            got += bytes;
            caller.feed(bytes);
        },
        [&] {
            return caller.dump().find("<Press enter to continue>") != std::string::npos ||
                   caller.row(22) == "Returning to Pipe Board";
        });
    EXPECT_TRUE(caller.dump().find("<Press enter to continue>") != std::string::npos ||
                caller.row(22) == "Returning to Pipe Board")
        << caller.dump();
    ::close(toDoor[1]);  // end of file on the door's input: the caller is gone
    EXPECT_TRUE(endedWithCodeZero(door->waitForEnd()));
    ::close(fromDoor[0]);
}

// The drop files today's boards write for a door on standard input and
// output (on a pty), with comm type 0 or COM0: ("local"), or Mystic's comm
// type 2 with handle 0: the caller reaches the search menu all the same.
struct BoardDropFile {
    const char* board;
    const char* port;  // item 4
    const char* name;  // the drop file's name
    std::string content;
};

void PrintTo(const BoardDropFile& c, std::ostream* out) {
    *out << c.board;
}

std::string crLfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// A DOOR.SYS of 52 lines with the port, name and minutes left given.
std::string doorSys(const std::string& port, const std::string& name,
                    const std::string& minutesLeft) {
    std::vector<std::string> lines(52, "");
    lines[0] = port;
    lines[1] = "38400";
    lines[2] = "8";
    lines[3] = "1";
    lines[9] = name;
    lines[14] = "100";
    lines[17] = "3600";
    lines[18] = minutesLeft;
    lines[19] = "GR";
    return lfLines(lines);
}

const std::vector<std::string> kDoor32Local = {
    "0", "-1", "38400", "Synchronet 3.20", "1", "Ann Local", "ann", "100", "60", "1", "1"};
const std::vector<std::string> kDoor32Handle0 = {
    "2", "0", "38400", "Mystic 1.12", "1", "Ann Mystic", "ann", "100", "60", "1", "1"};

class BoardDropFileTest : public StdioVisitTest,
                          public ::testing::WithParamInterface<BoardDropFile> {
protected:
    // The door for node 1 on the board's drop file, named in item 3.
    std::unique_ptr<ChildDoor> startOn(const BoardDropFile& c) {
        node.writeConfig(c.name, c.port);
        node.write(c.name, c.content);
        return startDoor({"1"});
    }
};

TEST_P(BoardDropFileTest, TheCallerReachesTheMenu) {
    auto door = startOn(GetParam());
    reachTheMenu();
    hangUp();
    EXPECT_TRUE(endedWithCodeZero(door->waitForEnd()));
}

INSTANTIATE_TEST_SUITE_P(
    TodaysBoards, BoardDropFileTest,
    ::testing::Values(
        BoardDropFile{"Synchronet_Standard_DOOR32_comm_type_0_LF", "STDIO", "DOOR32.SYS",
                      lfLines(kDoor32Local)},
        BoardDropFile{"ENiGMA_stdio_door32_comm_type_0_CR_LF", "STDIO", "door32.sys",
                      crLfLines(kDoor32Local)},
        BoardDropFile{"ENiGMA_stdio_door32_comm_type_2_handle_minus_1", "STDIO", "door32.sys",
                      crLfLines({"2", "-1", "38400", "ENiGMA", "1", "Ann Enigma", "ann", "100",
                                 "60", "1", "1"})},
        BoardDropFile{"Mystic_DOOR32_handle_0_on_the_terminal_STDIO", "STDIO", "DOOR32.SYS",
                      crLfLines(kDoor32Handle0)},
        BoardDropFile{"Mystic_DOOR32_handle_0_on_the_terminal_COM1", "COM1", "DOOR32.SYS",
                      crLfLines(kDoor32Handle0)},
        BoardDropFile{"WWIV_DOOR32_comm_type_0", "STDIO", "door32.sys", lfLines(kDoor32Local)},
        BoardDropFile{"DOOR_SYS_COM0", "STDIO", "DOOR.SYS", doorSys("COM0:", "ANN LOCAL", "60")}),
    [](const ::testing::TestParamInfo<BoardDropFile>& info) { return info.param.board; });

// One door directory for every node: the board names the node's drop file
// with /D=, a path whose case and "/C" must stay as written.
TEST_F(StdioVisitTest, TheDropFileOfTheCommandLineIsReadFromTheNodeFolder) {
    node.writeConfig("NOT-HERE/DOOR32.SYS", "STDIO");
    const std::filesystem::path folder = node.path() / "Nodes" / "Cnode2";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "door32.sys", std::ios::binary) << lfLines(
        {"0", "-1", "38400", "Synchronet 3.20", "1", "Bea Node", "bea", "100", "60", "1", "2"});
    auto door = startDoor({"2", "/D=" + (folder / "door32.sys").string()});
    reachTheMenu();
    hangUp();
    EXPECT_TRUE(endedWithCodeZero(door->waitForEnd()));
}

// The board's two minutes left (item 12 says 30): the low-time warning
// comes with the first output.
class BoardTimeLeftTest : public BoardDropFileTest {};

TEST_P(BoardTimeLeftTest, TwoMinutesLeftOnTheBoardWarnAtOnce) {
    auto door = startOn(GetParam());
    ASSERT_TRUE(readUntil([&] {
        return received.find("MINUTES REMAINING!! **") != std::string::npos;
    })) << screen.dump();
    const size_t warning = received.find("** YOU HAVE");
    ASSERT_NE(warning, std::string::npos);
    EXPECT_TRUE(received.compare(warning, 36, "** YOU HAVE 2 MINUTES REMAINING!! **") == 0 ||
                received.compare(warning, 36, "** YOU HAVE 1 MINUTES REMAINING!! **") == 0)
        << received.substr(warning, 40);
    EXPECT_EQ(received.find(kPrompt), std::string::npos) << "before the title's prompt";
    hangUp();
    EXPECT_TRUE(endedWithCodeZero(door->waitForEnd()));
}

INSTANTIATE_TEST_SUITE_P(
    TodaysBoards, BoardTimeLeftTest,
    ::testing::Values(BoardDropFile{"DOOR32_line_9", "STDIO", "DOOR32.SYS",
                                    lfLines({"0", "-1", "38400", "Board", "1", "Ann Hurry", "ann",
                                             "100", "2", "1", "1"})},
                      BoardDropFile{"DOOR_SYS_minutes_left", "STDIO", "DOOR.SYS",
                                    doorSys("COM0:", "ANN HURRY", "2")}),
    [](const ::testing::TestParamInfo<BoardDropFile>& info) { return info.param.board; });

}  // namespace
}  // namespace tarnwell::testing
