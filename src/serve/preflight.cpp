#include "serve/preflight.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/dos_path.h"
#include "serve/door_start.h"
#include "serve/state_folders.h"

namespace tarnwell {

namespace {

// The door reads its configuration by this name, in any case of its letters.
constexpr const char* kDefinitionFile = "TARNWELL.DEF";

std::string because(int reason) {
    return std::string(": ") + std::strerror(reason);
}

// Whether `path` is there as a directory (or a regular file) and may be
// entered (or run): the cause when not, naming it as `what` and the path.
std::optional<std::string> usable(const std::string& what, const std::string& path, bool directory,
                                  const char* cannot) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return what + path + cannot + because(errno);
    if (directory && !S_ISDIR(status.st_mode)) return what + path + " is not a directory";
    if (!directory && !S_ISREG(status.st_mode)) return what + path + " is not a regular file";
    if (::access(path.c_str(), X_OK) != 0) return what + path + cannot + because(errno);
    return std::nullopt;
}

// Makes the state folder and its node folder when they are missing, then
// judges them (see state_folders.h).
std::optional<std::string> stateFoldersUsable(const ServeOptions& options) {
    std::string unfit = prepareStateFolders(options.stateDirectory);
    if (unfit.empty()) return std::nullopt;
    return unfit;
}

std::optional<std::string> doorDirectoryEnterable(const ServeOptions& options) {
    return usable("the door directory ", options.doorDirectory, true, " cannot be entered");
}

// Opened as the door opens it (without waiting on a FIFO), then let go.
std::optional<std::string> definitionFileReadable(const ServeOptions& options) {
    const std::string path = resolveDosName(kDefinitionFile, options.doorDirectory);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return "the door directory " + options.doorDirectory + " holds no " + kDefinitionFile;
        }
        return path + " cannot be read" + because(errno);
    }
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (!regular) return path + " is not a regular file";
    return std::nullopt;
}

std::optional<std::string> doorProgramRunnable(const ServeOptions& options) {
    return usable("the door ", doorProgram(options), false, " cannot be run");
}

constexpr PreflightCheck kChecks[] = {
    stateFoldersUsable,
    doorDirectoryEnterable,
    definitionFileReadable,
    doorProgramRunnable,
};

}  // namespace

std::optional<std::string> preflightFault(const ServeOptions& options) {
    for (PreflightCheck check : kChecks) {
        if (std::optional<std::string> fault = check(options)) return fault;
    }
    return std::nullopt;
}

std::string doorProgram(const ServeOptions& options) {
    return options.doorProgram.empty() ? doorBesideThisProgram() : options.doorProgram;
}

}  // namespace tarnwell
