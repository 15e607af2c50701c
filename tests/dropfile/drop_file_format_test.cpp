// The format table: one row a kind, found by its kind and by its scope.
#include "dropfile/drop_file_format.h"

#include <gtest/gtest.h>

namespace tarnwell::testing {
namespace {

TEST(DropFileFormat, EveryKindHasAReaderAScopeAndAName) {
    const struct {
        const char* path;
        DropFileKind kind;
        ErrorScope scope;  // the reader's scope
        const char* name;  // as tarnwell-check names the kind
    } cases[] = {
        {"C:\\PCB\\PCBOARD.SYS", DropFileKind::PcBoard, ErrorScope::PcBoard, "PCBOARD.SYS"},
        {"C:\\WC\\CALLINFO.BBS", DropFileKind::WildCat, ErrorScope::WildCat,
         "CALLINFO.BBS (WildCat)"},
        {"C:\\DOORS\\DORINFO1.DEF", DropFileKind::DorInfo, ErrorScope::DorInfo, "DORINFOx.DEF"},
        {"C:\\RBBS\\MESSAGES", DropFileKind::Rbbs, ErrorScope::Rbbs, "RBBS node file"},
        {"C:\\OPUS\\LASTUSER.BBS", DropFileKind::Opus, ErrorScope::Opus, "Opus user record"},
        {"/sbbs/node1/DOOR32.SYS", DropFileKind::Door32, ErrorScope::Door32, "DOOR32.SYS"},
        {"/bbs/temp/1/door.sys", DropFileKind::DoorSys, ErrorScope::DoorSys, "DOOR.SYS"},
    };
    for (const auto& c : cases) {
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
}

// Only the kinds that hold a security level say so, and only DOOR32.SYS
// names the caller's line (its socket), so that the door reads it before it
// chooses the console.
TEST(DropFileFormat, TheRowsSayWhatTheirFilesHold) {
    for (const DropFileFormat& format : dropFileFormats()) {
        SCOPED_TRACE(format.name);
        const bool none = format.kind == DropFileKind::PcBoard || format.kind == DropFileKind::Rbbs;
        EXPECT_EQ(format.givesSecurityLevel, !none);
        EXPECT_EQ(format.namesCallerLine, format.kind == DropFileKind::Door32);
    }
}

}  // namespace
}  // namespace tarnwell::testing
