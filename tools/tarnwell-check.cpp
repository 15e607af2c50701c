// tarnwell-check: the sysop's pre-flight. Run in the door's directory, it
// reads TARNWELL.DEF and every file it names with the door's own readers and
// reports what would fail a caller. Exit code 0 when nothing would, 1 when
// something would.
#include <cstdio>
#include <cstring>
#include <string>

#include "check/configuration_check.h"
#include "common/version.h"
#include "platform/posix_file_system.h"

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(
            "usage: tarnwell-check [node] [/P=14] [/C | /C=speed] [/H=socket] [/RAW] [/U]\n"
            "       tarnwell-check --help | --version\n\n"
            "Run in the door's directory: checks TARNWELL.DEF, the drop file, the\n"
            "definition file, the table, its memo file and indexes, the title file and\n"
            "the screen and layout files of every search. Each finding is printed as\n"
            "FILE:LINE: text; problems are what would fail a caller, warnings what\n"
            "works but looks wrong. Exit code 1 when there is a problem. The\n"
            "arguments are the door's own command line, which decides how the RBBS\n"
            "node file and PCBOARD.SYS are read.\n",
            stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarnwell-check %s\n", tarnwell::kVersion);
        return 0;
    }
    // The command tail as the door takes it: the arguments joined by blanks.
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    tarnwell::PosixFileSystem files;
    const tarnwell::CheckReport report = tarnwell::checkConfiguration(files, tail);
    std::fputs(tarnwell::formatReport(report).c_str(), stdout);
    return report.passed() ? 0 : 1;
}
