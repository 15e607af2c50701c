/*
 * Compares two open descriptors, or a descriptor and a path, by the device and inode that stat
 * reports.
 */
#include "files/same_file.h"

#include <sys/stat.h>

namespace tarnwell {

namespace {

bool sameIdentity(const struct stat& a, const struct stat& b) {
    // Inode numbers repeat across file systems, so the device must match too.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool sameFile(int descriptor, int other) {
    struct stat a, b;
    if (descriptor < 0 || other < 0) return false;
    if (::fstat(descriptor, &a) != 0 || ::fstat(other, &b) != 0) return false;
    return sameIdentity(a, b);
}

bool descriptorIsPath(int descriptor, const std::string& path) {
    struct stat a, b;
    if (descriptor < 0 || path.empty()) return false;
    if (::fstat(descriptor, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
    return sameIdentity(a, b);
}

}  // namespace tarnwell
