// tarnwell: the BBS door. The board starts it in the directory that holds
// TARNWELL.DEF, with the node number and switches on the command line; it
// ends with exit code 0 in every case, leaving the caller's line up.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/first_look.h"
#include "app/run_door.h"
#include "common/cp437.h"
#include "common/version.h"
#include "door/door.h"
#include "doorfiles/config_file.h"
#include "doorfiles/door_switches.h"
#include "files/posix_file_system.h"
#include "platform/linux_platform.h"
#include "system/visit_end.h"

#ifndef TARNWELL_DOCS_FROM_BIN
#define TARNWELL_DOCS_FROM_BIN "../share/doc/tarnwell"
#endif
#ifndef TARNWELL_SOURCE_DOCS
#define TARNWELL_SOURCE_DOCS "docs"
#endif

namespace {

// What --help prints before the document's line: the door's arguments from
// the table of its switches, around what the program says of itself.
std::string usageText() {
    return tarnwell::doorUsageLines("Usage: tarnwell ") +
           "\n"
           "The BBS door Tarnwell: lets one caller search a dBASE III database, then\n"
           "hands the line back to the board. The board starts it in the directory\n"
           "that holds TARNWELL.DEF; the drop file is the one /D= or TARNWELL.DEF names.\n"
           "\n" +
           tarnwell::doorArgumentHelp() +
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
}

// The document `name` of docs/ that goes with this program: the installed
// copy beside it (bin/../share/doc/tarnwell/docs), found from where the
// program itself is, so that an install under any prefix names a file that
// is there; else the source tree's, for a program run from its build folder.
std::string documentPath(const std::string& name) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed =
            (program.parent_path() / TARNWELL_DOCS_FROM_BIN / "docs" / name).lexically_normal();
        if (std::filesystem::is_regular_file(installed, error)) return installed.string();
    }
    const std::string sourceDocs = TARNWELL_SOURCE_DOCS;
    if (sourceDocs.empty()) return {};
    const std::filesystem::path source = std::filesystem::path(sourceDocs) / name;
    if (std::filesystem::is_regular_file(source, error)) return source.string();
    return {};
}

// The command tail as DOS gave it to a program: the arguments joined by
// blanks.
std::string commandTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}

// TARNWELL.DEF, read once for both the console's choice and start-up;
// nothing when it cannot be read (start-up then reads it again and reports
// why).
std::optional<std::string> readConfigFile() {
    try {
        tarnwell::PosixFileSystem files;
        return files.readFile(tarnwell::kConfigFileName);
    } catch (...) {
        return std::nullopt;
    }
}

// Where the caller will be, from TARNWELL.DEF's text and the command tail
// (see lookAtTheCallersLine). The console is chosen before the door reads
// its configuration and must then keep off the caller's terminal from the
// first moment; a file that cannot be read says nothing, and the door
// reports it in its turn.
tarnwell::FirstLook lookAtTheCaller(const std::optional<std::string>& configText,
                                    const std::string& tail) {
    tarnwell::PosixFileSystem files;
    return tarnwell::lookAtTheCallersLine(files, configText ? &*configText : nullptr, tail);
}

// --help and --version, alone on the command line; no board passes these.
bool answersQuestion(int argc, char** argv) {
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usageText().c_str(), stdout);
        const std::string document = documentPath("door-files.md");
        if (!document.empty()) {
            std::printf("The door's files, drop files and lines: %s\n", document.c_str());
        }
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarnwell %s\n", tarnwell::kVersion);
        return true;
    }
    return false;
}

// ERRORS.DOR in the folder TARNWELL_LOG_DIR names, for a door directory
// that is read-only (as tarnwell-serve runs it); in the door's own
// directory without it.
std::string errorLogPath() {
    const char* folder = std::getenv("TARNWELL_LOG_DIR");
    if (folder == nullptr || *folder == '\0') return "ERRORS.DOR";
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return path + "ERRORS.DOR";
}

#if TARNWELL_TEST_PAUSES
// The tests' door (tarnwell-test-door, built with the tests and never
// installed): TARNWELL_PAUSE_SCALE, a number above 0 and at most 1, shortens
// the door's pauses by that factor, so that an end-to-end test does not wait
// out their seconds; anything else leaves them whole. A door built without
// the tests knows no such variable.
double testPauseScale() {
    const char* text = std::getenv("TARNWELL_PAUSE_SCALE");
    if (text == nullptr) return 1;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(scale > 0 && scale <= 1)) return 1;
    return scale;
}
#endif

// Tells tarnwell-serve, when it started the door, how the visit ended (see
// system/visit_end.h); nothing under a board.
void leaveVisitEnd(const tarnwell::Door& door) {
    const char* path = std::getenv(tarnwell::kVisitEndVariable);
    if (path == nullptr) return;
    tarnwell::writeVisitEnd(path, door.session.visitEnd.value_or(tarnwell::VisitEnd::Returned));
}

// Runs the visit; gives what the sysop is to be told on standard error
// (sysopReport). When standard error is the caller's own line it gives
// nothing, and the lines go to ERRORS.DOR instead (logSysopReport).
std::vector<std::string> runVisit(int argc, char** argv) {
    tarnwell::StartupInputs inputs;
    inputs.commandTail = commandTail(argc, argv);
    inputs.configText = readConfigFile();
    tarnwell::FirstLook look = lookAtTheCaller(inputs.configText, inputs.commandTail);
    inputs.firstLookDropFile = std::move(look.dropFile);
    tarnwell::LinuxPlatform linux(look.callerOnStandardIo);
#if TARNWELL_TEST_PAUSES
    linux.scalePauses(testPauseScale());
#endif
    tarnwell::Door door(linux.platform());
    door.errorLogPath = errorLogPath();
    tarnwell::runDoor(door, std::move(inputs));
    leaveVisitEnd(door);
    if (tarnwell::standardErrorIsCallersLine(door, look)) {
        tarnwell::logSysopReport(door);
        return {};
    }
    return tarnwell::sysopReport(door);
}

}  // namespace

int main(int argc, char** argv) {
    if (answersQuestion(argc, argv)) return 0;
    std::vector<std::string> report;
    try {
        report = runVisit(argc, argv);
    } catch (...) {
        // Whatever happened, the board gets its line back with exit code 0.
    }
    // The console is given back by now: the message stays readable.
    for (const std::string& line : report) {
        std::fprintf(stderr, "tarnwell: %s\n", tarnwell::cp437ToUtf8(line).c_str());
    }
    return 0;
}
