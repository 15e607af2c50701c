/*
 * Checks how a drop file's kind is derived from its path string; no file is created for the paths.
 * The complete file names DOOR32.SYS and DOOR.SYS are tried first, since both also end in SYS and
 * would otherwise count as PcBoard. After them the endings SYS, BBS and DEF decide, and what
 * matches none of these is Rbbs, even an empty path. A path ending in BBS needs at least 12
 * characters, or detection throws.
 */
#include "dropfile/drop_file_kind.h"

#include <gtest/gtest.h>

#include "support/file_bytes.h"

namespace tarnwell::testing {
namespace {

TEST(DetectDropFileKind, JudgesTheNameAlone) {
    // Positions count from 1. LASTUSERS.BBS is one character longer than LASTUSER.BBS, so
    // length-11 falls on its A instead of its L, and the path is taken for WildCat.
    const struct {
        const char* path;
        DropFileKind kind;
    } cases[] = {
        {"C:\\PCB\\PCBOARD.SYS", DropFileKind::PcBoard},
        {"PCBOARD.sys", DropFileKind::PcBoard},  // the SYS test ignores case
        {"x.SyS", DropFileKind::PcBoard},
        {"SYS", DropFileKind::PcBoard},
        {"\\PCB\\CALLINFO.BBS", DropFileKind::WildCat},
        {"CALLINFO.BBS", DropFileKind::WildCat},  // 12 characters: position 1
        {"C:\\WC\\callinfo.bbs", DropFileKind::WildCat},
        {"C:\\OPUS\\LASTUSER.BBS", DropFileKind::Opus},
        {"lastuser.bbs", DropFileKind::Opus},
        {"C:\\OPUS\\LASTUS01.Bbs", DropFileKind::Opus},
        {"C:\\OPUS\\LASTUSERS.BBS", DropFileKind::WildCat},  // only position length-11 counts
        {"C:\\DOORS\\DORINFO1.DEF", DropFileKind::DorInfo},
        {"dorinfo1.def", DropFileKind::DorInfo},
        {"DORINFO1.Def", DropFileKind::Rbbs},  // only DEF or def
        {"DORINFO1.dEF", DropFileKind::Rbbs},
        {"C:\\RBBS\\MESSAGES", DropFileKind::Rbbs},
        {"", DropFileKind::Rbbs},
        {"BB", DropFileKind::Rbbs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(detectDropFileKind(c.path), c.kind);
    }
}

TEST(DetectDropFileKind, KnowsDoor32AndDoorSysByTheirFileNameBeforeTheSuffixRules) {
    // The name starts after the last slash, backslash or colon and must match as a whole, in any
    // case. A directory called door.sys therefore does not count, nor does MYDOOR.SYS.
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

TEST(DetectDropFileKind, AShortPathEndingInBbsIsAnIllegalFunctionCall) {
    // The longest of these, LASTUSE.BBS, has 11 characters, so length-11 is 0, which lies before
    // the first position.
    for (const char* path : {"USER.BBS", "A.BBS", "BBS", "LASTUSE.BBS", "c:\\x\\a.bbs"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(thrownCode([&] { detectDropFileKind(path); }), ErrorCode::IllegalFunctionCall);
    }
}

}  // namespace
}  // namespace tarnwell::testing
