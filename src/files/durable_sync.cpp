/*
 * Wraps fsync in the SyncCall signature; path goes unused, and failures other than EINTR are
 * returned.
 */
#include "files/durable_sync.h"

#include <unistd.h>

#include <cerrno>

namespace tarnwell {

int syncDescriptor(int descriptor, const std::string& path) {
    (void)path;
    int result;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace tarnwell
