// The door's files on the local file system, named the DOS way.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "files/files.h"

namespace tarnwell {

class PosixFileSystem : public FileSystem {
public:
    // Relative names are resolved against `baseDirectory` (a Linux path);
    // when it is empty, against the current directory of the moment.
    explicit PosixFileSystem(std::string baseDirectory = {})
        : baseDirectory_(std::move(baseDirectory)) {}

    // Reads the file, opened read-only and without blocking, up to
    // kMaxWholeFileBytes. Errors: 53 file not found, 76 path not found (a
    // directory on the way is missing), 75 the name is a directory or not a
    // regular file, 70 permission denied, others as errorCodeFromErrno maps
    // them.
    std::string readFile(std::string_view name) override;
    // Appends to the file (created with mode 0644 when missing), in one
    // write with O_APPEND so that lines of concurrent doors do not mix; a
    // name that is there but not a regular file is never opened. Errors as
    // readFile, plus 61 disk full.
    void appendFile(std::string_view name, std::string_view bytes) override;
    // A ReadOnlyFile: each readAt is one pread; views see the file mapped.
    int openForReading(std::string_view name, std::unique_ptr<RandomAccessFile>& file) override;
    // The cause is the system's reason: "... could not be opened: Permission
    // denied", "... is a directory", "... is not a regular file ...".
    int openForReading(std::string_view name, std::unique_ptr<RandomAccessFile>& file,
                       std::string& cause) override;
    // stat of the resolved name: its device and inode.
    std::optional<FileIdentity> identityOf(std::string_view name) override;
    // readdir of the resolved name's folder.
    std::optional<std::vector<std::string>> namesBeside(std::string_view name) override;

private:
    std::string resolve(std::string_view name) const;

    std::string baseDirectory_;
};

}  // namespace tarnwell
