// The door's files on the local file system, named the DOS way.
#pragma once

#include "platform/files.h"

namespace tarnwell {

class PosixFileSystem : public FileSystem {
public:
    // Reads the whole file, opened read-only. Errors: 53 file not found, 76
    // path not found (a directory on the way is missing), 75 the name is a
    // directory, 70 permission denied, others as errorCodeFromErrno maps
    // them.
    std::string readFile(std::string_view name) override;
    // Appends to the file (created with mode 0644 when missing), in one
    // write with O_APPEND so that lines of concurrent doors do not mix.
    // Errors as readFile, plus 61 disk full.
    void appendFile(std::string_view name, std::string_view bytes) override;
};

}  // namespace tarnwell
