/*
 * Hands out the lowest free number by trying to lock one file per number, in order and without
 * waiting. The open descriptor carries the lock, so a lease owns its descriptor and closes it in
 * the destructor. A file locked elsewhere is skipped, while any other error ends the search with
 * an exception.
 */
#include "serve/node_numbers.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tarnwell {

namespace {

std::runtime_error systemError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

void makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 01777) == 0) {
        // The mode without the umask's cuts, so that every user may add files.
        if (::chmod(folder.c_str(), 01777) != 0) throw systemError("cannot open up", folder);
        return;
    }
    if (errno != EEXIST) throw systemError("cannot make the node folder", folder);
}

int openLockFile(const std::string& path) {
    // O_CLOEXEC keeps a program started later from inheriting the descriptor and holding the node
    // past the lease. O_NONBLOCK keeps the read-only open from hanging on a FIFO of that name.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    if (fd >= 0) {
        ::fchmod(fd, 0666);  // fails harmlessly on another user's file
    } else if (errno == EACCES) {
        // Another user's file, closed to writing: a lock needs reading only.
        fd = ::open(path.c_str(), O_RDONLY | flags);
    }
    if (fd < 0) throw systemError("cannot open the node lock", path);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        // A successful fstat on a directory or device sets no errno, so systemError is given a
        // fixed reason.
        errno = EINVAL;
        throw systemError("not a regular file:", path);
    }
    return fd;
}

}  // namespace

std::optional<NodeLease> NodeLease::take(const std::string& folder, int count) {
    makeFolder(folder);
    for (int node = 1; node <= count; ++node) {
        const std::string path = folder + "/NODE" + std::to_string(node) + ".LCK";
        const int fd = openLockFile(path);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return NodeLease(node, fd);
        // Saved across close, which may overwrite it.
        const int reason = errno;
        ::close(fd);
        if (reason != EWOULDBLOCK) {
            errno = reason;
            throw systemError("cannot lock", path);
        }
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
