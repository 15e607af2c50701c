/*
 * Opens a path only when it names a regular file, checking the type once by name and again on the
 * open descriptor. The overload without `info` passes a local status to the full one, which does
 * the work; refuse() reports a wrong type from either check.
 */
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwell {

namespace {

int refuse(const struct stat& info, bool& notRegular) {
    notRegular = true;
    errno = S_ISDIR(info.st_mode) ? EISDIR : 0;
    return -1;
}

}  // namespace

int openRegularFile(const std::string& path, int flags, bool& notRegular, int mode) {
    struct stat info;
    return openRegularFile(path, flags, notRegular, info, mode);
}

int openRegularFile(const std::string& path, int flags, bool& notRegular, struct stat& info,
                    int mode) {
    notRegular = false;
    // A failed stat (missing, no permission) is left to the open to report.
    const bool followLinks = (flags & O_NOFOLLOW) == 0;
    const int looked = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (looked == 0 && !S_ISREG(info.st_mode)) return refuse(info, notRegular);
    const int descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    // O_NOFOLLOW makes the open of a link fail with ELOOP, which is reported as a non-regular
    // name.
    if (descriptor < 0 && errno == ELOOP && !followLinks) {
        errno = 0;  // a link put there after the look
        notRegular = true;
    }
    if (descriptor < 0) return -1;
    if (::fstat(descriptor, &info) != 0) {
        // close() may overwrite errno, so the reason fstat gave is put back after it.
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return refuse(info, notRegular);
    }
    return descriptor;
}

}  // namespace tarnwell
