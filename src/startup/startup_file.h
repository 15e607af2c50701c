// Reading the two files start-up needs before anything else: TARNWELL.DEF
// and the drop file.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"

namespace tarnwell {

// The whole content of `name` through door.platform.files. A file that is
// missing or cannot be opened (permission denied, a directory, a path
// through something that is no directory, a symbolic link loop, anything
// that is not a regular file) is error 53, file not found, so that the trap
// shows "Unable to find/open" for it; the error keeps the file and the
// system's reason. Other failures (a read error) pass unchanged.
std::string readStartupFile(Door& door, std::string_view name);

}  // namespace tarnwell
