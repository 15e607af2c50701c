// What the door tells a sysop outside the session: why a visit ended on an
// error, on standard error once the console is given back; and the answers
// to --help and --version, which touch no file and no line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/demo_visit.h"

namespace tarnwell::testing {
namespace {

// Only the start of the menu line, cut before the list of choices, so the match does not depend on
// which numbers the menu offers.
constexpr char kMenuPrompt[] = "Press the number of your selection (";

// Each case runs a door of its own to its end and then reads standard error. A headless console
// keeps that text apart from the sysop's screen, so it can be compared from its first byte to its
// last.
TEST(MessagesVisit, WhyTheVisitEndedIsWrittenToStandardErrorAfterTheConsole) {
    const struct {
        const char* name;
        // Used only as a yes or no: the file's content comes from dorInfoCaller(2), never from
        // this string.
        const char* dropFile;  // written when not null
        bool damageTable;
        // The beginning of the line, not all of it: the logged entry goes on with a date that
        // differs on every run.
        const char* expected;
    } cases[] = {
        {"missing drop file", nullptr, false,
         "tarnwell: Unable to find/open DORINFO1.DEF; DORINFO1.DEF could not be opened: No such "
         "file or directory\n"},
        {"logged error", "dorinfo", true, "tarnwell: Error > 39 File >Tarnwell 1.92 Date >"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorProcess door(SysopConsole::Headless);
        setUpDemo(door);
        // Removed whether or not the setup wrote one, since removing an absent file is no error;
        // the first case depends on its absence.
        std::filesystem::remove(door.pathOf("DORINFO1.DEF"));
        if (c.dropFile) door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
        if (c.damageTable) {
            std::string table = door.readFile("ELEMENTS.DBF");
            // 32 + 32 * 3 + 11 = 139: past the 32-byte header and three 32-byte field descriptors,
            // then byte 11 of the fourth.
            table[32 + 32 * 3 + 11] = 'X';  // field 4 gets a type letter the door does not know
            door.writeFile("ELEMENTS.DBF", table);
        }
        door.start();
        // The exit code is 0 for a failed visit too, so it cannot tell the cases apart; only the
        // text below does. Waiting here also ensures that the line, written last, has been
        // written.
        EXPECT_EQ(door.waitForExit(), 0);
        const std::string errors = door.standardError();
        // With start position 0, rfind can match only at the very beginning, so 0 means "starts
        // with" and anything else is npos.
        EXPECT_EQ(errors.rfind(c.expected, 0), 0u) << errors;
        // The first newline must be the last byte. Empty output would pass here, as npos equals
        // size() - 1 when the size is 0; the prefix check above catches that case.
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line";
        if (c.damageTable) {
            EXPECT_NE(errors.find(" (written to ERRORS.DOR)\n"), std::string::npos) << errors;
        }
    }
}

// The console is a terminal here, so both the screen message and the later standard error line are
// looked for in what the sysop's side received.
TEST(MessagesVisit, ALineThatCannotBeOpenedIsNamedAndTheVisitReturnsToTheBoard) {
    DoorProcess door(SysopConsole::Terminal);
    setUpDemo(door);
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    const std::string device = door.pathOf("ttyUSB9");  // no such device
    door.setEnvironment("TARNWELL_COM1", device);
    door.start();
    // Kept apart from the cause because the screen is searched for this part alone, while the
    // standard error line must hold both, joined.
    const std::string message = "Unable to find/open " + device;
    const std::string cause =
        "; the COM device " + device + " could not be opened: No such file or directory";
    EXPECT_TRUE(door.waitForSysopText(message)) << door.sysopScreen().dump();
    // The normal return of a local visit: the 2-second pause, then its line.
    EXPECT_TRUE(door.waitForSysopText("Returning to " + std::string(kDemoBoard)))
        << door.sysopScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    // Searched after the exit, since the line follows the console's release. It ends in \r\n on
    // the terminal, where the headless visits end in a bare \n.
    EXPECT_NE(door.sysopBytes().find("tarnwell: " + message + cause + "\r\n"), std::string::npos)
        << "after the console: " << ::testing::PrintToString(door.sysopBytes());
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

TEST(MessagesVisit, AVisitThatEndsNormallyWritesNothingToStandardError) {
    DoorProcess door(SysopConsole::Headless);
    setUpDemo(door);
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    door.start();
    ASSERT_TRUE(answer(door, "<Press enter to continue>", "")) << door.callerScreen().dump();
    ASSERT_TRUE(answer(door, kMenuPrompt, "Q")) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_TRUE(door.waitForCallerText("Returning to "));
    // Read only after the exit: a reason would be written at the very end of a visit, and an
    // earlier look could miss it.
    EXPECT_EQ(door.standardError(), "");
}

// Runs a door binary with one argument in an empty directory; its standard
// output and exit code.
std::pair<std::string, int> runWith(const std::string& argument, const std::string& directory,
                                    const std::string& binary = std::string(TARNWELL_BINARY_DIR) +
                                                                "/tarnwell") {
    // The shell enters the directory first, so a binary must be given by absolute path. The port
    // names a device that does not exist, and input from /dev/null ends at once, so a run cannot
    // wait for a key. Standard error is not captured.
    const std::string command = "cd '" + directory + "' && TARNWELL_COM1=/nonexistent '" +
                                binary + "' " + argument + " </dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    // Reads until fread returns 0: 1300 bytes arrive as 512, 512 and 276. The length is passed to
    // append because the buffer has no closing zero.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // pclose returns a wait status, not the exit code, so it has to be unpacked; -1 marks an end
    // other than a normal exit.
    const int status = ::pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(MessagesVisit, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
    DoorProcess place(SysopConsole::Headless);  // only for its directory
    const auto [help, helpCode] = runWith("--help", place.directory());
    EXPECT_EQ(helpCode, 0);
    // Samples only; the next test compares the whole text.
    for (const char* part : {"Usage: tarnwell [node] [/P=14]", "/H=socket", "TARNWELL_COMn",
                             "door-files.md"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
    }
    const auto [version, versionCode] = runWith("--version", place.directory());
    EXPECT_EQ(versionCode, 0);
    EXPECT_EQ(version, "tarnwell 1.92\n");
    // Holds only while nothing is set up in this directory: a demo file laid down beforehand would
    // fail it.
    EXPECT_TRUE(std::filesystem::is_empty(place.directory())) << "no ERRORS.DOR, no file at all";
}

// The usage --help prints, word for word up to its last line, which names
// the document found beside the program.
TEST(MessagesVisit, HelpPrintsTheUsageWordForWord) {
    DoorProcess place(SysopConsole::Headless);  // only for its directory
    // The literals join into one string, so each line carries its own \n. A change to the
    // program's usage text must be repeated here exactly.
    const std::string usage =
        "Usage: tarnwell [node] [/P=14] [/C | /C=speed] [/H=socket] [/RAW] [/U]\n"
        "                [/D=dropfile]\n"
        "\n"
        "The BBS door Tarnwell: lets one caller search a dBASE III database, then\n"
        "hands the line back to the board. The board starts it in the directory\n"
        "that holds TARNWELL.DEF; the drop file is the one /D= or TARNWELL.DEF names.\n"
        "\n"
        "  node       the node number, first on the line (chooses the RBBS node record)\n"
        "  /P=14      PCBOARD.SYS is in the newer (version 14) layout\n"
        "  /C         lock the line speed at 19200; /C=speed locks it at that speed\n"
        "  /H=socket  the caller is on the inherited socket with that descriptor (telnet)\n"
        "  /RAW       the socket carries plain bytes, no telnet\n"
        "  /U         the caller's terminal uses UTF-8 instead of code page 437\n"
        "  /D=file    read this drop file (its name tells its kind) in place of the\n"
        "             one TARNWELL.DEF names; the path is taken as written, up to a blank\n"
        "  --help     show this text;  --version  show the version\n"
        "\n"
        "Environment:\n"
        "  TARNWELL_COMn  the device of port COMn (default /dev/ttyS(n-1)); FOSSIL\n"
        "                 port p uses the device of COM(p+1)\n"
        "  TARNWELL_LOG_DIR  the folder ERRORS.DOR is written to (default: the\n"
        "                 door's directory)\n"
        "  TARNWELL_VISIT_END  set by tarnwell-serve: a new file the door leaves\n"
        "                 the visit's end in (returned, hung up, time up, refused)\n"
        "\n"
        "The exit code is always 0. Why a visit ended on an error is written to\n"
        "standard error once the sysop's screen is given back (to ERRORS.DOR when\n"
        "standard error is the caller's line).\n";
    const auto [help, code] = runWith("--help", place.directory());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(help.substr(0, usage.size()), usage);
    // substr throws when its start lies past the end. The smaller size keeps a help text that is
    // too short to a plain failed comparison, with an empty rest.
    const std::string last = help.substr(std::min(usage.size(), help.size()));
    EXPECT_TRUE(last.empty() || last.find('\n') == last.size() - 1) << "at most one line more";
}

// Installed under any prefix, --help names the document of the door's files
// installed beside the program, not the place the build was configured for.
TEST(MessagesVisit, HelpNamesTheDocumentInstalledBesideTheProgram) {
    DoorProcess place(SysopConsole::Headless);
    const std::filesystem::path prefix = std::filesystem::path(place.directory()) / "opt" / "tw";
    const std::filesystem::path docs = prefix / "share" / "doc" / "tarnwell" / "docs";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(docs);
    // A real copy, so that the running program's own path lies under this prefix and not in the
    // build directory.
    std::filesystem::copy_file(std::string(TARNWELL_BINARY_DIR) + "/tarnwell",
                               prefix / "bin" / "tarnwell");
    const std::filesystem::path document = docs / "door-files.md";
    // An empty file is enough, as only its path is looked for in the help.
    std::FILE* file = std::fopen(document.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    const auto [help, code] =
        runWith("--help", place.directory(), (prefix / "bin" / "tarnwell").string());
    EXPECT_EQ(code, 0);
    EXPECT_NE(help.find("The door's files, drop files and lines: " + document.string() + "\n"),
              std::string::npos)
        << help;
}

}  // namespace
}  // namespace tarnwell::testing
