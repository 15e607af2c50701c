// The door's command tail: the node number, the switches, the unknown ones.
#include "doorfiles/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell {
namespace {

TEST(ParseCommandLine, NodeNumberFirstThenSwitchesAnywhere) {
    const struct {
        const char* tail;
        bool nodeGiven;
        int rbbsRecord;
        const char* nodeNumber;
        bool pcboard14;
        double lockedSpeed;
    } cases[] = {
        {"", false, 2, " 1", false, 0},
        {"3 /P=14 /C=38400", true, 4, " 3", true, 38400},
        {"/P=14 /C=38400 3", false, 2, " 1", true, 38400},  // the number must come first
        {"   2 /p=14 /c=9600", true, 3, " 2", true, 9600},  // leading blanks, lower case
        {"1 /C", true, 2, " 1", false, 19200},
        {"1 /C=", true, 2, " 1", false, 19200},  // nothing after /C=: /C alone
        {"/C=FAST", false, 2, " 1", false, 0},   // a word: no override
        {"/C= 2400", false, 2, " 1", false, 2400},
        {"/C=115200", false, 2, " 1", false, 115200},  // up to 6 characters
        {"/C=1152000", false, 2, " 1", false, 115200},
        {"7/C=57600/P=14", true, 8, " 7", true, 57600},
        {"1 2", true, 13, " 12", false, 0},  // blanks inside a number are skipped
        {"0", false, 2, " 1", false, 0},
        {"-4", false, 2, " 1", false, 0},
        {"2.5", true, 4, " 3", false, 0},  // record 3.5 rounds half-even to 4
        {"/P=1", false, 2, " 1", false, 0},
        {"/P=14", false, 2, " 1", true, 0},
        {"1E30", true, 2147483647, " 2147483646", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        const CommandLine line = parseCommandLine(c.tail);
        EXPECT_EQ(line.nodeGiven, c.nodeGiven);
        EXPECT_EQ(line.rbbsRecord, c.rbbsRecord);
        EXPECT_EQ(line.nodeNumber, c.nodeNumber);
        EXPECT_EQ(line.pcboard14, c.pcboard14);
        EXPECT_EQ(line.lockedSpeed, c.lockedSpeed);
    }
}

// Each switch counts wherever its text stands in the upper-cased tail, also
// inside a longer word, and whatever stands beside it; /C= with a value wins
// over /C wherever each stands.
TEST(ParseCommandLine, EachSwitchIsFoundWhereverItsTextStands) {
    const struct {
        const char* tail;
        double lockedSpeed;
        int socketHandle;  // -1: none
        bool rawSocket;
        bool utf8Caller;
        bool pcboard14;
    } cases[] = {
        {"/C=9600 /C", 9600, -1, false, false, false},
        {"/C /C=9600", 9600, -1, false, false, false},
        {"/C=FAST /C", 0, -1, false, false, false},
        {"/CX", 19200, -1, false, false, false},
        {"/C=2400 /C=4800", 2400, -1, false, false, false},  // the first
        {"/C=1200/H=3", 1200, 3, false, false, false},
        {"/H=12345678901", 0, 123456789, false, false, false},  // up to 9 digits
        {"/H=x /H=4", 0, -1, false, false, false},              // the first /H= only
        {"/h=007/raw", 0, 7, true, false, false},
        {"/UTF8 /RAWER", 0, -1, true, true, false},
        {"X/P=145", 0, -1, false, false, true},
        {"/P=41", 0, -1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        const CommandLine line = parseCommandLine(c.tail);
        EXPECT_EQ(line.lockedSpeed, c.lockedSpeed);
        EXPECT_EQ(line.socketHandle.value_or(-1), c.socketHandle);
        EXPECT_EQ(line.rawSocket, c.rawSocket);
        EXPECT_EQ(line.utf8Caller, c.utf8Caller);
        EXPECT_EQ(line.pcboard14, c.pcboard14);
    }
}

TEST(ParseCommandLine, UnknownSwitchesAreTheSlashWordsThatAreNoneOfTheDoors) {
    const struct {
        const char* tail;
        std::vector<std::string> unknown;
    } cases[] = {
        {"", {}},
        {"1 /X", {"/X"}},
        {"3 /P=14 /C=38400 /C /H=5 /RAW /U /D=/bbs/node1/DOOR32.SYS", {}},
        {"2 /p=12 /c /raw /u /h=7 /d=door32.sys", {}},  // any case; /P= with any layout
        {"/X /Y  /z", {"/X", "/Y", "/z"}},              // as typed, in their order
        {"/UTF8 /RAWER /CX /D /P /H", {"/UTF8", "/RAWER", "/CX", "/D", "/P", "/H"}},
        {"1 plain words -x", {}},  // only words that begin with "/"
        {"7/C=57600/P=14", {}},    // one word, not beginning with "/"
        {"/C=57600/P=14 /", {"/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        EXPECT_EQ(unknownSwitches(c.tail), c.unknown);
    }
}

TEST(ParseCommandLine, DropFilePathIsTakenAsWrittenBeforeTheSwitches) {
    const struct {
        const char* tail;
        const char* dropFilePath;
        const char* nodeNumber;
        double lockedSpeed;
        bool utf8Caller;
        bool pcboard14;
    } cases[] = {
        {"", "", " 1", 0, false, false},
        {"3 /D=/sbbs/node3/DOOR32.SYS", "/sbbs/node3/DOOR32.SYS", " 3", 0, false, false},
        // The path's /C, /U and /P=14 are no switches, and its case stays.
        {"1 /D=/home/bbs/Cnode/Users/p=14/door32.sys", "/home/bbs/Cnode/Users/p=14/door32.sys",
         " 1", 0, false, false},
        {"1 /d=/bbs/temp/1/DOOR.SYS /U /C=9600", "/bbs/temp/1/DOOR.SYS", " 1", 9600, true, false},
        // Taken out first, so a node number after it is still the first thing.
        {"/D=/bbs/node2/door32.sys 2 /P=14", "/bbs/node2/door32.sys", " 2", 0, false, true},
        {"\t/D=a\tb", "a", " 1", 0, false, false},  // a tab ends the word too
        {"1 /D=", "", " 1", 0, false, false},       // no path: item 3
        {"1 /D=FIRST /D=/C/second", "FIRST", " 1", 0, false, false},
        {"1/D=x/C", "x/C", " 1", 0, false, false},  // found anywhere, like every switch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        const CommandLine line = parseCommandLine(c.tail);
        EXPECT_EQ(line.dropFilePath, c.dropFilePath);
        EXPECT_EQ(line.nodeNumber, c.nodeNumber);
        EXPECT_EQ(line.lockedSpeed, c.lockedSpeed);
        EXPECT_EQ(line.utf8Caller, c.utf8Caller);
        EXPECT_EQ(line.pcboard14, c.pcboard14);
    }
}

}  // namespace
}  // namespace tarnwell
