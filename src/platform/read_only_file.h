// A local file opened for reading at any offset, with failures reported as
// the DOS error numbers that DOS-era callers test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"

namespace tarnwell {

class ReadOnlyFile : public RandomAccessFile {
public:
    // Opens `path` (a Linux path, already resolved) read-only. Returns 0, or
    // the DOS error number of the failure (2 file not found, 3 path not found,
    // 4 too many open files, 5 access denied, also for a directory, a FIFO,
    // a device or any other name that is not a regular file, which is never
    // opened, or any other trouble).
    static int open(const std::string& path, std::unique_ptr<ReadOnlyFile>& file);

    ~ReadOnlyFile() override;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    uint64_t size() const override { return size_; }

    // One pread per call (restarted when interrupted or short).
    size_t readAt(uint64_t offset, void* buffer, size_t length) const override;

private:
    ReadOnlyFile(int descriptor, uint64_t size) : descriptor_(descriptor), size_(size) {}

    int descriptor_;
    uint64_t size_;
};

}  // namespace tarnwell
