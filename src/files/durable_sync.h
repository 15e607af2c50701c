// Making written bytes durable: fsync(2), behind a call that a writer's
// tests may wrap, to see each sync and its order against the renames.
#pragma once

#include <functional>
#include <string>

namespace tarnwell {

// Makes what `descriptor` holds durable (a file's bytes, or a folder's
// entries) and returns 0, or -1 with errno set. `path` names it: the file's
// final path, or the folder.
using SyncCall = std::function<int(int descriptor, const std::string& path)>;

// fsync(2) of `descriptor`, restarted when interrupted.
int syncDescriptor(int descriptor, const std::string& path);

}  // namespace tarnwell
