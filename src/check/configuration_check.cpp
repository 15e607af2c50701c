// The checker's run in the order a caller meets the files, and what it says
// about a file that cannot be read.
#include "check/configuration_check.h"

#include "check/checker.h"

namespace tarnwell {

std::string errorSentence(const RunTimeError& error) {
    switch (error.code()) {
        case ErrorCode::FileNotFound:
            return "cannot be found";
        case ErrorCode::PathNotFound:
            return "cannot be found: a directory on its path is missing";
        case ErrorCode::PermissionDenied:
            return "cannot be read: permission denied";
        case ErrorCode::PathFileAccessError:
            return "cannot be read: it is a directory";
        case ErrorCode::InputPastEndOfFile:
            return "ends too early";
        default:
            return "cannot be read (error " + std::to_string(static_cast<int>(error.code())) + ")";
    }
}

std::optional<std::string> Checker::readText(const std::string& name, const std::string& nameFrom,
                                             size_t lineFrom, const std::string& role) {
    try {
        return files_.readFile(name);
    } catch (const RunTimeError& error) {
        problem(nameFrom, lineFrom,
                "the " + role + " " + name + " " + errorSentence(error) +
                    "; a caller meets \"Unable to find/open\" and goes back to the board.");
        return std::nullopt;
    }
}

CheckReport Checker::run(std::string_view commandTail) {
    commandLine_ = parseCommandLine(commandTail);
    if (!checkConfig()) return report_;
    checkDropFile();
    checkDatabase();
    checkTitle();
    checkSearches();
    return report_;
}

CheckReport checkConfiguration(FileSystem& files, std::string_view commandTail) {
    Checker checker(files);
    return checker.run(commandTail);
}

}  // namespace tarnwell
