// Files as the door uses them: small text and record files read whole, and
// the error log appended to.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The whole content of the file `name` (a DOS-style name, resolved as
    // resolveDosName does), read-only. Throws RunTimeError: 53 file not
    // found, 76 path not found, 70 permission denied, 75 for a directory, ...
    virtual std::string readFile(std::string_view name) = 0;
    // Appends bytes to `name`, creating it when missing. Throws RunTimeError
    // (70 permission denied, 61 disk full, ...).
    virtual void appendFile(std::string_view name, std::string_view bytes) = 0;
};

}  // namespace tarnwell
