// tarnwell-check: the sysop's pre-flight. Run in the door's directory, it
// reads TARNWELL.DEF and every file it names with the door's own readers and
// reports what would fail a caller. Exit code 0 when nothing would, 1 when
// something would, 2 for a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include "check/check_arguments.h"
#include "check/configuration_check.h"
#include "common/version.h"
#include "files/dos_path.h"
#include "files/posix_file_system.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const tarnwell::CheckArguments parsed = tarnwell::parseCheckArguments(arguments);
    switch (parsed.command) {
        case tarnwell::CheckCommand::Help:
            std::fputs(tarnwell::checkUsageText().c_str(), stdout);
            return tarnwell::kCheckReady;
        case tarnwell::CheckCommand::Version:
            std::printf("tarnwell-check %s\n", tarnwell::kVersion);
            return tarnwell::kCheckReady;
        case tarnwell::CheckCommand::UsageError:
            std::fprintf(stderr, "tarnwell-check: %s\nTry 'tarnwell-check --help'.\n",
                         parsed.error.c_str());
            return tarnwell::kCheckUsage;
        case tarnwell::CheckCommand::Run:
            break;
    }
    tarnwell::PosixFileSystem files;
    tarnwell::CheckOptions options = parsed.options;
    options.unlistableFolder = [](const std::string& name) {
        return tarnwell::unlistableFolderOnPath(name);
    };
    const tarnwell::CheckReport report = tarnwell::checkConfiguration(files, options);
    std::fputs(tarnwell::formatReport(report).c_str(), stdout);
    return report.passed() ? tarnwell::kCheckReady : tarnwell::kCheckNotReady;
}
