// tarnwell-check's command line: the door's arguments pass through as its
// command tail, --drop names a sample drop file, and anything else is a
// usage error that says what is wrong.
#include "check/check_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell {
namespace {

// Runs parseCheckArguments over tables of argument lists and compares what it returns with the
// row. The first table covers accepted forms as well as refused ones: a Run row is held to its
// command tail and drop file, a UsageError row to the start of its message, a Help or Version row
// to the command alone. The second table holds refused lists to their whole message, and the last
// test does the same for the help text. The paths in the rows are sample words; no test here
// creates them.
TEST(CheckArguments, TheDoorsArgumentsAndDropPassAndTheRestIsAUsageError) {
    const struct {
        std::vector<std::string> arguments;
        CheckCommand command;
        // The arguments joined by single blanks, spelled as given, with /D= moved to the end:
        // {"2", "/d=DOOR.SYS", "/U"} must become "2 /U /d=DOOR.SYS".
        const char* tail;   // for Run
        const char* drop;   // for Run
        // The start is enough here, because the second test holds the full wording. A UsageError
        // row needs a text of its own: an empty start would match whatever message came back.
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
        // Each argument is followed by a blank, so the trace of a failed row reads like the
        // command line that was typed; an argument holding a blank, such as "/D=/my bbs/DOOR.SYS",
        // looks like two there.
        for (const std::string& a : c.arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        const CheckArguments parsed = parseCheckArguments(c.arguments);
        // EXPECT, not ASSERT, lets the later rows run after a mismatch, and the parser's own
        // message is printed to show why an accepted form was refused.
        EXPECT_EQ(parsed.command, c.command) << parsed.error;
        if (c.command == CheckCommand::Run) {
            EXPECT_EQ(parsed.options.commandTail, c.tail);
            EXPECT_EQ(parsed.options.dropFile, c.drop);
        }
        if (c.command == CheckCommand::UsageError) {
            // With a start position of 0, rfind can match at offset 0 alone, so this is a
            // starts-with test. A message that held the text further on would give npos and fail.
            EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
        }
    }
}

// The messages of a usage error and the --help text, word for word: they
// name the door's switches, and a sysop reads them as they stand.
TEST(CheckArguments, UsageErrorsSayWhatIsWrongWordForWord) {
    // The part these messages share; a row puts its quoted argument in front. The rows wrap that
    // first piece in std::string because two character pointers cannot be added.
    const char* const notTheDoors =
        " is not one of the door's arguments (node, /P=14, /C, /C=speed, /H=socket, /RAW, /U, "
        "/D=dropfile).";
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"/X"}, std::string("\"/X\"") + notTheDoors},
        {{"/C=fast"}, std::string("\"/C=fast\"") + notTheDoors},
        {{"/C=1234567"}, std::string("\"/C=1234567\"") + notTheDoors},
        {{"/H="}, std::string("\"/H=\"") + notTheDoors},
        {{"/H=1234567890"}, std::string("\"/H=1234567890\"") + notTheDoors},
        {{"/P=12"}, std::string("\"/P=12\"") + notTheDoors},
        {{"/RAWER"}, std::string("\"/RAWER\"") + notTheDoors},
        {{"/"}, std::string("\"/\"") + notTheDoors},
        {{"-"}, std::string("\"-\"") + notTheDoors},
        {{"-x"}, "Unknown option \"-x\"."},
        {{"/D="}, "/D= needs the drop file's path."},
        {{"/d=/my bbs/DOOR.SYS"},
         "The drop file path \"/my bbs/DOOR.SYS\" holds a blank; the door takes the path after "
         "/D= only up to the first blank."},
        {{"/D=A", "/d=B"}, "The switch /D is given twice."},
        {{"/C", "/C=9600"}, "The switch /C is given twice."},
        {{"/c=", "/C"}, "The switch /C is given twice."},
        {{"/H=1", "/h=2"}, "The switch /H is given twice."},
        {{"/p=14", "/P=14"}, "The switch /P=14 is given twice."},
        {{"/Raw", "/RAW"}, "The switch /RAW is given twice."},
        {{"/u", "/U"}, "The switch /U is given twice."},
        {{"3", "4"}, "There are too many arguments: a node number (\"3\") and then \"4\"."},
        {{"/U", "3"}, "The node number \"3\" must come first, before the switches."},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        const CheckArguments parsed = parseCheckArguments(c.arguments);
        EXPECT_EQ(parsed.command, CheckCommand::UsageError);
        // The whole message must match, up to its full stop. A refused argument comes back as
        // typed ("/C=fast"), while a doubled switch is named in capitals: "/c=" and then "/C" give
        // "The switch /C is given twice."
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(CheckArguments, TheHelpTextWordForWord) {
    // The adjacent literals join into one string, so a line of the text ends just where \n is
    // written: the usage line runs over two literals before its first \n.
    EXPECT_EQ(checkUsageText(),
              "usage: tarnwell-check [--drop FILE] [node] [/P=14] [/C | /C=speed] [/H=socket] "
              "[/RAW] [/U] [/D=dropfile]\n"
              "       tarnwell-check --help | --version\n\n"
              "Run in the door's directory: checks TARNWELL.DEF, the drop file, the COM\n"
              "device of the caller's line, the definition file, the table (its length, its\n"
              "memo file, every entry of each index against its record, an index beside\n"
              "it that no search uses), the title file and the screen and layout files of\n"
              "every search. Each finding is printed as FILE:LINE: text (or FILE: text for\n"
              "a file as a whole); problems are what would fail a caller, warnings what\n"
              "works but looks wrong, notes what the door would take.\n\n"
              "  --drop FILE  read FILE in place of the drop file item 3 (or /D=) names:\n"
              "               a sample, before the board writes one; its own name tells\n"
              "               its kind, as the name of /D= does for the door\n"
              "  node, /P=14, ...  the door's own command line, which decides how the RBBS\n"
              "               node file and PCBOARD.SYS are read and whether the caller is\n"
              "               on a socket (/H=n) rather than a COM device; /D=dropfile\n"
              "               names the drop file in place of item 3, as for the door\n\n"
              "The COM device of COMn is TARNWELL_COMn, by default /dev/ttyS(n-1).\n"
              "Exit code: 0 ready for callers, 1 a problem would fail a caller, 2 a usage\n"
              "error.\n");
}

}  // namespace
}  // namespace tarnwell
