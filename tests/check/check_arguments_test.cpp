// tarnwell-check's command line: the door's arguments pass through as its
// command tail, --drop names a sample drop file, and anything else is a
// usage error that says what is wrong.
#include "check/check_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell {
namespace {

// Feeds argument lists to parseCheckArguments() and compares the command it chooses, plus whatever
// belongs to that command: the command tail and sample drop file for Run, the start of the message
// for UsageError. The parser works on plain strings, so nothing is opened and the files named in
// the table need not exist. The cases are independent of each other.
TEST(CheckArguments, TheDoorsArgumentsAndDropPassAndTheRestIsAUsageError) {
    const struct {
        std::vector<std::string> arguments;
        CheckCommand command;
        // The accepted arguments joined by single blanks, in the letter case they were typed in. A
        // /D= switch is moved to the end: "2", "/d=DOOR.SYS", "/U" becomes "2 /U /d=DOOR.SYS".
        const char* tail;   // for Run
        const char* drop;   // for Run
        const char* error;  // for UsageError: its start
    } cases[] = {
        {{}, CheckCommand::Run, "", "", ""},
        {{"3", "/p=14", "/C=38400"}, CheckCommand::Run, "3 /p=14 /C=38400", "", ""},
        {{"/H=5", "/RAW", "/U", "/C"}, CheckCommand::Run, "/H=5 /RAW /U /C", "", ""},
        {{"1", "/c="}, CheckCommand::Run, "1 /c=", "", ""},
        {{"--drop", "/tmp/DORINFO1.DEF", "2"}, CheckCommand::Run, "2", "/tmp/DORINFO1.DEF", ""},
        {{"--drop=SAMPLE.SYS"}, CheckCommand::Run, "", "SAMPLE.SYS", ""},
        // /D= keeps its path as written, and may stand before the node number.
        {{"/D=/bbs/Node1/door32.sys", "1"},
         CheckCommand::Run,
         "1 /D=/bbs/Node1/door32.sys",
         "",
         ""},
        {{"2", "/d=DOOR.SYS", "/U"}, CheckCommand::Run, "2 /U /d=DOOR.SYS", "", ""},
        {{"/D="}, CheckCommand::UsageError, "", "", "/D= needs the drop file's path."},
        {{"/D=/my bbs/DOOR.SYS"},
         CheckCommand::UsageError,
         "",
         "",
         "The drop file path \"/my bbs/DOOR.SYS\" holds a blank"},
        {{"/D=A", "/D=B"}, CheckCommand::UsageError, "", "", "The switch /D is given twice."},
        {{"--help"}, CheckCommand::Help, "", "", ""},
        {{"--version"}, CheckCommand::Version, "", "", ""},
        {{"--verbose"}, CheckCommand::UsageError, "", "", "Unknown option \"--verbose\"."},
        {{"/X"}, CheckCommand::UsageError, "", "", "\"/X\" is not one of the door's arguments"},
        {{"/C=fast"}, CheckCommand::UsageError, "", "", "\"/C=fast\" is not one of the door's"},
        {{"3", "4"}, CheckCommand::UsageError, "", "", "There are too many arguments"},
        {{"/U", "3"}, CheckCommand::UsageError, "", "", "The node number \"3\" must come first"},
        {{"/u", "/U"}, CheckCommand::UsageError, "", "", "The switch /U is given twice."},
        {{"--drop"}, CheckCommand::UsageError, "", "", "--drop needs a file name."},
        {{"--drop", "A", "--drop", "B"}, CheckCommand::UsageError, "", "", "--drop is given twice"},
        {{"--version", "3"}, CheckCommand::UsageError, "", "", "--version takes no other"},
    };
    for (const auto& c : cases) {
        std::string shown;
        // The table has no names for its cases, so the joined arguments identify the one that
        // failed.
        for (const std::string& a : c.arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        const CheckArguments parsed = parseCheckArguments(c.arguments);
        // Printing the parser's error shows why a list that should run was turned down.
        EXPECT_EQ(parsed.command, c.command) << parsed.error;
        // The options are compared for Run alone; for Help and Version the command is all that is
        // checked.
        if (c.command == CheckCommand::Run) {
            EXPECT_EQ(parsed.options.commandTail, c.tail);
            EXPECT_EQ(parsed.options.dropFile, c.drop);
        }
        if (c.command == CheckCommand::UsageError) {
            // rfind() with position 0 can match only at the very start, which makes this a prefix
            // test: the end of a message may be reworded without touching the table.
            EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
        }
    }
}

}  // namespace
}  // namespace tarnwell
