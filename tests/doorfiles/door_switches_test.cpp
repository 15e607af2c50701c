// The table of the door's switches: the texts made from it, each row read
// alike by the door and by tarnwell-check, and each row in the manual pages.
#include "doorfiles/door_switches.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "doorfiles/command_line.h"

namespace tarnwell {
namespace {

// The expected texts are spelled out in full, not built from doorSwitches(), so a changed row,
// value name or row order fails here until the new wording is put in by hand.
TEST(DoorSwitches, TheTextsMadeFromTheTable) {
    EXPECT_EQ(doorSynopsis(),
              "[node] [/P=14] [/C | /C=speed] [/H=socket] [/RAW] [/U] [/D=dropfile]");
    // The prefix counts towards the line width: it is 16 characters, and the whole synopsis behind
    // it would make 84. The last argument therefore moves to a second line, indented by 16 blanks
    // to stand under [node].
    EXPECT_EQ(doorUsageLines("Usage: tarnwell "),
              "Usage: tarnwell [node] [/P=14] [/C | /C=speed] [/H=socket] [/RAW] [/U]\n"
              "                [/D=dropfile]\n");
    // Here /C= stands ahead of /C, while the synopsis and checkArgumentNames() put /C first, so
    // the texts do not share one order.
    EXPECT_EQ(doorSwitchNames(), "/P=, /C=, /C, /H=, /RAW, /U and /D=");
    EXPECT_EQ(checkArgumentNames(), "node, /P=14, /C, /C=speed, /H=socket, /RAW, /U, /D=dropfile");
    EXPECT_EQ(doorArgumentHelp(),
              "  node       the node number, first on the line (chooses the RBBS node record)\n"
              "  /P=14      PCBOARD.SYS is in the newer (version 14) layout\n"
              "  /C         lock the line speed at 19200; /C=speed locks it at that speed\n"
              "  /H=socket  the caller is on the inherited socket with that descriptor (telnet)\n"
              "  /RAW       the socket carries plain bytes, no telnet\n"
              "  /U         the caller's terminal uses UTF-8 instead of code page 437\n"
              "  /D=file    read this drop file (its name tells its kind) in place of the\n"
              "             one TARNWELL.DEF names; the path is taken as written, up to a blank\n");
}

// An argument of the row's form, as a sysop would type it.
std::string exampleOf(const DoorSwitch& row) {
    const std::string text(row.text);
    switch (row.value) {
        case SwitchValue::None:
            return text;
        case SwitchValue::Literal:
            return text + std::string(row.literal);
        case SwitchValue::Number:
        case SwitchValue::Digits:
            // Fills the row's whole width with a digit other than 0, so the parsed number cannot
            // be mistaken for 0: a width of 4 gives 7777.
            return text + std::string(row.width, '7');
        case SwitchValue::Path:
            // The slashes inside the path matter: /node1 must not be reported as an unknown switch
            // of its own.
            return text + "/bbs/node1/door32.sys";
    }
    // Reached only for a value outside the enumerators; the switch has no default, so a compiler
    // can still warn about an unhandled one.
    return text;
}

// A field set by a new switch has to be added to this comparison, or that row fails as setting
// nothing. nodeGiven is left out because the test checks it separately.
bool setsSomething(const CommandLine& line) {
    const CommandLine none;
    return line.pcboard14 != none.pcboard14 || line.lockedSpeed != none.lockedSpeed ||
           line.socketHandle != none.socketHandle || line.rawSocket != none.rawSocket ||
           line.utf8Caller != none.utf8Caller || line.dropFilePath != none.dropFilePath;
}

// What tarnwell-check takes as a switch, the door reads as one, never as an
// unknown switch or as the node number.
TEST(DoorSwitches, EachRowIsTakenAlikeByTheDoorAndTheChecker) {
    // The row must be bound by reference: the lookups below are compared with its address, and a
    // copy would never match.
    for (const DoorSwitch& row : doorSwitches()) {
        const std::string example = exampleOf(row);
        SCOPED_TRACE(example);
        EXPECT_EQ(doorSwitchOf(example), &row);
        EXPECT_EQ(doorSwitchNamed(example), &row);
        EXPECT_TRUE(unknownSwitches(example).empty());
        const CommandLine line = parseCommandLine(example);
        EXPECT_TRUE(setsSomething(line));
        EXPECT_FALSE(line.nodeGiven);
        EXPECT_FALSE(row.countsAs.empty());
        if (row.value != SwitchValue::None && row.value != SwitchValue::Literal) {
            EXPECT_FALSE(row.valueName.empty());
        }
    }
}

// A file that cannot be opened gives an empty string, not an error, so callers must check for
// that.
std::string sourceFile(const std::string& name) {
    std::ifstream file(std::string(TARNWELL_TEST_DATA) + "/../../" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The lines of `page` between the section `section` (".Sh NAME") and the next
// that begin with `macro` (".Op", ".It").
std::vector<std::string> macroLines(const std::string& page, const std::string& section,
                                    const std::string& macro) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // Each section heading decides afresh, so the next .Sh ends the section. The whole line
        // has to match.
        if (line.rfind(".Sh ", 0) == 0) inside = line == ".Sh " + section;
        // The blank added at the end lets anyHolds() find a form that closes the line.
        if (inside && line.rfind(macro + " ", 0) == 0) lines.push_back(line + " ");
    }
    return lines;
}

// How the manual pages write the row: "/RAW", "/P=14", "/H= Ns Ar socket".
std::string manualForm(const DoorSwitch& row) {
    const std::string text(row.text);
    switch (row.value) {
        case SwitchValue::None:
            return text;
        case SwitchValue::Literal:
            return text + std::string(row.literal);
        case SwitchValue::Number:
        case SwitchValue::Digits:
        case SwitchValue::Path:
            // In mdoc, Ns drops the blank before the next word and Ar marks it as an argument, so
            // this prints as /H=socket.
            return text + " Ns Ar " + std::string(row.valueName);
    }
    return text;
}

// The blanks on both sides make this a whole-word match: "/C" is not found in ".Op /C= Ns Ar speed
// ", where "=" follows it.
bool anyHolds(const std::vector<std::string>& lines, const std::string& form) {
    for (const std::string& line : lines) {
        if (line.find(" " + form + " ") != std::string::npos) return true;
    }
    return false;
}

TEST(DoorSwitches, TheManualPagesNameEverySwitch) {
    const std::string door = sourceFile("man/tarnwell.1");
    const std::string check = sourceFile("man/tarnwell-check.1");
    // Stops here if a page was not read; otherwise each row would fail below and hide the cause.
    ASSERT_FALSE(door.empty());
    ASSERT_FALSE(check.empty());
    // This local hides the function doorSynopsis() for the rest of the test.
    const std::vector<std::string> doorSynopsis = macroLines(door, "SYNOPSIS", ".Op");
    const std::vector<std::string> doorItems = macroLines(door, "DESCRIPTION", ".It");
    const std::vector<std::string> checkSynopsis = macroLines(check, "SYNOPSIS", ".Op");
    for (const DoorSwitch& row : doorSwitches()) {
        const std::string form = manualForm(row);
        SCOPED_TRACE(form);
        EXPECT_TRUE(anyHolds(doorSynopsis, form)) << "tarnwell.1's SYNOPSIS";
        EXPECT_TRUE(anyHolds(doorItems, form)) << "tarnwell.1's DESCRIPTION";
        EXPECT_TRUE(anyHolds(checkSynopsis, form)) << "tarnwell-check.1's SYNOPSIS";
    }
}

}  // namespace
}  // namespace tarnwell
