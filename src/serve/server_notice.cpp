/*
 * Writes notes to standard error, or with --stdio to calls.log after the date and time. The
 * program's name is put only before the standard error line; calls.log gets the stamp and the bare
 * text.
 */
#include "serve/server_notice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace tarnwell {

namespace {

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (::localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%F %T", &local);
    return stamp;
}

void appendCallsLog(const std::string& stateDirectory, const std::string& text) {
    const std::string path = stateDirectory + "/calls.log";
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat status {};
    const std::string line = timeStamp() + " " + text + "\n";
    // A FIFO with a reader gets this far and is turned down here; without one, O_NONBLOCK has
    // already made the open fail at once.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    }
    ::close(fd);
}

}  // namespace

void serverNotice(const ServeOptions& options, const std::string& text) {
    if (options.transport == Transport::Stdio) {
        appendCallsLog(options.stateDirectory, text);
        return;
    }
    std::fprintf(stderr, "tarnwell-serve: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace tarnwell
