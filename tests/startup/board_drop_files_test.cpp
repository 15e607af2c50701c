/*
 * Writes DOOR32.SYS and DOOR.SYS texts into a fake platform, runs start-up's readers on them and
 * checks what lands in the door's session. Each fixture holds a good file as a vector of lines; a
 * test changes a line or two, calls read(), which stores the text and parses it, and then looks at
 * door.session. State carries over between reads, so the loops that need a clean start assign a
 * fresh DoorSession first, while door.config keeps the path. The remaining tests cover the kind
 * told by the path, the early peek for the caller's handle, the command-line switches and the
 * device text used to open the line.
 */
#include "dropfile/board_drop_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorfiles/command_line.h"
#include "dropfile/drop_file_kind.h"
#include "platform/line_channel.h"
#include "startup/caller_line_peek.h"
#include "startup/caller_name.h"
#include "startup/startup_files.h"
#include "startup/startup_sequence.h"
#include "startup_test_support.h"

namespace tarnwell::testing {
namespace {

// The whole last path component has to match, in either case, after a slash, a backslash or a
// drive colon. So MYDOOR.SYS and XDOOR.SYS are still PcBoard, and a directory called door.sys does
// not count.
TEST(DetectDropFileKind, KnowsDoor32AndDoorSysByTheirFileNameBeforeTheSuffixRules) {
    const struct {
        const char* path;
        DropFileKind kind;
    } cases[] = {
        {"DOOR32.SYS", DropFileKind::Door32},
        {"/sbbs/node1/door32.sys", DropFileKind::Door32},
        {"C:\\MYSTIC\\TEMP1\\Door32.Sys", DropFileKind::Door32},
        {"D:DOOR32.SYS", DropFileKind::Door32},
        {"DOOR.SYS", DropFileKind::DoorSys},
        {"/home/bbs/temp/2/door.sys", DropFileKind::DoorSys},
        {"..\\NODE3\\DOOR.sys", DropFileKind::DoorSys},
        // Other names keep the suffix rules.
        {"PCBOARD.SYS", DropFileKind::PcBoard},
        {"MYDOOR.SYS", DropFileKind::PcBoard},
        {"DOOR32.SYS.OLD", DropFileKind::Rbbs},
        {"/door.sys/PCBOARD.SYS", DropFileKind::PcBoard},
        {"XDOOR.SYS", DropFileKind::PcBoard},
        {"/bbs/DORINFO1.DEF", DropFileKind::DorInfo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(detectDropFileKind(c.path), c.kind);
    }
}

class Door32Test : public StartupTest {
protected:
    Door32Test() {
        door.config.dropFilePath = "/sbbs/node1/DOOR32.SYS";
        // Eleven lines are the least the reader accepts. The socket 7, the node 3 and the security
        // level 50 differ from one another, so a value taken from the wrong line shows up in the
        // expectations.
        lines = {"2",  "7", "38400", "Synchronet 3.19", "12", "JOHN SMITH", "jsmith", "50",
                 "45", "1", "3"};
    }
    // Changes to lines count only if made before this call. The session is not reset here, so
    // whatever parseCommandLine stored earlier is still there for the reader.
    void read(std::string_view lineEnd = "\r\n") {
        addFile(door.config.dropFilePath, joinLines(lines, lineEnd));
        readDropFile(door);
    }
    std::vector<std::string> lines;
};

TEST_F(Door32Test, ReadsTheCallerWhateverEndsTheLines) {
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        // Without a fresh session, values left by the "\r\n" pass could satisfy the checks of the
        // "\n" pass.
        door.session = DoorSession{};
        read(lineEnd);
        const DoorSession& s = door.session;
        EXPECT_EQ(s.dropFileKind, DropFileKind::Door32);
        EXPECT_EQ(s.lineSpec.socketHandle, 7);
        // Positive numbers are kept as text with a leading blank, so 38400 becomes " 38400". The
        // name gets three trailing blanks, which splitName later leaves out.
        EXPECT_EQ(s.caller.connectSpeed, " 38400");
        EXPECT_EQ(s.caller.userName, "JOHN SMITH   ");
        EXPECT_EQ(s.caller.securityLevel, "50");
        EXPECT_EQ(s.caller.graphicsMode, 2);
        EXPECT_EQ(s.caller.nodeNumber, " 3");
        EXPECT_TRUE(s.lineSpec.eightBitLine);
        EXPECT_EQ(s.caller.localDisplay, -1);
    }
}

TEST_F(Door32Test, CommTypeChoosesTheLine) {
    const struct {
        const char* commType;
        const char* handle;
        const char* speed;
        int socketHandle;
        const char* connectSpeed;
    } cases[] = {
        {"0", "0", "38400", -1, "0"},        // local: speed 0 makes the visit local
        {"1", "1", "19200", -1, " 19200"},   // serial on the configured port
        {"2", "7", "38400", 7, " 38400"},    // the socket of line 2
        {"2", "-1", "38400", -1, " 38400"},  // no real socket: the configured port
        {"2", "7", "0", 7, " 38400"},        // a connected caller is never local
        {"1", "1", "", -1, " 38400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.commType) + " " + c.handle + " " + c.speed);
        door.session = DoorSession{};
        lines[0] = c.commType;
        lines[1] = c.handle;
        lines[2] = c.speed;
        read();
        EXPECT_EQ(door.session.lineSpec.socketHandle, c.socketHandle);
        EXPECT_EQ(door.session.caller.connectSpeed, c.connectSpeed);
    }
}

TEST_F(Door32Test, LineNineIsTheBoardsMinutesLeftWhenPositive) {
    // Empty, non-numeric, zero and negative texts end up as 0, the same value as no limit from the
    // board. Fractions are kept; 1.5 is exact in binary, so comparing doubles with EXPECT_EQ
    // holds.
    const struct {
        const char* line9;
        double minutes;
    } cases[] = {{"45", 45}, {"2", 2}, {"1.5", 1.5}, {"", 0}, {"none", 0}, {"0", 0}, {"-3", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line9);
        door.session = DoorSession{};
        lines[8] = c.line9;
        read("\n");
        EXPECT_EQ(door.session.caller.boardMinutesLeft, c.minutes);
    }
}

// Boards that store UTF-8 names: the name is code page 437 before the SYSOP
// test, the split and the capitalisation.
TEST_F(Door32Test, AUtf8NameIsTurnedIntoCodePage437) {
    // Code page 437 has no o with a stroke, so that letter falls back to a plain o, while C3 9C
    // becomes the single byte 9A. A lone 9A is not valid UTF-8, which is how the third name is
    // left as it stands.
    const struct {
        const char* name;
        const char* userName;
        const char* firstName;
        const char* lastName;
    } cases[] = {
        {"S\xC3\xB8ren Kierkegaard", "Soren Kierkegaard   ", "Soren", "Kierkegaard"},
        {"ANN M\xC3\x9CLLER", "ANN M\x9ALLER   ", "Ann", "M\x9ALler"},
        {"ANN M\x9ALLER", "ANN M\x9ALLER   ", "Ann", "M\x9ALler"},  // code page 437 already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        door.session = DoorSession{};
        lines[5] = c.name;
        read("\n");
        EXPECT_EQ(door.session.caller.userName, c.userName);
        // splitName fills the two names that capitaliseName then edits in place, so it has to run
        // first. The byte 9A ends a word for capitaliseName, which is why the L after it stays a
        // capital: "M\x9ALler".
        splitName(door);
        capitaliseName(door.session.caller.firstName);
        capitaliseName(door.session.caller.lastName);
        EXPECT_EQ(door.session.caller.firstName, c.firstName);
        EXPECT_EQ(door.session.caller.lastName, c.lastName);
    }
}

TEST_F(Door32Test, TheCommandLineSocketAndNodeWin) {
    // Parsing comes before the read and no reset lies between them, since the switches are stored
    // in the session. The file says socket 7 and node 3; the results are 9 and " 2".
    parseCommandLine(door, "2 /H=9");
    read();
    EXPECT_EQ(door.session.lineSpec.socketHandle, 9);
    EXPECT_EQ(door.session.caller.nodeNumber, " 2");
}

TEST_F(Door32Test, EmulationAboveAsciiIsColour) {
    // The session is not reset between rows, so the reader has to set the mode on each read: the
    // last row expects 1 straight after a row that gave 2.
    for (const auto& [emulation, graphics] : std::vector<std::pair<std::string, int>>{
             {"0", 1}, {"1", 2}, {"2", 2}, {"4", 2}, {"", 1}}) {
        SCOPED_TRACE(emulation);
        lines[9] = emulation;
        read();
        EXPECT_EQ(door.session.caller.graphicsMode, graphics);
    }
}

TEST_F(Door32Test, AShortFileIsInputPastEndInItsOwnScope) {
    // Dropping the node line leaves ten lines. The scope is checked after the throw because it
    // must still name the reader that failed.
    lines.pop_back();
    EXPECT_EQ(thrownCode([&] { read(); }), ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(door.trap.scope, ErrorScope::Door32);
}

TEST_F(Door32Test, ATwelfthEmptyLineIsIgnored) {
    lines.push_back("");
    read("\n");
    EXPECT_EQ(door.session.caller.userName, "JOHN SMITH   ");
}

// main reads DOOR32.SYS once to find the caller's handle and hands the text
// on: start-up takes it for the path it was read by, and reads the file it
// names itself for any other path.
TEST_F(Door32Test, TakesTheTextMainReadForTheSamePathOnly) {
    // The kept text says JOHN SMITH and the stored file MARY JONES, so the name in the session
    // tells which of the two was read.
    const std::string kept = joinLines(lines);
    lines[5] = "MARY JONES";
    addFile(door.config.dropFilePath, joinLines(lines));
    for (const bool samePath : {true, false}) {
        SCOPED_TRACE(samePath);
        door.session = DoorSession{};
        // The bare name has the same last component as the configured path but is a different
        // string, and that is enough to refuse the kept text.
        door.session.dropFileReadPath = samePath ? door.config.dropFilePath : "DOOR32.SYS";
        door.session.dropFileText = kept;
        readDropFile(door);
        EXPECT_EQ(door.session.caller.userName, samePath ? "JOHN SMITH   " : "MARY JONES   ");
        // The text is dropped whether it was used or not, so a later read cannot pick up a stale
        // copy.
        EXPECT_FALSE(door.session.dropFileText.has_value());
    }
    // Without the file, the kept text is all there is to read.
    fake.files.files.clear();
    door.session = DoorSession{};
    door.session.dropFileReadPath = door.config.dropFilePath;
    door.session.dropFileText = kept;
    readDropFile(door);
    EXPECT_EQ(door.session.lineSpec.socketHandle, 7);
}

TEST(PeekCallerLine, KeepsTheDoor32FileItReadWithItsPath) {
    FakePlatform fake;
    const std::string door32 =
        joinLines({"2", "7", "38400", "BBS", "1", "JANE", "jane", "10", "60", "1", "1"});
    fake.files.files["NODE1/DOOR32.SYS"] = door32;
    fake.files.files["OTHER/DOOR32.SYS"] = door32;
    // The third config line is the drop-file path and the fourth the port. /D= replaces the path,
    // COM0 leaves no handle to look for, and /H=5 answers by itself, so no file text is kept in
    // that case.
    const struct {
        const char* config;
        const char* tail;
        int handle;
        const char* path;  // of the file kept; empty: none
    } cases[] = {
        {"SUE\nSYSOP\nNODE1/DOOR32.SYS\nCOM1\n", "1", 7, "NODE1/DOOR32.SYS"},
        {"SUE\nSYSOP\nNODE1/DOOR32.SYS\nCOM1\n", "1 /D=OTHER/DOOR32.SYS", 7, "OTHER/DOOR32.SYS"},
        {"SUE\nSYSOP\nNODE1/DOOR32.SYS\nCOM0\n", "1", -1, ""},
        {"SUE\nSYSOP\nNODE1/DOOR32.SYS\nCOM1\n", "1 /H=5", 5, ""},
        {"SUE\nSYSOP\nNODE2/DOOR32.SYS\nCOM1\n", "1", -1, ""},  // no such file
        {"SUE\nSYSOP\nNODE1/DORINFO1.DEF\nCOM1\n", "1", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) + c.tail);
        const std::string text = c.config;
        const CallerLinePeek peek = peekCallerLine(fake.files, &text, c.tail);
        EXPECT_EQ(peek.handle, c.handle);
        EXPECT_EQ(peek.dropFilePath, c.path);
        // An empty expected path starts with its terminator, so this asks for text exactly when a
        // path is expected.
        EXPECT_EQ(peek.dropFileText.has_value(), *c.path != '\0');
        // A failed EXPECT does not stop the test, so the optional is tested before it is
        // dereferenced.
        if (peek.dropFileText) {
            EXPECT_EQ(*peek.dropFileText, door32);
        }
    }
}

// Works like Door32Test, but tests address the file by its own line numbers through line(), so
// line(10) is the name.
class DoorSysTest : public StartupTest {
protected:
    DoorSysTest() {
        door.config.dropFilePath = "/bbs/temp/1/door.sys";
        for (int i = 1; i <= 31; ++i) lines.push_back("unused " + std::to_string(i));
        line(1) = "COM1:";
        line(2) = "38400";
        line(3) = "8";
        line(4) = "2";
        line(10) = "JANE DOE";
        line(15) = "30";
        line(20) = "GR";
    }
    // Valid from 1 to lines.size(); 0 or a number past the end indexes outside the vector.
    // Resizing lines may invalidate the returned reference.
    std::string& line(int number) { return lines[number - 1]; }
    void read(std::string_view lineEnd = "\r\n") {
        addFile(door.config.dropFilePath, joinLines(lines, lineEnd));
        readDropFile(door);
    }
    std::vector<std::string> lines;
};

TEST_F(DoorSysTest, ReadsTheCallerWhateverEndsTheLines) {
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        door.session = DoorSession{};
        read(lineEnd);
        const DoorSession& s = door.session;
        EXPECT_EQ(s.dropFileKind, DropFileKind::DoorSys);
        EXPECT_EQ(s.caller.connectSpeed, " 38400");
        EXPECT_TRUE(s.lineSpec.eightBitLine);
        EXPECT_EQ(s.caller.nodeNumber, " 2");
        EXPECT_EQ(s.caller.userName, "JANE DOE   ");
        EXPECT_EQ(s.caller.securityLevel, "30");
        EXPECT_EQ(s.caller.graphicsMode, 2);
        EXPECT_EQ(s.caller.localDisplay, -1);
        // This format supplies no socket here, so the handle keeps the -1 that stands for none.
        EXPECT_EQ(s.lineSpec.socketHandle, -1);
    }
}

TEST_F(DoorSysTest, PortDataBitsAndGraphics) {
    const struct {
        const char* port;
        const char* dataBits;
        const char* graphics;
        const char* connectSpeed;
        bool eightBit;
        int graphicsMode;
    } cases[] = {
        {"COM1:", "8", "GR", " 38400", true, 2},  {"COM0:", "8", "GR", "0", true, 2},  // local
        {"com0:", "8", "NG", "0", true, 1},       {"", "8", "GR", "0", true, 2},
        {"COM2:", "7", "NG", " 38400", false, 1}, {"COM2:", "8", "7E", " 38400", false, 1},
        {"COM1:", "8", "ng", " 38400", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + c.dataBits + " " + c.graphics);
        door.session = DoorSession{};
        line(1) = c.port;
        line(3) = c.dataBits;
        line(20) = c.graphics;
        read();
        EXPECT_EQ(door.session.caller.connectSpeed, c.connectSpeed);
        EXPECT_EQ(door.session.lineSpec.eightBitLine, c.eightBit);
        EXPECT_EQ(door.session.caller.graphicsMode, c.graphicsMode);
    }
}

TEST_F(DoorSysTest, LineNineteenIsTheBoardsMinutesLeftWhenPositive) {
    line(18) = "7200";  // the seconds left: not used
    for (const auto& [line19, minutes] : std::vector<std::pair<std::string, double>>{
             {"120", 120}, {"2", 2}, {"", 0}, {"unused", 0}, {"0", 0}, {"-1", 0}}) {
        SCOPED_TRACE(line19);
        door.session = DoorSession{};
        line(19) = line19;
        read();
        EXPECT_EQ(door.session.caller.boardMinutesLeft, minutes);
    }
}

TEST_F(DoorSysTest, AUtf8NameIsTurnedIntoCodePage437) {
    // The literal is split because a hex escape takes in as many hex digits as follow: "\xB6e"
    // would be read as one escape. The curly quotes have no place in code page 437 and become
    // plain ones.
    line(10) =
        "Z\xC3\xB6"
        "e \xE2\x80\x9CZed\xE2\x80\x9D Smith";
    read("\n");
    EXPECT_EQ(door.session.caller.userName,
              "Z\x94"
              "e \"Zed\" Smith   ");
}

TEST_F(DoorSysTest, TwentyLinesAreEnoughNineteenAreNot) {
    lines.resize(20);
    read("\n");
    EXPECT_EQ(door.session.caller.graphicsMode, 2);
    lines.resize(19);
    EXPECT_EQ(thrownCode([&] { read("\n"); }), ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(door.trap.scope, ErrorScope::DoorSys);
}

TEST(BoardSwitches, SocketRawAndUtf8FromTheCommandLine) {
    // Switches work in either case and in varying order. Without a leading number the node is "
    // 1", and /H= with nothing or with a non-number leaves the handle at -1. The last row shows
    // that /P and /C do not disturb the others.
    const struct {
        const char* tail;
        int socketHandle;
        bool raw;
        bool utf8;
        const char* node;
    } cases[] = {
        {"", -1, false, false, " 1"},
        {"3 /H=5", 5, false, false, " 3"},
        {"/h=12 /raw", 12, true, false, " 1"},
        {"2 /U /H=7", 7, false, true, " 2"},
        {"/H=", -1, false, false, " 1"},
        {"/H=x", -1, false, false, " 1"},
        {"1 /P=14 /C=38400 /H=4 /RAW /U", 4, true, true, " 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        FakePlatform fake;
        // A new door for each row keeps a handle or flag set by one command line from showing up
        // in the next.
        Door door(fake.platform);
        parseCommandLine(door, c.tail);
        EXPECT_EQ(door.session.lineSpec.socketHandle, c.socketHandle);
        EXPECT_EQ(door.session.lineSpec.rawSocket, c.raw);
        EXPECT_EQ(door.session.lineSpec.utf8Caller, c.utf8);
        EXPECT_EQ(door.session.caller.nodeNumber, c.node);
    }
}

TEST(BoardSwitches, TheSocketChoosesTheLine) {
    // One session is changed step by step, so the order matters: the port is still STDIO when the
    // socket is set, which shows that the socket outranks the port name. The raw flag then changes
    // the device name from TELNET to SOCKET.
    DoorSession session;
    LineChannel channel;
    session.lineSpec.portName = "COM1";
    EXPECT_EQ(lineTransport(session.lineSpec), LineTransport::SerialDevice);
    session.lineSpec.portName = "STDIO";
    EXPECT_EQ(lineTransport(session.lineSpec), LineTransport::StandardIo);
    EXPECT_EQ(channel.deviceName(session.lineSpec), "STDIO");
    session.lineSpec.socketHandle = 5;
    EXPECT_EQ(lineTransport(session.lineSpec), LineTransport::InheritedHandle);
    EXPECT_EQ(channel.deviceName(session.lineSpec), "TELNET 5");
    session.lineSpec.rawSocket = true;
    EXPECT_EQ(channel.deviceName(session.lineSpec), "SOCKET 5");
}

TEST(BoardSwitches, OpenLineGivesTheSocketDeviceText) {
    FakePlatform fake;
    Door door(fake.platform);
    door.session.lineSpec.commMode = CommMode::ComDevice;
    door.session.lineSpec.portName = "COM1";
    // With a socket set, COM1 does not appear in the device text. It is "TELNET 6", a colon, the
    // speed with its leading blank, then the parameters, which bring their own leading comma.
    door.session.lineSpec.socketHandle = 6;
    door.session.caller.connectSpeed = " 38400";
    door.session.lineSpec.lineParameters = ",N,8,1,CS,DS,CD";
    installCallerLine(door);
    openLine(door);
    EXPECT_EQ(fake.line.deviceText, "TELNET 6: 38400,N,8,1,CS,DS,CD");
}

}  // namespace
}  // namespace tarnwell::testing
