/*
 * Hands the outcome of a visit from one process to another as a single word in a small file.
 * Writer and reader both go through visitEndWord, so a changed word stays in step on both sides. A
 * new outcome needs its case there and its entry in kEnds, or it cannot be read back.
 */
#include "system/visit_end.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwell {

namespace {

constexpr VisitEnd kEnds[] = {VisitEnd::Returned, VisitEnd::HungUp, VisitEnd::TimeUp,
                              VisitEnd::Refused};

}  // namespace

const char* visitEndWord(VisitEnd end) {
    switch (end) {
        case VisitEnd::Returned:
            return "returned";
        case VisitEnd::HungUp:
            return "hung up";
        case VisitEnd::TimeUp:
            return "time up";
        case VisitEnd::Refused:
            return "refused";
    }
    return "returned";
}

bool writeVisitEnd(const std::string& path, VisitEnd end) {
    if (path.empty() || path[0] != '/') return false;
    // O_EXCL makes the open fail when the name exists, so the first word written stays.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = std::string(visitEndWord(end)) + "\n";
    ssize_t put;
    do {
        put = ::write(fd, text.data(), text.size());
    } while (put < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return put == static_cast<ssize_t>(text.size()) && closed;
}

std::optional<VisitEnd> readVisitEnd(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO before fstat can reject it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    char buffer[32];
    ssize_t got = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        do {
            got = ::read(fd, buffer, sizeof buffer);
        } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got <= 0) return std::nullopt;
    std::string_view text(buffer, static_cast<size_t>(got));
    // At least one byte was read, so back() is valid.
    if (text.back() == '\n') text.remove_suffix(1);
    for (VisitEnd end : kEnds) {
        if (text == visitEndWord(end)) return end;
    }
    return std::nullopt;
}

}  // namespace tarnwell
