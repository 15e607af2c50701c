// Opening a file that must be a regular one. A FIFO blocks open until a
// writer comes, and a device (/dev/zero) never ends a read: neither is ever
// opened by a reader of the door's files or by the error log.
#pragma once

#include <sys/stat.h>

#include <string>

namespace tarnwell {

// Opens `path` with `flags` (O_NONBLOCK and O_CLOEXEC are added) when it is a
// regular file, or when it is absent and `flags` holds O_CREAT. The name is
// looked at (stat, following links; lstat when `flags` holds O_NOFOLLOW, so
// that a symbolic link counts as no regular file) before the open, and the
// opened file again (fstat), so that a file swapped in between is refused
// too; with O_NONBLOCK that open cannot block. Returns the descriptor, or -1
// with errno set by the failed call, or -1 with `notRegular` set (errno
// EISDIR for a directory, else 0) when the name is not a regular file.
int openRegularFile(const std::string& path, int flags, bool& notRegular, int mode = 0644);
// As above, and `info` holds the opened file's status (its fstat) on success.
int openRegularFile(const std::string& path, int flags, bool& notRegular, struct stat& info,
                    int mode = 0644);

}  // namespace tarnwell
