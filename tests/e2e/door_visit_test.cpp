// Whole visits of the built door: start-up, the ways back to the board, the
// error log and the carrier watch, seen from the caller's terminal and the
// sysop's screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr char kBbsName[] = "Harbour Light BBS";

// TARNWELL.DEF as a sysop writes it on Linux: the 13 items one per line,
// lines ended by LF alone.
struct ConfigFile {
    std::string dropFilePath{};  // empty: DORINFO1.DEF in the door's directory
    std::string port = "COM1";
    // Above the caller's level, so that a visit ends at the access check
    // instead of waiting at a title screen.
    std::string minimumSecurity = "0";

    std::string text() const {
        const std::string items[] = {
            "Pat", "Morgan",   dropFilePath, port, kBbsName, "CATALOG.DEF",  "TITLE.TXT",
            "1",   "MENU.SCR", "LAYOUT.LAY", "5",  "30",     minimumSecurity};
        std::string out;
        for (const auto& item : items) out += item + "\n";
        return out;
    }
};

// Writes TARNWELL.DEF (and DORINFO1.DEF unless told not to) and starts the
// door without command-line switches.
void startVisit(DoorProcess& door, ConfigFile config, bool withDropFile = true) {
    if (config.dropFilePath.empty()) config.dropFilePath = door.pathOf("DORINFO1.DEF");
    door.writeFile("TARNWELL.DEF", config.text());
    if (withDropFile) door.writeFile("DORINFO1.DEF", catalogDorInfo());
    door.start();
}

// A small catalogue for the database session: a table of three records with
// an index on its first field, made with the project's own tarnwell-makedb,
// and the definition, title, menu and layout files that TARNWELL.DEF names.
void writeCatalog(DoorProcess& door) {
    door.writeFile("CATALOG.CSV",
                   "TITLE:C:20,YEAR:N:4\nMoby Dick,1851\nEmma,1815\nWalden,1854\n");
    const std::string command = std::string(TARNWELL_BINARY_DIR) + "/tarnwell-makedb --index '" +
                                "TITLE=" + door.pathOf("CATALOG.NDX") + "' '" +
                                door.pathOf("CATALOG.CSV") + "' '" + door.pathOf("CATALOG.DBF") +
                                "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    door.writeFile("CATALOG.DEF", "CATALOG.DBF\nCATALOG.NDX\n1,0,0\n2,0,0\n");
    door.writeFile("TITLE.TXT", "THE CATALOGUE\n");
    door.writeFile("MENU.SCR", "10,20,\"Title: \"\n");
    door.writeFile("LAYOUT.LAY", "1,5,5,\"Title: \"\n2,6,5,\"Year: \"\n");
}

// Today's date as the error log writes it, MM-DD-YYYY.
std::string logDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &local);
    return text;
}

TEST(DoorVisit, MissingDropFileIsReportedOnTheSysopScreenOnly) {
    DoorProcess door(SysopConsole::Terminal);
    const std::string dropFile = door.pathOf("DORINFO1.DEF");
    startVisit(door, ConfigFile{.dropFilePath = dropFile}, /*withDropFile=*/false);

    const std::string message = "Unable to find/open " + dropFile;
    EXPECT_TRUE(door.waitForSysopText(message)) << door.sysopScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);

    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
    // The line was never opened, and no reader switched the local display
    // on: the return's clearing and its last line show nowhere.
    EXPECT_EQ(door.callerBytes(), "");
    EXPECT_NE(door.sysopScreen().dump().find(message), std::string::npos)
        << door.sysopScreen().dump();
    EXPECT_EQ(door.sysopScreen().dump().find("Returning to"), std::string::npos)
        << door.sysopScreen().dump();
}

TEST(DoorVisit, FossilPortMinusOneWritesTheStartUpFailureEntry) {
    DoorProcess door(SysopConsole::Headless);
    const std::string dateBefore = logDate();
    startVisit(door, ConfigFile{.port = "COM0/F"});
    EXPECT_EQ(door.waitForExit(), 0);
    const std::string dateAfter = logDate();

    ASSERT_TRUE(door.fileExists("ERRORS.DOR"));
    const std::string log = door.readFile("ERRORS.DOR");
    const std::regex entry(
        "Error initializing FossilTarnwell 1\\.92 Date >(\\d\\d-\\d\\d-\\d{4}) "
        "([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(log, match, entry)) << log;
    EXPECT_TRUE(match[1] == dateBefore || match[1] == dateAfter) << log;
    EXPECT_EQ(door.callerBytes(), "");
}

TEST(DoorVisit, ErrorLogIsAppendedTo) {
    DoorProcess door(SysopConsole::Headless);
    const std::string older = "Error > 52 File >Tarnwell 1.92 Date >12-21-1993 10:33:37\r\n";
    door.writeFile("ERRORS.DOR", older);
    startVisit(door, ConfigFile{.port = "COM0/F"});
    EXPECT_EQ(door.waitForExit(), 0);

    const std::string log = door.readFile("ERRORS.DOR");
    ASSERT_EQ(log.rfind(older, 0), 0u) << log;
    EXPECT_TRUE(std::regex_match(log.substr(older.size()),
                                 std::regex("Error initializing FossilTarnwell 1\\.92 Date >"
                                            "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n")))
        << log;
}

TEST(DoorVisit, AnsiCallerIsHandedBackToTheBoard) {
    DoorProcess door(SysopConsole::Terminal);
    startVisit(door, ConfigFile{.minimumSecurity = "100"});

    // The status line, drawn at the end of start-up and after every clear.
    EXPECT_TRUE(door.waitUntil([&] { return door.sysopScreen().row(25).size() >= 70; }))
        << door.sysopScreen().dump();
    const VtermScreen& sysop = door.sysopScreen();
    EXPECT_EQ(sysop.text(25, 1, 13), "John O'Brien ") << sysop.row(25);
    EXPECT_EQ(sysop.text(25, 35, 13), "Tarnwell 1.92") << sysop.row(25);
    EXPECT_EQ(sysop.text(25, 55, 8), "Node:  1") << sysop.row(25);
    EXPECT_TRUE(std::regex_match(sysop.text(25, 70, 8), std::regex("\\d\\d:\\d\\d:\\d\\d")))
        << sysop.row(25);

    const std::string farewell = std::string("Returning to ") + kBbsName;
    EXPECT_TRUE(door.waitForCallerText(farewell)) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);

    // The caller's screen was cleared, then the line came at row 22, column 1.
    const VtermScreen& caller = door.callerScreen();
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(caller.row(row), row == 22 ? farewell : "") << "row " << row;
    }
    // Closing the line lost nothing: the last bytes are the line's CR, the
    // attribute reset and LF.
    const std::string ending = farewell + "\r\x1b[0m\n";
    const std::string& received = door.callerBytes();
    EXPECT_TRUE(received.size() >= ending.size() &&
                received.compare(received.size() - ending.size(), ending.size(), ending) == 0)
        << ::testing::PrintToString(received);
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

// Modem connect rates the termios constants lack still open the line.
TEST(DoorVisit, CallerAtAnyModemRateIsServed) {
    for (const char* speed : {"14400", "33600"}) {
        SCOPED_TRACE(speed);
        DoorProcess door(SysopConsole::Headless);
        ConfigFile config{.minimumSecurity = "100"};
        config.dropFilePath = door.pathOf("DORINFO1.DEF");
        std::string dorInfo = catalogDorInfo();
        dorInfo.replace(dorInfo.find("2400 BAUD"), 4, speed);
        door.writeFile("DORINFO1.DEF", dorInfo);
        startVisit(door, config, /*withDropFile=*/false);

        EXPECT_TRUE(door.waitForCallerText(std::string("Returning to ") + kBbsName))
            << door.callerScreen().dump();
        EXPECT_EQ(door.waitForExit(), 0);
        EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
    }
}

TEST(DoorVisit, CarrierLossEndsTheDoorPromptly) {
    DoorProcess door(SysopConsole::Terminal);
    writeCatalog(door);
    startVisit(door, ConfigFile{});

    // The caller hangs up while the door waits at the title screen.
    ASSERT_TRUE(door.waitForCallerText("<Press enter to continue>")) << door.callerScreen().dump();
    door.hangUp();
    const auto hungUpAt = steady_clock::now();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_LT(steady_clock::now() - hungUpAt, milliseconds(3000));

    EXPECT_EQ(door.callerBytes().find("Returning to"), std::string::npos)
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_TRUE(door.waitForSysopText("(**CARRIER DROPPED**)")) << door.sysopScreen().dump();
    EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
}

// Ctrl-C on the sysop's console ends the visit as the caller's quitting does.
TEST(DoorVisit, CtrlCGivesTheCallerTheNormalReturn) {
    const struct {
        const char* name;
        SysopConsole console;
        bool typed;  // typed on the console's terminal, else SIGINT sent
    } cases[] = {
        {"Ctrl-C typed on the console", SysopConsole::Terminal, true},
        {"SIGINT with the console on a terminal", SysopConsole::Terminal, false},
        {"SIGINT to a headless door", SysopConsole::Headless, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorProcess door(c.console);
        writeCatalog(door);
        startVisit(door, ConfigFile{});
        ASSERT_TRUE(door.waitForCallerText("<Press enter to continue>"))
            << door.callerScreen().dump();

        if (c.typed) {
            door.typeOnConsole("\x03");
        } else {
            ASSERT_EQ(::kill(door.pid(), SIGINT), 0);
        }
        const std::string farewell = std::string("Returning to ") + kBbsName;
        EXPECT_TRUE(door.waitForCallerText(farewell)) << door.callerScreen().dump();
        EXPECT_EQ(door.waitForExit(), 0);
        EXPECT_EQ(door.callerScreen().row(22), farewell);
        EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
        if (c.console == SysopConsole::Terminal) {
            // Curses handed the terminal back: the alternate screen was left.
            EXPECT_NE(door.sysopBytes().rfind("\x1b[?1049l"), std::string::npos)
                << ::testing::PrintToString(door.sysopBytes());
        }
    }
}

TEST(DoorVisit, SnoopKeyTurnsTheSysopsViewOffWithoutTheCallerNoticing) {
    DoorProcess door(SysopConsole::Terminal);
    // The key comes during the refusal's pause, which serves it only after.
    door.realPauses();
    startVisit(door, ConfigFile{.minimumSecurity = "100"});
    ASSERT_TRUE(door.waitForCallerBytes("\x1b[2J")) << ::testing::PrintToString(door.callerBytes());
    ASSERT_TRUE(door.waitForSysopText("Tarnwell 1.92")) << door.sysopScreen().dump();

    door.typeOnConsole("\x1b[20~");  // F9, served at the door's next step
    const std::string farewell = std::string("Returning to ") + kBbsName;
    EXPECT_TRUE(door.waitForCallerText(farewell)) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);

    // The local screen was cleared and nothing shown on it afterwards.
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(door.sysopScreen().row(row), "") << door.sysopScreen().dump();
    }
    EXPECT_EQ(door.callerScreen().row(22), farewell);
}

TEST(DoorVisit, LocalWorkstationShowsItsNoticeAndUsesNoLine) {
    DoorProcess door(SysopConsole::Terminal);
    startVisit(door, ConfigFile{.port = "COM0", .minimumSecurity = "100"});
    EXPECT_EQ(door.waitForExit(), 0);

    // The notice is cleared away soon after, so look at the screen as it
    // stood right after the notice was drawn.
    const std::string notice = "LOCAL WORKSTATION MODE";
    const size_t at = door.sysopBytes().find(notice);
    ASSERT_NE(at, std::string::npos) << ::testing::PrintToString(door.sysopBytes());
    EXPECT_EQ(sysopScreenTextAfter(door.sysopBytes(), at + notice.size(), 12, 30, notice.size()),
              notice);

    EXPECT_EQ(door.callerBytes(), "");
    // A local session shows every print on the sysop's screen.
    EXPECT_EQ(door.sysopScreen().row(22), std::string("Returning to ") + kBbsName)
        << door.sysopScreen().dump();
}

}  // namespace
}  // namespace tarnwell::testing
