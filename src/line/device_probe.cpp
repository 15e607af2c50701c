/*
 * Sorts a path into a DeviceState by successively stronger checks, from stat through access to
 * open and isatty, returning at the first that settles it.
 */
#include "line/device_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwell {

DeviceProbe probeSerialDevice(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {DeviceState::Missing, errno};
        if (errno == EACCES) return {DeviceState::NoAccess, errno};
        return {DeviceState::Unopenable, errno};
    }
    if (!S_ISCHR(status.st_mode)) return {DeviceState::NotATerminal, 0};
    // access judges by the real user ID and open by the effective one, so open can still be
    // refused and its errno is sorted again.
    if (::access(path.c_str(), R_OK | W_OK) != 0) return {DeviceState::NoAccess, errno};
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {errno == EACCES || errno == EPERM ? DeviceState::NoAccess
                                                  : DeviceState::Unopenable,
                errno};
    }
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return {terminal ? DeviceState::Usable : DeviceState::NotATerminal, 0};
}

}  // namespace tarnwell
