// Whether two ways to a file lead to the same one: the same terminal, pipe,
// socket or file (device and inode), however it was reached.
#pragma once

#include <string>

namespace tarnwell {

// True when the open descriptors `descriptor` and `other` are one file.
// False when either is not open.
bool sameFile(int descriptor, int other);

// True when the open descriptor is the file at `path` (links followed).
// False when the descriptor is not open or the path cannot be looked at.
bool descriptorIsPath(int descriptor, const std::string& path);

}  // namespace tarnwell
