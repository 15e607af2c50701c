// A file opened for reading at any offset, with failures reported as the
// DOS error numbers that DOS-era callers test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnwell {

namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
}  // namespace dos_error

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
