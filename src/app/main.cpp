// tarnwell: the BBS door. The board starts it in the directory that holds
// TARNWELL.DEF, with the node number and switches on the command line; it
// ends with exit code 0 in every case, leaving the caller's line up.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/run_door.h"
#include "common/cp437.h"
#include "common/text_reader.h"
#include "common/version.h"
#include "door/door.h"
#include "platform/linux_platform.h"
#include "platform/posix_file_system.h"
#include "startup/config_file.h"

#ifndef TARNWELL_DOC_DIR
#define TARNWELL_DOC_DIR "/usr/local/share/doc/tarnwell"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: tarnwell [node] [/P=14] [/C | /C=speed] [/H=socket] [/RAW] [/U]\n"
    "\n"
    "The BBS door Tarnwell: lets one caller search a dBASE III database, then\n"
    "hands the line back to the board. The board starts it in the directory\n"
    "that holds TARNWELL.DEF; the drop file is the one TARNWELL.DEF names.\n"
    "\n"
    "  node       the node number, first on the line (chooses the RBBS node record)\n"
    "  /P=14      PCBOARD.SYS is in the newer (version 14) layout\n"
    "  /C         lock the line speed at 19200; /C=speed locks it at that speed\n"
    "  /H=socket  the caller is on the inherited socket with that descriptor (telnet)\n"
    "  /RAW       the socket carries plain bytes, no telnet\n"
    "  /U         the caller's terminal uses UTF-8 instead of code page 437\n"
    "  --help     show this text;  --version  show the version\n"
    "\n"
    "Environment:\n"
    "  TARNWELL_COMn  the device of port COMn (default /dev/ttyS(n-1)); FOSSIL\n"
    "                 port p uses the device of COM(p+1)\n"
    "\n"
    "The exit code is always 0. Why a visit ended on an error is written to\n"
    "standard error once the sysop's screen is given back.\n"
    "Set-up, files and tools: " TARNWELL_DOC_DIR "/README.md\n";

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

// Whether TARNWELL.DEF puts the caller on standard input and output (its
// 4th item, the port setting, is STDIO). The console is chosen before the
// door reads its configuration and must then keep off the caller's terminal
// from the first moment; a file that cannot be read says no, and the door
// reports it in its turn.
bool callerOnStandardIo(const std::optional<std::string>& configText) {
    if (!configText) return false;
    try {
        tarnwell::TextReader config(*configText);
        for (int item = 1; item < 4; ++item) config.readItem();
        return tarnwell::namesStandardIo(config.readItem());
    } catch (...) {
        return false;
    }
}

// --help and --version, alone on the command line; no board passes these.
bool answersQuestion(int argc, char** argv) {
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarnwell %s\n", tarnwell::kVersion);
        return true;
    }
    return false;
}

// Runs the visit; gives why it ended on an error, or the empty text.
std::string runVisit(int argc, char** argv) {
    std::optional<std::string> configText = readConfigFile();
    tarnwell::LinuxPlatform linux(callerOnStandardIo(configText));
    tarnwell::Door door(linux.platform());
    door.session.configText = std::move(configText);
    tarnwell::runDoor(door, commandTail(argc, argv));
    return door.trap.report;
}

}  // namespace

int main(int argc, char** argv) {
    if (answersQuestion(argc, argv)) return 0;
    std::string report;
    try {
        report = runVisit(argc, argv);
    } catch (...) {
        // Whatever happened, the board gets its line back with exit code 0.
    }
    // The console is given back by now: the message stays readable.
    if (!report.empty()) {
        std::fprintf(stderr, "tarnwell: %s\n", tarnwell::cp437ToUtf8(report).c_str());
    }
    return 0;
}
