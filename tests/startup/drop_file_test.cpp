#include "startup/startup_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/drop_file_format.h"
#include "startup_test_support.h"

namespace tarnwell::testing {
namespace {

struct DropFileCase {
    const char* path;
    DropFileKind kind;
    ErrorScope scope;  // the reader's scope
    const char* name;  // as tarnwell-check names the kind
};

const DropFileCase kCases[] = {
    {"C:\\PCB\\PCBOARD.SYS", DropFileKind::PcBoard, ErrorScope::PcBoard, "PCBOARD.SYS"},
    {"C:\\WC\\CALLINFO.BBS", DropFileKind::WildCat, ErrorScope::WildCat, "CALLINFO.BBS (WildCat)"},
    {"C:\\DOORS\\DORINFO1.DEF", DropFileKind::DorInfo, ErrorScope::DorInfo, "DORINFOx.DEF"},
    {"C:\\RBBS\\MESSAGES", DropFileKind::Rbbs, ErrorScope::Rbbs, "RBBS node file"},
    {"C:\\OPUS\\LASTUSER.BBS", DropFileKind::Opus, ErrorScope::Opus, "Opus user record"},
    {"/sbbs/node1/DOOR32.SYS", DropFileKind::Door32, ErrorScope::Door32, "DOOR32.SYS"},
    {"/bbs/temp/1/door.sys", DropFileKind::DoorSys, ErrorScope::DoorSys, "DOOR.SYS"},
};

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
        door.config.dropFilePath = c.path;
        fake.files.files[c.path] = anyDropFile();
        readDropFile(door);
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
        door.config.dropFilePath = c.path;
        EXPECT_EQ(thrownCode([&] { readDropFile(door); }), ErrorCode::FileNotFound);
        EXPECT_EQ(door.trap.scope, c.scope);
        EXPECT_EQ(door.session.dropFileKind, c.kind);
        EXPECT_EQ(door.session.currentFile, c.path);
    }
}

TEST(DropFileFormat, EveryKindHasAReaderAScopeAndAName) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        const DropFileFormat* format = findDropFileFormat(c.kind);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->kind, c.kind);
        EXPECT_NE(format->read, nullptr);
        EXPECT_EQ(format->scope, c.scope);
        EXPECT_STREQ(format->name, c.name);
        // The trap finds the same row by the scope an error happened in.
        EXPECT_EQ(findDropFileFormat(c.scope), format);
        EXPECT_NE(format->trapText, nullptr);
        // The row's own name test takes the path it was detected from.
        EXPECT_TRUE(format->namedSo(c.path));
    }
    EXPECT_EQ(findDropFileFormat(DropFileKind::None), nullptr);
    EXPECT_EQ(findDropFileFormat(ErrorScope::Session), nullptr);
    EXPECT_EQ(findDropFileFormat(ErrorScope::Configuration), nullptr);
    // Only the kinds that hold a security level say so.
    for (const DropFileFormat& format : dropFileFormats()) {
        SCOPED_TRACE(format.name);
        const bool none = format.kind == DropFileKind::PcBoard || format.kind == DropFileKind::Rbbs;
        EXPECT_EQ(format.givesSecurityLevel, !none);
    }
}

TEST(ReadDropFile, TheCommandLineFactsReachTheReaderAndItsFieldsTheSession) {
    FakePlatform fake;
    Door door(fake.platform);
    door.config.dropFilePath = "/sbbs/node1/DOOR32.SYS";
    fake.files.files[door.config.dropFilePath] =
        joinLines({"2", "7", "38400", "BBS", "12", "JOHN SMITH", "js", "50", "45", "1", "3"});
    door.session.nodeGiven = true;
    door.session.caller.nodeNumber = " 2";
    door.session.lineSpec.socketHandle = 9;
    door.session.lineSpec.portName = "COM1";
    readDropFile(door);
    EXPECT_EQ(door.session.caller.nodeNumber, " 2");  // the command line's node wins
    EXPECT_EQ(door.session.lineSpec.socketHandle, 9);   // and its socket
    EXPECT_EQ(door.session.lineSpec.portName, "COM1");  // a field the file does not give
    EXPECT_EQ(door.session.caller.userName, "JOHN SMITH   ");
    EXPECT_EQ(door.session.caller.securityLevel, "50");
    EXPECT_EQ(door.session.caller.connectSpeed, " 38400");
    EXPECT_EQ(door.session.caller.graphicsMode, 2);
    EXPECT_TRUE(door.session.lineSpec.eightBitLine);
    EXPECT_EQ(door.session.caller.localDisplay, -1);
}

TEST(ReadDropFile, FieldsReadBeforeAnErrorStayInTheSession) {
    // The newer PCBOARD.SYS layout takes the display value at 0 before the
    // name at 84, which a file of 100 bytes does not hold.
    FakePlatform fake;
    Door door(fake.platform);
    door.config.dropFilePath = "C:\\PCB\\PCBOARD.SYS";
    door.session.pcboard14 = true;
    fake.files.files[door.config.dropFilePath] =
        recordBytes(100, ' ', {{0, "-1"}, {11, "Y"}, {18, "14400"}});
    EXPECT_EQ(thrownCode([&] { readDropFile(door); }), ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(door.session.caller.localDisplay, -1);
    EXPECT_EQ(door.session.caller.connectSpeed, "14400");
    EXPECT_EQ(door.session.caller.graphicsMode, 2);
    EXPECT_EQ(door.session.caller.userName, "");
}

TEST(ReadDropFile, AShortPathEndingInBbsFailsInScope1002) {
    FakePlatform fake;
    Door door(fake.platform);
    door.config.dropFilePath = "USER.BBS";
    fake.files.files["USER.BBS"] = anyDropFile();
    EXPECT_EQ(thrownCode([&] { readDropFile(door); }), ErrorCode::IllegalFunctionCall);
    EXPECT_EQ(door.trap.scope, ErrorScope::PcBoard);
    EXPECT_EQ(door.session.currentFile, "USER.BBS");
    EXPECT_TRUE(fake.files.reads.empty());
}

}  // namespace
}  // namespace tarnwell::testing
