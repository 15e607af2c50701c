// A file of the database opened for reading, found by the DOS-era name rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwell {

// The path a database file name stands for: blanks are dropped, letters
// upper-cased, `defaultExtension` (such as ".DBF") is added when the last
// component of the name has no ".", then resolveDosName finds the file
// ignoring case.
std::string databaseFilePath(std::string_view name, std::string_view defaultExtension);

class ReadOnlyFile {
public:
    // Opens `path` read-only. Returns 0, or the DOS error number of the
    // failure (2 file not found, 3 path not found, 4 too many open files,
    // 5 access denied, also for a directory or any other trouble).
    static int open(const std::string& path, std::unique_ptr<ReadOnlyFile>& file);

    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The file's size when it was opened.
    uint64_t size() const { return size_; }

    // Reads up to `length` bytes at `offset` into `buffer` and returns how many
    // arrived: fewer at the end of the file or on a read error.
    size_t readAt(uint64_t offset, void* buffer, size_t length) const;

private:
    ReadOnlyFile(int descriptor, uint64_t size) : descriptor_(descriptor), size_(size) {}

    int descriptor_;
    uint64_t size_;
};

}  // namespace tarnwell
