#include "serve/node_numbers.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "serve/server_error.h"

namespace tarnwell {

namespace {

void makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return;
    throw serverError("cannot make the node folder", folder, errno);
}

// Failures of one lock file itself, which skip its node; any other failure
// (a missing folder, no space, no descriptors left) is the folder's and
// would fail every node alike.
bool failureOfTheFile(int reason) {
    return reason == ELOOP || reason == EISDIR || reason == EACCES || reason == EPERM ||
           reason == ENXIO || reason == ETXTBSY || reason == EWOULDBLOCK;
}

struct LockFile {
    int fd = -1;
    std::string unusable;  // why the node is skipped, when fd is -1 ("is a FIFO")
};

std::string openFailure(int reason) {
    if (reason == ELOOP) return "is a symbolic link";
    if (reason == EISDIR) return "is a directory";
    return std::string("cannot be opened (") + std::strerror(reason) + ")";
}

// Opens the lock file without following a link and without waiting (a FIFO
// would wait for a writer), and keeps it only when it is a regular file.
LockFile openLockFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int reason = errno;
        if (!failureOfTheFile(reason)) throw serverError("cannot open the node lock", path, reason);
        return {-1, openFailure(reason)};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int reason = errno;
        ::close(fd);
        throw serverError("cannot look at the node lock", path, reason);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return {-1, S_ISFIFO(status.st_mode) ? "is a FIFO" : "is not a regular file"};
    }
    return {fd, ""};
}

}  // namespace

std::optional<NodeLease> NodeLease::take(const std::string& folder, int count,
                                         const SkippedNode& skipped) {
    makeFolder(folder);
    for (int node = 1; node <= count; ++node) {
        const std::string path = folder + "/NODE" + std::to_string(node) + ".LCK";
        const LockFile lock = openLockFile(path);
        if (lock.fd < 0) {
            if (skipped) {
                skipped("node " + std::to_string(node) + " skipped: its lock file " + path + " " +
                        lock.unusable + "; remove it");
            }
            continue;
        }
        if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) return NodeLease(node, lock.fd);
        const int reason = errno;
        ::close(lock.fd);
        if (reason != EWOULDBLOCK) throw serverError("cannot lock", path, reason);
    }
    return std::nullopt;
}

NodeLease::NodeLease(NodeLease&& other) noexcept : number_(other.number_), fd_(other.fd_) {
    // Marks the source as empty; otherwise its destructor would close the descriptor and release
    // the lock.
    other.fd_ = -1;
}

NodeLease::~NodeLease() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tarnwell
