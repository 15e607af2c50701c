/*
 * Sends the sysop's lines to standard error, or with --stdio to calls.log, and words the line that
 * closes a call. callLine only builds text; serverLine adds the program's name and the line end,
 * and picks the place from the transport.
 */
#include "serve/server_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "serve/transports.h"

namespace tarnwell {

namespace {

constexpr const char* kCallsLog = "calls.log";

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    }
    return text;
}

// One write, so that the lines of calls ending at once do not mix.
void appendToCallsLog(const std::string& stateDirectory, const std::string& line) {
    const std::string path = stateDirectory + "/" + kCallsLog;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no reader, and O_NOFOLLOW makes it
    // fail on a link. The file's kind is then tested through fd, so the answer is about the very
    // file written to.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0640);
    if (fd < 0) return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        ssize_t put;
        // A signal before any byte went out gives EINTR, and the whole line is then tried again.
        do {
            put = ::write(fd, line.data(), line.size());
        } while (put < 0 && errno == EINTR);
    }
    ::close(fd);
}

}  // namespace

void serverLine(const ServeOptions& options, const std::string& text) {
    if (options.transport == Transport::Stdio) {
        appendToCallsLog(options.stateDirectory, timeStamp() + " tarnwell-serve: " + text + "\n");
        return;
    }
    std::fprintf(stderr, "tarnwell-serve: %s\n", text.c_str());
    std::fflush(stderr);
}

std::string callLine(const CallRecord& call) {
    std::string line = std::string("call ended: ") + transportWord(call.transport);
    line += call.node > 0 ? ", node " + std::to_string(call.node) : ", no node";
    line += call.name.empty() ? ", no name" : ", \"" + call.name + "\"";
    if (!call.peer.empty()) line += ", from " + call.peer;
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, ", %.1f minutes, ", call.minutes);
    return line + minutes + call.ending;
}

}  // namespace tarnwell
