// Main's first look at the caller's line, for the console's choice.
#include "app/first_look.h"

#include <gtest/gtest.h>

#include <string>

#include "line/line_kinds.h"
#include "support/fake_platform.h"
#include "support/file_bytes.h"

namespace tarnwell::testing {
namespace {

TEST(FirstLook, KeepsTheDoor32FileItReadWithItsPath) {
    FakePlatform fake;
    const std::string door32 =
        joinLines({"2", "7", "38400", "BBS", "1", "JANE", "jane", "10", "60", "1", "1"});
    fake.files.files["NODE1/DOOR32.SYS"] = door32;
    fake.files.files["OTHER/DOOR32.SYS"] = door32;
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
        const FirstLook look = lookAtTheCallersLine(fake.files, &text, c.tail);
        EXPECT_EQ(look.plan.line.socketHandle, c.handle);
        EXPECT_EQ(look.dropFile.has_value(), *c.path != '\0');
        if (look.dropFile) {
            EXPECT_EQ(look.dropFile->path, c.path);
            EXPECT_EQ(look.dropFile->text, door32);
        }
    }
}

// The first look takes what there is: a TARNWELL.DEF that start-up will
// refuse still puts a caller on STDIO off the console's terminal, and a drop
// file that cannot be read says nothing.
TEST(FirstLook, TakesWhatAShortOrBrokenFileHolds) {
    FakePlatform fake;
    fake.files.files["DOOR32.SYS"] =
        joinLines({"2", "7", "38400", "BBS", "1", "JANE", "jane", "10", "60", "1", "1"});
    fake.files.files["SHORT/DOOR32.SYS"] = joinLines({"2", "7", "38400"});
    const struct {
        const char* what;
        const char* config;  // null: TARNWELL.DEF could not be read
        const char* tail;
        bool standardIo;
        int handle;
        bool read;  // the drop file's text is kept
    } cases[] = {
        {"four items, STDIO", "SUE\nSYSOP\nDOOR32.SYS\nSTDIO\n", "", true, -1, false},
        {"four items, COM1", "SUE\nSYSOP\nDOOR32.SYS\nCOM1\n", "", false, 7, true},
        {"three items", "SUE\nSYSOP\nDOOR32.SYS\n", "", false, -1, false},
        {"none", nullptr, "", false, -1, false},
        {"none, /H=", nullptr, "/H=5", false, 5, false},
        {"a drop file of three lines", "SUE\nSYSOP\nSHORT/DOOR32.SYS\nCOM1\n", "", false, -1, true},
        {"a drop file that is not there", "SUE\nSYSOP\nNODE9/DOOR32.SYS\nCOM1\n", "", false, -1,
         false},
        {"a name whose kind cannot be told", "SUE\nSYSOP\nA.BBS\nCOM1\n", "", false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.config != nullptr ? c.config : "";
        const FirstLook look =
            lookAtTheCallersLine(fake.files, c.config != nullptr ? &text : nullptr, c.tail);
        EXPECT_EQ(lineKindOf(look.plan.line).id == LineKindId::StandardIo, c.standardIo);
        EXPECT_EQ(look.plan.line.socketHandle, c.handle);
        EXPECT_EQ(look.dropFile.has_value(), c.read);
        // A handle is on standard input and output when it is the same file:
        // the test's descriptors decide that, so only the others are asked.
        if (c.handle < 0) {
            EXPECT_EQ(look.callerOnStandardIo, c.standardIo);
        }
    }
}

}  // namespace
}  // namespace tarnwell::testing
