#include "startup/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup_test_support.h"

namespace tarnwell::testing {
namespace {

struct DropFileCase {
    const char* path;
    DropFileKind kind;
    ErrorScope scope;  // the reader's scope
};

const DropFileCase kCases[] = {
    {"C:\\PCB\\PCBOARD.SYS", DropFileKind::PcBoard, ErrorScope::PcBoard},
    {"C:\\WC\\CALLINFO.BBS", DropFileKind::WildCat, ErrorScope::WildCat},
    {"C:\\DOORS\\DORINFO1.DEF", DropFileKind::DorInfo, ErrorScope::DorInfo},
    {"C:\\RBBS\\MESSAGES", DropFileKind::Rbbs, ErrorScope::Rbbs},
    {"C:\\OPUS\\LASTUSER.BBS", DropFileKind::Opus, ErrorScope::Opus},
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
        EXPECT_FALSE(door.session.userName.empty());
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
