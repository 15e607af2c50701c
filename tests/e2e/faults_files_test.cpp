// Files that fail the door: an error log it cannot write, drop files that
// are no drop files, screen and layout files removed during a visit, and a
// table, memo file or index cut short while the door has it open. Whatever
// the door shows, the visit must end normally: exit code 0, no crash, no
// hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

const std::string kFarewell = std::string("Returning to ") + kFaultBbsName;

// Bytes of a file, patched in place.
void patchFile(const std::string& path, uint64_t offset, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The table's second field (YEAR) gets the type letter X, which the door
// meets while it opens the database: a run-time error it must log.
void giveTheTableAnUnknownFieldType(DoorProcess& door) {
    // Field descriptors start at byte 32, 32 bytes each; the type letter is
    // byte 11 of a descriptor.
    patchFile(door.pathOf("CATALOG.DBF"), 32 + 32 + 11, "X");
}

// After a logged error the caller's line is closed before the return to the
// board, so the farewell shows on the sysop's screen only.
void expectHandedBack(const DoorProcess& door) {
    EXPECT_NE(door.sysopScreen().dump().find(kFarewell), std::string::npos)
        << door.sysopScreen().dump();
}

TEST(FaultErrorLog, LoggedErrorAndTheLogItselfWorkAsReference) {
    // Without the fault: the entry is shown and logged, and the visit ends.
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    giveTheTableAnUnknownFieldType(door);
    door.start();
    EXPECT_EQ(door.waitForExit(), 0);
    expectHandedBack(door);
    EXPECT_NE(door.callerBytes().find("Error > 39 File >Tarnwell 1.92 Date >"), std::string::npos)
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_NE(door.readFile("ERRORS.DOR").find("Error > 39 File >Tarnwell 1.92"), std::string::npos)
        << door.readFile("ERRORS.DOR");
}

// The entry cannot be written, so it is lost; the visit still ends as
// usual and the caller is handed back to the board.
void expectTheVisitEndsNormally(DoorProcess& door) {
    const auto startedAt = steady_clock::now();
    door.start();
    EXPECT_EQ(door.waitForExit(), 0);
    expectHandedBack(door);
    std::cout << "[ measured ] unwritable error log: visit ended after "
              << std::chrono::duration_cast<milliseconds>(steady_clock::now() - startedAt).count()
              << " ms\n";
    EXPECT_NE(door.callerBytes().find("Error > 39 File >"), std::string::npos)
        << ::testing::PrintToString(door.callerBytes());
}

TEST(FaultErrorLog, ReadOnlyDirectoryStillEndsTheVisit) {
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    giveTheTableAnUnknownFieldType(door);
    // Root writes into a read-only directory all the same, so there the
    // door runs as nobody.
    if (::geteuid() == 0) door.runAsUser(65534, 65534);
    ASSERT_EQ(::chmod(door.directory().c_str(), 0555), 0);
    expectTheVisitEndsNormally(door);
    ::chmod(door.directory().c_str(), 0755);  // so that the directory can be removed
    EXPECT_FALSE(door.fileExists("ERRORS.DOR"));
}

TEST(FaultErrorLog, ErrorLogThatIsADirectoryStillEndsTheVisit) {
    // Opening a directory for appending fails for every user, root included.
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    giveTheTableAnUnknownFieldType(door);
    std::filesystem::create_directory(door.pathOf("ERRORS.DOR"));
    expectTheVisitEndsNormally(door);
    EXPECT_TRUE(std::filesystem::is_directory(door.pathOf("ERRORS.DOR")));
}

TEST(FaultErrorLog, ErrorLogThatIsAFifoStillEndsTheVisit) {
    // Opened for appending, a FIFO with no reader would block the door; it is
    // never opened, and the entry is lost.
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    giveTheTableAnUnknownFieldType(door);
    ASSERT_EQ(::mkfifo(door.pathOf("ERRORS.DOR").c_str(), 0644), 0);
    expectTheVisitEndsNormally(door);
    struct stat info;
    ASSERT_EQ(::lstat(door.pathOf("ERRORS.DOR").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// --- Drop files that are no drop files -----------------------------------

// A FIFO would block the door's open, /dev/zero (a link to it named as the
// drop file) and a sparse file of 2 GB would fill its memory if read whole.
enum class DropFileForm { Directory, Empty, Garbage, Fifo, DevZero, Sparse };

// The resident size of a process in kB, from /proc; 0 when unknown.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Far above what a door needs, far below a file read whole.
constexpr long kDoorMemoryBoundKb = 128 * 1024;

struct DropFileCase {
    const char* name;
    const char* fileName;  // its name decides which reader the door takes
    DropFileForm form;
};

void PrintTo(const DropFileCase& which, std::ostream* out) {
    *out << which.name;
}

class BadDropFile : public ::testing::TestWithParam<DropFileCase> {};

TEST_P(BadDropFile, IsReportedAndTheDoorEnds) {
    const DropFileCase& which = GetParam();
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    const std::string path = door.pathOf(which.fileName);
    door.writeFile("TARNWELL.DEF", catalogConfig(path));
    switch (which.form) {
        case DropFileForm::Directory:
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
            break;
        case DropFileForm::Empty:
            door.writeFile(which.fileName, "");
            break;
        case DropFileForm::Garbage: {
            std::mt19937 random(20261222);  // the same bytes on every run
            std::string bytes(4096, '\0');
            for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
            door.writeFile(which.fileName, bytes);
            break;
        }
        case DropFileForm::Fifo:
            std::filesystem::remove(path);
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case DropFileForm::DevZero:
            std::filesystem::remove(path);
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        case DropFileForm::Sparse:
            door.writeFile(which.fileName, "");
            ASSERT_EQ(::truncate(path.c_str(), off_t{2} << 30), 0);
            break;
    }
    const auto startedAt = steady_clock::now();
    door.start();
    long peakKb = 0;
    // A reader that takes the bytes for a caller goes on to the title
    // screen. A remote caller then hangs up; in a session the bytes made
    // local, the sysop quits at the console.
    door.waitUntil([&] {
        if (!door.exited()) peakKb = std::max(peakKb, residentKb(door.pid()));
        return door.callerScreen().dump().find(kTitlePrompt) != std::string::npos ||
               door.sysopScreen().dump().find(kTitlePrompt) != std::string::npos;
    });
    const bool tookItForACaller = !door.exited();
    const bool remote = door.callerScreen().dump().find(kTitlePrompt) != std::string::npos;
    if (tookItForACaller && remote) door.hangUp();
    if (tookItForACaller && !remote) {
        door.typeOnConsole("\r");
        EXPECT_TRUE(door.waitForSysopText(kMenuPrompt)) << door.sysopScreen().dump();
        door.typeOnConsole("Q\r");
    }
    const auto code = door.waitForExit();
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - startedAt);
    ASSERT_TRUE(code.has_value()) << "still running; sysop screen:\n" << door.sysopScreen().dump();
    EXPECT_EQ(*code, 0);
    EXPECT_LT(peakKb, kDoorMemoryBoundKb);

    const std::string shown = trapMessageShown(door);
    const std::string log = door.fileExists("ERRORS.DOR") ? door.readFile("ERRORS.DOR") : "";
    std::cout << "[ measured ] drop file " << which.name << ": "
              << (!tookItForACaller ? ""
                  : remote          ? "read as a remote caller, visit went on to the title; "
                                    : "read as a local session, visit went on to the title; ")
              << (shown.empty() ? "no trap message" : "sysop's screen: \"" + shown + "...\"")
              << (log.empty() ? "" : ", ERRORS.DOR: " + log.substr(0, log.find('\r')))
              << "; ended after " << took.count() << " ms, resident size at most " << peakKb
              << " kB\n";
    if (!tookItForACaller) {
        EXPECT_TRUE(!shown.empty() || !log.empty()) << door.sysopScreen().dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    FaultDropFile, BadDropFile,
    ::testing::Values(DropFileCase{"DorInfoDirectory", "DORINFO1.DEF", DropFileForm::Directory},
                      DropFileCase{"DorInfoEmpty", "DORINFO1.DEF", DropFileForm::Empty},
                      DropFileCase{"DorInfoGarbage", "DORINFO1.DEF", DropFileForm::Garbage},
                      DropFileCase{"PcBoardDirectory", "PCBOARD.SYS", DropFileForm::Directory},
                      DropFileCase{"PcBoardEmpty", "PCBOARD.SYS", DropFileForm::Empty},
                      DropFileCase{"PcBoardGarbage", "PCBOARD.SYS", DropFileForm::Garbage},
                      DropFileCase{"WildCatDirectory", "CALLINFO.BBS", DropFileForm::Directory},
                      DropFileCase{"WildCatEmpty", "CALLINFO.BBS", DropFileForm::Empty},
                      DropFileCase{"WildCatGarbage", "CALLINFO.BBS", DropFileForm::Garbage},
                      DropFileCase{"OpusDirectory", "LASTUSER.BBS", DropFileForm::Directory},
                      DropFileCase{"OpusEmpty", "LASTUSER.BBS", DropFileForm::Empty},
                      DropFileCase{"OpusGarbage", "LASTUSER.BBS", DropFileForm::Garbage},
                      DropFileCase{"RbbsDirectory", "MESSAGES", DropFileForm::Directory},
                      DropFileCase{"RbbsEmpty", "MESSAGES", DropFileForm::Empty},
                      DropFileCase{"RbbsGarbage", "MESSAGES", DropFileForm::Garbage},
                      DropFileCase{"DorInfoFifo", "DORINFO1.DEF", DropFileForm::Fifo},
                      DropFileCase{"DorInfoDevZero", "DORINFO1.DEF", DropFileForm::DevZero},
                      DropFileCase{"DorInfoSparse", "DORINFO1.DEF", DropFileForm::Sparse},
                      DropFileCase{"PcBoardFifo", "PCBOARD.SYS", DropFileForm::Fifo},
                      DropFileCase{"PcBoardDevZero", "PCBOARD.SYS", DropFileForm::DevZero},
                      DropFileCase{"PcBoardSparse", "PCBOARD.SYS", DropFileForm::Sparse}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Screen and layout files removed during a visit ------------------------

struct MissingFileCase {
    const char* name;
    std::vector<VisitStep> steps;  // to the prompt where the file goes
    const char* removed;
    const char* answer;  // the answer that makes the door read it
};

void PrintTo(const MissingFileCase& which, std::ostream* out) {
    *out << which.name;
}

class MissingMidVisit : public ::testing::TestWithParam<MissingFileCase> {};

TEST_P(MissingMidVisit, IsNamedOnTheSysopScreenAndTheVisitEnds) {
    const MissingFileCase& which = GetParam();
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    ASSERT_TRUE(walkTo(door, which.steps));
    ASSERT_TRUE(std::filesystem::remove(door.pathOf(which.removed)));
    door.sendToCaller(which.answer);
    const auto answeredAt = steady_clock::now();
    const auto code = door.waitForExit();
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - answeredAt);
    std::cout << "[ measured ] " << which.removed << " removed: ended after " << took.count()
              << " ms\n";
    ASSERT_TRUE(code.has_value()) << door.sysopScreen().dump();
    EXPECT_EQ(*code, 0);
    const std::string message = std::string("Unable to find/open ") + which.removed;
    EXPECT_TRUE(sysopScreenEverShowed(door.sysopBytes(), message))
        << ::testing::PrintToString(door.sysopBytes());
    // A missing file is reported, not logged.
    EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
}

INSTANTIATE_TEST_SUITE_P(
    FaultFileGone, MissingMidVisit,
    ::testing::Values(MissingFileCase{"SearchScreen", stepsToMenu(), "MENU1.SCR", "1\r"},
                      MissingFileCase{"MenuScreen", stepsToBrowseMenu(), "MENU.SCR", "S\r"},
                      MissingFileCase{"Layout", stepsToBrowseMenu(), "LAYOUT1.LAY", "\r"},
                      MissingFileCase{"LayoutBeforeTheSeek", stepsToKeyPrompt(), "LAYOUT1.LAY",
                                      "Book 003\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Database files cut short while open -----------------------------------

struct TruncatedCase {
    const char* name;
    const char* file;
    // New size: a fixed count of bytes, or (when negative) that many bytes
    // less than half the file's size.
    long size;
};

void PrintTo(const TruncatedCase& which, std::ostream* out) {
    *out << which.name;
}

class TruncatedWhileOpen : public ::testing::TestWithParam<TruncatedCase> {};

// The known screens that `bytes` reached, for the report.
std::string screensReached(std::string_view bytes) {
    std::string out;
    for (const char* text : {kBrowseMenu, kNotFound, kResultListPrompt, "End of File encountered",
                             kMenuPrompt, "Error >", "Returning to"}) {
        if (bytes.find(text) == std::string::npos) continue;
        if (!out.empty()) out += "; ";
        out += std::string("\"") + text + "\"";
    }
    return out;
}

TEST_P(TruncatedWhileOpen, BrowsingOnEndsTheVisitWithExitCodeZero) {
    const TruncatedCase& which = GetParam();
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    ASSERT_TRUE(walkTo(door, stepsToBrowseMenu(10)));

    const std::string path = door.pathOf(which.file);
    const auto fullSize = static_cast<long>(std::filesystem::file_size(path));
    const long size = which.size >= 0 ? which.size : fullSize / 2 + which.size;
    std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
    const size_t from = door.callerBytes().size();

    // Steps forwards and back, a result list, then quit wherever it stands.
    for (const char* text : {"\r", "\r", "P\r", "P\r", "P\r", "\r", "B\r"}) {
        if (door.exited()) break;
        answerAndSettle(door, text);
    }
    const std::string afterSteps = screenSummary(door.callerScreen()).substr(0, 400);
    for (int tries = 0; tries < 5 && !door.exited(); ++tries) {
        door.sendToCaller("Q\r");
        door.waitForExit(milliseconds(3000));
    }
    const auto code = door.waitForExit();
    std::cout << "[ measured ] " << which.file << " cut from " << fullSize << " to " << size
              << " bytes: the caller saw "
              << screensReached(std::string_view(door.callerBytes()).substr(from))
              << "; screen after the steps: " << afterSteps << "\n";
    ASSERT_TRUE(code.has_value()) << "hangs; caller screen:\n" << door.callerScreen().dump();
    EXPECT_EQ(*code, 0);
    // What the cut took and the steps reached ends the visit as a damaged
    // database (error 101, logged; the farewell then shows on the sysop's
    // screen alone); what they did not reach leaves the visit as it was.
    if (door.fileExists("ERRORS.DOR")) {
        EXPECT_NE(door.readFile("ERRORS.DOR").find("Error > 101 File >"), std::string::npos)
            << door.readFile("ERRORS.DOR");
        EXPECT_NE(door.sysopScreen().dump().find("Returning to"), std::string::npos);
    } else {
        EXPECT_NE(door.callerBytes().find("Returning to", from), std::string::npos)
            << door.callerScreen().dump();
        expectNoErrorShownOrLogged(door);
    }
}

INSTANTIATE_TEST_SUITE_P(FaultTruncated, TruncatedWhileOpen,
                         ::testing::Values(TruncatedCase{"TableToNothing", "CATALOG.DBF", 0},
                                           TruncatedCase{"TableToItsHeader", "CATALOG.DBF",
                                                         32 + 4 * 32 + 1},
                                           TruncatedCase{"TableToHalf", "CATALOG.DBF", -7},
                                           TruncatedCase{"MemoToNothing", "CATALOG.DBT", 0},
                                           TruncatedCase{"MemoToItsHeader", "CATALOG.DBT", 512},
                                           TruncatedCase{"MemoToHalf", "CATALOG.DBT", -100},
                                           TruncatedCase{"IndexToNothing", "TITLE.NDX", 0},
                                           TruncatedCase{"IndexToItsHeader", "TITLE.NDX", 512},
                                           TruncatedCase{"IndexToHalf", "TITLE.NDX", -3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwell::testing
