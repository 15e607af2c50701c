// Start-up's drop-file step: the kind the name tells, the file read in its
// reader's scope, the command line's facts and the door's carrier handed to
// the reader, its fields kept in the session. The readers themselves are
// tested in tests/dropfile/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/basic_text.h"
#include "startup/caller_name.h"
#include "startup/startup_files.h"
#include "startup_test_support.h"
#include "terminal/caller_lines.h"

namespace tarnwell::testing {
namespace {

struct DropFileCase {
    const char* path;
    DropFileKind kind;
    ErrorScope scope;  // the reader's scope
    ErrorCode shortFile;  // what the reader throws for a file of a few bytes
};

const DropFileCase kCases[] = {
    {"C:\\PCB\\PCBOARD.SYS", DropFileKind::PcBoard, ErrorScope::PcBoard,
     ErrorCode::InputPastEndOfFile},
    {"C:\\WC\\CALLINFO.BBS", DropFileKind::WildCat, ErrorScope::WildCat,
     ErrorCode::InputPastEndOfFile},
    {"C:\\DOORS\\DORINFO1.DEF", DropFileKind::DorInfo, ErrorScope::DorInfo,
     ErrorCode::InputPastEndOfFile},
    {"C:\\RBBS\\MESSAGES", DropFileKind::Rbbs, ErrorScope::Rbbs, ErrorCode::InputPastEndOfFile},
    {"C:\\OPUS\\LASTUSER.BBS", DropFileKind::Opus, ErrorScope::Opus,
     ErrorCode::IllegalFunctionCall},
    {"/sbbs/node1/DOOR32.SYS", DropFileKind::Door32, ErrorScope::Door32,
     ErrorCode::InputPastEndOfFile},
    {"/bbs/temp/1/door.sys", DropFileKind::DoorSys, ErrorScope::DoorSys,
     ErrorCode::InputPastEndOfFile},
};

// Start-up's drop-file step without command-line facts: what the file said
// about the line.
DropFileLine readDropFileAlone(Door& door) {
    StartupFacts facts;
    readDropFile(door, facts);
    return facts.dropFileLine;
}

// A file of 300 bytes with a name, a speed and a 12-line text start, so that
// every reader finds what it needs in it.
std::string anyDropFile() {
    std::vector<std::string> lines(40, "JOHN SMITH");
    std::string file = joinLines(lines);
    file.resize(400, ' ');
    return file;
}

TEST(ReadDropFile, RunsTheReaderOfTheKindTheNameTells) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        FakePlatform fake;
        Door door(fake.platform);
        door.session.dropFilePath = c.path;
        fake.files.files[c.path] = anyDropFile();
        readDropFileAlone(door);
        EXPECT_EQ(door.session.dropFileKind, c.kind);
        EXPECT_EQ(door.session.currentFile, c.path);
        EXPECT_EQ(door.trap.scope, ErrorScope::StartupEarly);
        EXPECT_FALSE(door.session.caller.userName.empty());
    }
}

TEST(ReadDropFile, AMissingFileFailsInTheScopeOfItsReader) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        FakePlatform fake;
        Door door(fake.platform);
        door.session.dropFilePath = c.path;
        EXPECT_EQ(thrownCode([&] { readDropFileAlone(door); }), ErrorCode::FileNotFound);
        EXPECT_EQ(door.trap.scope, c.scope);
        EXPECT_EQ(door.session.dropFileKind, c.kind);
        EXPECT_EQ(door.session.currentFile, c.path);
    }
}

TEST(ReadDropFile, AShortFileFailsInTheScopeOfItsReader) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        FakePlatform fake;
        Door door(fake.platform);
        door.session.dropFilePath = c.path;
        fake.files.files[c.path] = "JOHN SMITH\r\n";
        EXPECT_EQ(thrownCode([&] { readDropFileAlone(door); }), c.shortFile);
        EXPECT_EQ(door.trap.scope, c.scope);
    }
}

TEST(ReadDropFile, TheCommandLineFactsReachTheReaderAndItsFieldsTheSession) {
    FakePlatform fake;
    Door door(fake.platform);
    door.session.dropFilePath = "/sbbs/node1/DOOR32.SYS";
    fake.files.files[door.session.dropFilePath] =
        joinLines({"2", "7", "38400", "BBS", "12", "JOHN SMITH", "js", "50", "45", "1", "3"});
    StartupFacts facts;
    facts.switches = parseCommandLine(door, "2 /H=9");
    readDropFile(door, facts);
    EXPECT_EQ(door.session.caller.nodeNumber, " 2");           // the command line's node wins
    EXPECT_EQ(facts.dropFileLine.socketHandle, std::nullopt);  // and its socket
    EXPECT_EQ(door.session.caller.userName, "JOHN SMITH   ");
    EXPECT_EQ(door.session.caller.securityLevel, "50");
    EXPECT_EQ(door.session.caller.connectSpeed, " 38400");
    EXPECT_EQ(door.session.caller.graphicsMode, 2);
    EXPECT_TRUE(facts.dropFileLine.eightBitLine);
    EXPECT_EQ(door.session.caller.localDisplay, -1);
}

TEST(ReadDropFile, FieldsReadBeforeAnErrorStayInTheSession) {
    // The newer PCBOARD.SYS layout takes the display value at 0 before the
    // name at 84, which a file of 100 bytes does not hold.
    FakePlatform fake;
    Door door(fake.platform);
    door.session.dropFilePath = "C:\\PCB\\PCBOARD.SYS";
    StartupFacts facts;
    facts.switches.pcboard14 = true;
    fake.files.files[door.session.dropFilePath] =
        recordBytes(100, ' ', {{0, "-1"}, {11, "Y"}, {18, "14400"}});
    EXPECT_EQ(thrownCode([&] { readDropFile(door, facts); }), ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(door.session.caller.localDisplay, -1);
    EXPECT_EQ(door.session.caller.connectSpeed, "14400");
    EXPECT_EQ(door.session.caller.graphicsMode, 2);
    EXPECT_EQ(door.session.caller.userName, "");
}

TEST(ReadDropFile, AShortPathEndingInBbsFailsInScope1002) {
    FakePlatform fake;
    Door door(fake.platform);
    door.session.dropFilePath = "USER.BBS";
    fake.files.files["USER.BBS"] = anyDropFile();
    EXPECT_EQ(thrownCode([&] { readDropFileAlone(door); }), ErrorCode::IllegalFunctionCall);
    EXPECT_EQ(door.trap.scope, ErrorScope::PcBoard);
    EXPECT_EQ(door.session.currentFile, "USER.BBS");
    EXPECT_TRUE(fake.files.reads.empty());
}

// main reads DOOR32.SYS once to find the caller's handle and hands the text
// on: start-up takes it for the path it was read by, and reads the file it
// names itself for any other path.
TEST(ReadDropFile, TakesTheTextMainReadForTheSamePathOnly) {
    FakePlatform fake;
    Door door(fake.platform);
    door.session.dropFilePath = "/sbbs/node1/DOOR32.SYS";
    std::vector<std::string> lines = {
        "2", "7", "38400", "Synchronet 3.19", "12", "JOHN SMITH", "js", "50", "45", "1", "3"};
    const std::string kept = joinLines(lines);
    lines[5] = "MARY JONES";
    fake.files.files[door.session.dropFilePath] = joinLines(lines);
    for (const bool samePath : {true, false}) {
        SCOPED_TRACE(samePath);
        door.session.caller = Caller{};
        StartupFacts facts;
        readDropFile(door, facts,
                     DropFileText{samePath ? door.session.dropFilePath : "DOOR32.SYS", kept});
        EXPECT_EQ(door.session.caller.userName, samePath ? "JOHN SMITH   " : "MARY JONES   ");
    }
    // Without the file, the kept text is all there is to read.
    fake.files.files.clear();
    door.session.caller = Caller{};
    StartupFacts facts;
    readDropFile(door, facts, DropFileText{door.session.dropFilePath, kept});
    EXPECT_EQ(facts.dropFileLine.socketHandle, 7);
}

// Boards that store UTF-8 names: the name is code page 437 before the SYSOP
// test, the split and the capitalisation.
TEST(ReadDropFile, AUtf8NameIsCodePage437BeforeTheSplit) {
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
        FakePlatform fake;
        Door door(fake.platform);
        door.session.dropFilePath = "/sbbs/node1/DOOR32.SYS";
        fake.files.files[door.session.dropFilePath] =
            joinLines({"2", "7", "38400", "BBS", "12", c.name, "js", "50", "45", "1", "3"}, "\n");
        readDropFileAlone(door);
        EXPECT_EQ(door.session.caller.userName, c.userName);
        splitName(door);
        capitaliseName(door.session.caller.firstName);
        capitaliseName(door.session.caller.lastName);
        EXPECT_EQ(door.session.caller.firstName, c.firstName);
        EXPECT_EQ(door.session.caller.lastName, c.lastName);
    }
}

// The Opus reader asks the door's line for the carrier: the UART's register
// without the FOSSIL driver, the driver's status with it, for 9600 only.
TEST(ReadDropFile, TheOpusCarrierIsTheDoorsLine) {
    const struct {
        uint16_t speed;
        bool fossilDriver;
        bool carrier;
        bool localLogOn;
    } cases[] = {
        {9600, false, false, true}, {9600, false, true, false},  {9600, true, false, true},
        {9600, true, true, false},  {2400, false, false, false}, {19200, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + (c.fossilDriver ? " fossil" : " uart") +
                     (c.carrier ? " carrier" : " no carrier"));
        FakePlatform fake;
        Door door(fake.platform);
        door.session.dropFilePath = "C:\\OPUS\\LASTUSER.BBS";
        door.session.lineSpec.portName = "COM1";
        door.session.lineSpec.modemStatusPort = 0x3FE;
        door.session.lineSpec.fossilDriver = c.fossilDriver;
        installCallerLine(door);
        fake.line.carrier = c.carrier;
        const std::string speed = {static_cast<char>(c.speed & 0xFF),
                                   static_cast<char>(c.speed >> 8)};
        fake.files.files[door.session.dropFilePath] =
            recordBytes(200, '\0', {{0, "JOHN SMITH"}, {164, speed}});
        EXPECT_EQ(readDropFileAlone(door).localLogOn, c.localLogOn);
        EXPECT_EQ(door.session.caller.connectSpeed, numberText(c.speed));
        // The UART register is read only for 9600 without the FOSSIL driver.
        const bool uartRead = !fake.line.calls.empty() && fake.line.calls[0] == "in 1022";
        EXPECT_EQ(uartRead, c.speed == 9600 && !c.fossilDriver);
    }
}

}  // namespace
}  // namespace tarnwell::testing
