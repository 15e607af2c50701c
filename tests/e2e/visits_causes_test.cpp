// Why a visit failed, as the sysop reads it on standard error once the
// console is given back: the door's own message, then what actually failed
// with the system's reason. One case per cause; the permission cases run the
// door as nobody, since root opens everything.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

// Passed as both user and group id to runAsUser, so the door holds no rights through either. A
// file of mode 0 or a device closed to others then refuses it.
constexpr uid_t kNobody = 65534;

// Every file of the door's directory readable by everybody and the directory
// open to all, so that the door run as nobody meets only the fault a case
// makes (and may write ERRORS.DOR).
void openToEverybody(DoorProcess& door) {
    // The iteration does not go into subdirectories. Directories get the search bit (0777) because
    // without it nobody could not reach a file inside; plain files need only be readable.
    for (const auto& entry : std::filesystem::directory_iterator(door.directory())) {
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0644);
    }
    ::chmod(door.directory().c_str(), 0777);
}

// Mode 0 shuts out the owner as well, but not root, so the cases that use this set asNobody. It
// returns void because the ASSERT macros need that.
void makeUnreadable(DoorProcess& door, const char* name) {
    ASSERT_EQ(::chmod(door.pathOf(name).c_str(), 0), 0) << name;
}

// The file has to go first, since a directory cannot be created under a name that a file still
// holds.
void replaceByDirectory(DoorProcess& door, const char* name) {
    std::filesystem::remove(door.pathOf(name));
    std::filesystem::create_directory(door.pathOf(name));
}

// Changes the first bytes only. The file is opened without O_TRUNC and written at offset 0, so its
// length and everything after the written bytes stay as they were.
void overwriteStart(DoorProcess& door, const char* name, const std::string& bytes) {
    const int fd = ::open(door.pathOf(name).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// "%D" in an expected text stands for the door's directory.
std::string withDirectory(std::string text, const std::string& directory) {
    // Each round searches from the beginning again, so the directory must not itself contain "%D",
    // or the loop would not end. With the directory /tmp/a, "%D/ttyUSB9" becomes "/tmp/a/ttyUSB9";
    // a text without "%D" comes back unchanged.
    for (size_t at; (at = text.find("%D")) != std::string::npos;) text.replace(at, 2, directory);
    return text;
}

// The cases below fill this by position, so a field added or moved here shifts the meaning of
// their values. The two texts, shown and cause, may contain "%D".
struct CauseCase {
    const char* name;
    // Takes effect only when the tests run as root; otherwise the door keeps the user of the test.
    bool asNobody;
    // Runs once the visit's files are in place and before the door starts, so it may rewrite files
    // or set the door's environment.
    std::function<void(DoorProcess&)> breakIt;
    std::vector<VisitStep> steps;  // to the point where the door meets the fault
    std::string send;              // then this answer makes it meet the fault
    std::string shown;             // the line starts with this
    std::string cause;             // and ends with "; " and this
};

// Runs one visit from start to exit and checks the single line it leaves on standard error. Only
// the start and the end of that line are compared; whatever the door writes between them, such as
// the number and date of a logged entry, is free to vary.
void runCauseCase(const CauseCase& c) {
    SCOPED_TRACE(c.name);
    DoorProcess door(SysopConsole::Headless);
    prepareCatalogVisit(door);
    // Comes before breakIt, because afterwards it would give a file made unreadable its read
    // permission back.
    openToEverybody(door);
    c.breakIt(door);
    // Only root can switch to another user. Without root the door runs as the tests' own user,
    // whom a file of mode 0 refuses just the same.
    if (c.asNobody && ::geteuid() == 0) door.runAsUser(kNobody, kNobody);
    // No steps means that the door meets the fault while starting, so no prompt is awaited. With
    // steps, starting the door is left to walkTo.
    if (c.steps.empty()) {
        door.start();
    } else {
        ASSERT_TRUE(walkTo(door, c.steps)) << door.standardError();
    }
    if (!c.send.empty()) door.sendToCaller(c.send);
    // The door is expected to exit with 0 even though the visit failed. Standard error is read
    // only after this, when the door can add nothing more to it.
    ASSERT_EQ(door.waitForExit(), 0);
    const std::string errors = door.standardError();
    const std::string start = "tarnwell: " + withDirectory(c.shown, door.directory());
    const std::string end = "; " + withDirectory(c.cause, door.directory()) + "\n";
    // With position 0, rfind can match only at the very beginning, so this tests a prefix; any
    // other text gives npos.
    EXPECT_EQ(errors.rfind(start, 0), 0u) << errors;
    // Has to stop the case here: with a shorter text the subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(errors.size(), end.size()) << errors;
    EXPECT_EQ(errors.substr(errors.size() - end.size()), end) << errors;
    // The first newline must also be the last character, which proves that there is exactly one
    // line.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    // The caller never sees what is meant for the sysop.
    EXPECT_EQ(door.callerBytes().find(withDirectory(c.cause, door.directory())), std::string::npos);
}

// Compared letter by letter with the door's output, so the spelling must stay as the door prints
// it.
const char kOpeningLine[] = "ERRROR WITH RBBS's MESSAGE FILE %D/DORINFO1.DEF";
// Only the head of a logged entry, since the entry goes on with a date and time that differ on
// every run.
const char kLogged[] = "Error > ";

TEST(CauseVisit, TheComDeviceThatCannotBeOpenedIsNamedWithTheSystemsReason) {
    // The first two devices exist and share one message, while the missing one gets "Unable to
    // find/open" with its path. The plain file opens without error, so its cause carries no system
    // reason.
    const std::vector<CauseCase> cases = {
        {"a directory", false,
         [](DoorProcess& door) {
             std::filesystem::create_directory(door.pathOf("ttyDIR"));
             // The path is made absolute by pathOf, and the cause must repeat it in full.
             door.setEnvironment("TARNWELL_COM1", door.pathOf("ttyDIR"));
         },
         {}, "", kOpeningLine,
         "the COM device %D/ttyDIR could not be opened: Is a directory"},
        {"not a terminal", false,
         [](DoorProcess& door) {
             door.writeFile("ttyFILE", "");
             door.setEnvironment("TARNWELL_COM1", door.pathOf("ttyFILE"));
         },
         {}, "", kOpeningLine, "the COM device %D/ttyFILE is not a terminal (no serial device)"},
        {"missing", false,
         [](DoorProcess& door) { door.setEnvironment("TARNWELL_COM1", door.pathOf("ttyUSB9")); },
         {}, "", "Unable to find/open %D/ttyUSB9",
         "the COM device %D/ttyUSB9 could not be opened: No such file or directory"},
    };
    // Every case gets a new DoorProcess, so no damage carries over to the next. A failed ASSERT
    // leaves only runCauseCase, and the remaining cases still run.
    for (const CauseCase& c : cases) runCauseCase(c);
}

TEST(CauseVisit, AComDeviceOfTheDialoutGroupNamesTheGroup) {
    // A terminal that only root and the dialout group may use, as serial
    // ports are on Debian; the door runs as nobody, who is in no group.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the device to dialout";
    const struct group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) GTEST_SKIP() << "no dialout group";
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test, and O_CLOEXEC
    // keeps the door from inheriting the master. The master stays open until the case is over,
    // because the device goes away with it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    // grantpt may set the owner and mode of the device itself, so it must come before the chown
    // and chmod below.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a buffer that a later call may overwrite, hence the copy.
    const std::string device = ::ptsname(master);
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
    // Read and write for root and dialout, nothing for others. The door as nobody falls under
    // others and is refused.
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    runCauseCase({"permission", true,
                  [&](DoorProcess& door) { door.setEnvironment("TARNWELL_COM1", device); },
                  {}, "", kOpeningLine,
                  "the COM device " + device +
                      " could not be opened: Permission denied; the door's user is not in the "
                      "group dialout, which may use it"});
    ::close(master);
}

TEST(CauseVisit, TarnwellDefThatEndsEarlySaysHowManyItemsItHolds) {
    // Returns a breakIt that keeps only the first lines of a good configuration, one item to a
    // line.
    const auto config = [](int items) {
        return [items](DoorProcess& door) {
            std::string text = catalogConfig(door.pathOf("DORINFO1.DEF"));
            size_t end = 0;
            // Moves end just past the next newline on each round. For 5 items it stops after the
            // fifth line, so item 6 is the first one missing. The text must have at least that
            // many newlines: a failed find gives npos, and adding 1 brings end back to 0.
            for (int i = 0; i < items; ++i) end = text.find('\n', end) + 1;
            door.writeFile("TARNWELL.DEF", text.substr(0, end));
        };
    };
    // 12 is the nearest miss to the full 13, and 1 checks the singular "1 item". The message shown
    // is the same throughout; only the cause tells the counts apart.
    const std::vector<CauseCase> cases = {
        {"one item missing", false, config(12), {}, "",
         "There's an extra line in TARNWELL.DEF Line >  1001",
         "TARNWELL.DEF holds 12 items of the 13; the first missing is item 13, the lowest "
         "security level"},
        {"eight missing", false, config(5), {}, "",
         "There's an extra line in TARNWELL.DEF Line >  1001",
         "TARNWELL.DEF holds 5 items of the 13; the first missing is item 6, the definition file"},
        {"one item only", false, config(1), {}, "",
         "There's an extra line in TARNWELL.DEF Line >  1001",
         "TARNWELL.DEF holds 1 item of the 13; the first missing is item 2, the sysop's last "
         "name"},
    };
    for (const CauseCase& c : cases) runCauseCase(c);
}

const char kTableMessage[] = "An error has occured in the opening of the database.";
const char kMemoMessage[] = "Error opening memo field.  Please inform the SysOp.";
const char kIndexMessage[] = "An error has occured in the opening of the first index.";
// Built by count, because a literal of zero bytes would be taken as an empty C string.
const std::string kDamagedHeader(512, '\0');

TEST(CauseVisit, ATableThatCannotBeOpenedIsNamedWithItsReason) {
    // The damaged table can be opened and read, so its cause describes the content instead of
    // giving a system reason.
    const std::vector<CauseCase> cases = {
        {"permission", true, [](DoorProcess& d) { makeUnreadable(d, "CATALOG.DBF"); }, {}, "",
         kTableMessage, "%D/CATALOG.DBF could not be opened: Permission denied"},
        {"a directory", false, [](DoorProcess& d) { replaceByDirectory(d, "CATALOG.DBF"); }, {},
         "", kTableMessage, "%D/CATALOG.DBF is a directory"},
        {"damaged header", false,
         [](DoorProcess& d) { overwriteStart(d, "CATALOG.DBF", kDamagedHeader); }, {}, "",
         kTableMessage,
         "%D/CATALOG.DBF is not a dBASE III table (its header is damaged, or another program's)"},
    };
    for (const CauseCase& c : cases) runCauseCase(c);
}

TEST(CauseVisit, AMemoFileThatCannotBeOpenedIsNamedWithItsReason) {
    const std::vector<CauseCase> cases = {
        {"permission", true, [](DoorProcess& d) { makeUnreadable(d, "CATALOG.DBT"); }, {}, "",
         kMemoMessage, "%D/CATALOG.DBT could not be opened: Permission denied"},
        {"a directory", false, [](DoorProcess& d) { replaceByDirectory(d, "CATALOG.DBT"); }, {},
         "", kMemoMessage, "%D/CATALOG.DBT is a directory"},
    };
    for (const CauseCase& c : cases) runCauseCase(c);
}

TEST(CauseVisit, AnIndexThatCannotBeOpenedIsNamedWithItsReason) {
    // The message speaks of the first index even when YEAR.NDX, the second, is at fault. Only the
    // cause says which file it was.
    const std::vector<CauseCase> cases = {
        {"permission", true, [](DoorProcess& d) { makeUnreadable(d, "TITLE.NDX"); }, {}, "",
         kIndexMessage, "%D/TITLE.NDX could not be opened: Permission denied"},
        {"a directory, the second index", false,
         [](DoorProcess& d) { replaceByDirectory(d, "YEAR.NDX"); }, {}, "", kIndexMessage,
         "%D/YEAR.NDX is a directory"},
        {"damaged header", false,
         [](DoorProcess& d) { overwriteStart(d, "TITLE.NDX", kDamagedHeader); }, {}, "",
         kIndexMessage,
         "%D/TITLE.NDX is not a dBASE III index (its header is damaged, or another program's)"},
    };
    for (const CauseCase& c : cases) runCauseCase(c);
}

TEST(CauseVisit, TheDefinitionAndTitleFilesAreNamedWithTheirReason) {
    // A missing file is reported as "Unable to find/open", while one that exists but cannot be
    // opened gives a logged entry. The causes have no "%D" because the door names these files
    // without a directory.
    const std::vector<CauseCase> cases = {
        {"definition file, permission", true,
         [](DoorProcess& d) { makeUnreadable(d, "CATALOG.DEF"); }, {}, "", kLogged,
         "CATALOG.DEF could not be opened: Permission denied"},
        {"definition file, missing", false,
         [](DoorProcess& d) { std::filesystem::remove(d.pathOf("CATALOG.DEF")); }, {}, "",
         "Unable to find/open CATALOG.DEF",
         "CATALOG.DEF could not be opened: No such file or directory"},
        {"title file, a directory", false,
         [](DoorProcess& d) { replaceByDirectory(d, "TITLE.TXT"); }, {}, "", kLogged,
         "TITLE.TXT is a directory"},
    };
    for (const CauseCase& c : cases) runCauseCase(c);
}

TEST(CauseVisit, TheScreenAndLayoutFilesAreNamedWithTheirReason) {
    // The files are broken before the door starts, yet the walk up to the fault must succeed, so
    // each is needed only after the answer sent: Enter at the title for MENU.SCR, "1" at the menu
    // for MENU1.SCR, a book title at the key prompt for LAYOUT1.LAY.
    const std::vector<CauseCase> cases = {
        {"menu screen, permission", true, [](DoorProcess& d) { makeUnreadable(d, "MENU.SCR"); },
         stepsToTitle(), "\r", kLogged, "MENU.SCR could not be opened: Permission denied"},
        {"search screen, missing", false,
         [](DoorProcess& d) { std::filesystem::remove(d.pathOf("MENU1.SCR")); }, stepsToMenu(),
         "1\r", "Unable to find/open MENU1.SCR",
         "MENU1.SCR could not be opened: No such file or directory"},
        {"layout file, a directory", false,
         [](DoorProcess& d) { replaceByDirectory(d, "LAYOUT1.LAY"); }, stepsToKeyPrompt(),
         bookTitle(3) + "\r", kLogged, "LAYOUT1.LAY is a directory"},
    };
    for (const CauseCase& c : cases) runCauseCase(c);
}

// TARNWELL.DEF and the drop file that are there but cannot be opened are
// "Unable to find/open", as missing ones are, and nothing is logged.
TEST(CauseVisit, StartUpFilesThatCannotBeOpenedAreUnableToFindOpen) {
    const char config[] = "Unable to find/open TARNWELL.DEF";
    const char drop[] = "Unable to find/open %D/DORINFO1.DEF";
    // TARNWELL.DEF is named bare, but the drop file with the full path that the configuration
    // gives for it.
    const std::vector<CauseCase> cases = {
        {"TARNWELL.DEF, a directory", false,
         [](DoorProcess& d) { replaceByDirectory(d, "TARNWELL.DEF"); }, {}, "", config,
         "TARNWELL.DEF is a directory"},
        {"TARNWELL.DEF, permission", true,
         [](DoorProcess& d) { makeUnreadable(d, "TARNWELL.DEF"); }, {}, "", config,
         "TARNWELL.DEF could not be opened: Permission denied"},
        {"TARNWELL.DEF, a link to itself", false,
         [](DoorProcess& d) {
             std::filesystem::remove(d.pathOf("TARNWELL.DEF"));
             // A relative target is looked up in the link's own directory, so the link leads back
             // to itself and opening it fails with ELOOP.
             std::filesystem::create_symlink("TARNWELL.DEF", d.pathOf("TARNWELL.DEF"));
         },
         {}, "", config, "TARNWELL.DEF could not be opened: Too many levels of symbolic links"},
        {"drop file, a directory", false,
         [](DoorProcess& d) { replaceByDirectory(d, "DORINFO1.DEF"); }, {}, "", drop,
         "%D/DORINFO1.DEF is a directory"},
        {"drop file, permission", true,
         [](DoorProcess& d) { makeUnreadable(d, "DORINFO1.DEF"); }, {}, "", drop,
         "%D/DORINFO1.DEF could not be opened: Permission denied"},
        {"drop file, a FIFO", false,
         [](DoorProcess& d) {
             std::filesystem::remove(d.pathOf("DORINFO1.DEF"));
             // Nothing ever opens this FIFO for writing, so an ordinary blocking open for reading
             // would wait forever. The door must still exit and name the kind of file.
             ASSERT_EQ(::mkfifo(d.pathOf("DORINFO1.DEF").c_str(), 0644), 0);
         },
         {}, "", drop, "%D/DORINFO1.DEF is not a regular file (a FIFO, a device or a socket)"},
        {"drop file, through a file", false,
         [](DoorProcess& d) {
             // The path uses TITLE.TXT, a regular file, as if it were a directory, which the
             // system refuses with ENOTDIR and not with "No such file".
             d.writeFile("TARNWELL.DEF", catalogConfig(d.pathOf("TITLE.TXT") + "/DORINFO1.DEF"));
         },
         {}, "", "Unable to find/open %D/TITLE.TXT/DORINFO1.DEF",
         "%D/TITLE.TXT/DORINFO1.DEF could not be opened: Not a directory"},
    };
    for (const CauseCase& c : cases) runCauseCase(c);
}

TEST(CauseVisit, NothingOfAStartUpFileThatCannotBeOpenedIsLogged) {
    for (const char* name : {"TARNWELL.DEF", "DORINFO1.DEF"}) {
        SCOPED_TRACE(name);
        // A terminal console, unlike the headless one of the cause cases, because the message is
        // read from the sysop's screen.
        DoorProcess door(SysopConsole::Terminal);
        prepareCatalogVisit(door);
        replaceByDirectory(door, name);
        door.start();
        ASSERT_EQ(door.waitForExit(), 0);
        EXPECT_EQ(trapMessageShown(door), "Unable to find/open ") << door.sysopScreen().dump();
        EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
    }
}

TEST(CauseVisit, UnknownSwitchesAreNamedAndTheVisitGoesOn) {
    DoorProcess door(SysopConsole::Headless);
    prepareCatalogVisit(door);
    // "/X" is unknown, and "/Dx" is too, for want of the "=" in "/D=". "/p=14", "/Raw", "/c" and
    // "/u" show that case does not matter, and "1" and "plain" have no slash and go unreported.
    door.start({"1", "/X", "/p=14", "/Raw", "/Dx", "/c", "/u", "plain"});
    ASSERT_TRUE(door.waitForCallerText(kTitlePrompt)) << door.callerScreen().dump();
    door.sendToCaller("\r");
    ASSERT_TRUE(door.waitForCallerText(kMenuPrompt)) << door.callerScreen().dump();
    door.sendToCaller("Q\r");
    ASSERT_EQ(door.waitForExit(), 0);
    // The whole of standard error is compared, so a warning about any other argument, or any later
    // message of the visit, fails the test.
    EXPECT_EQ(door.standardError(),
              "tarnwell: unknown switches /X /Dx ignored (the door's own are /P=, /C=, /C, /H=, "
              "/RAW, /U and /D=)\n");
}

}  // namespace
}  // namespace tarnwell::testing
