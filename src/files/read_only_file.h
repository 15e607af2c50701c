// A local file opened for reading at any offset, with failures reported as
// the DOS error numbers that DOS-era callers test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "files/files.h"
#include "files/mapping_ahead.h"

namespace tarnwell {

class ReadOnlyFile : public RandomAccessFile {
public:
    // Opens `path` (a Linux path, already resolved) read-only. Returns 0, or
    // the DOS error number of the failure (2 file not found, 3 path not found,
    // 4 too many open files, 5 access denied, also for a directory, a FIFO,
    // a device or any other name that is not a regular file, which is never
    // opened, or any other trouble). The bytes the file holds at the open are
    // mapped into memory read-only for views when that can be done (the file
    // still opens when it cannot; views then return nullptr). On failure
    // `cause`, when given, gets the system's reason, naming `path`.
    static int open(const std::string& path, std::unique_ptr<ReadOnlyFile>& file,
                    std::string* cause = nullptr);

    ~ReadOnlyFile() override;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    uint64_t size() const override { return size_; }
    std::string path() const override { return path_; }

    // One pread per call (restarted when interrupted or short).
    size_t readAt(uint64_t offset, void* buffer, size_t length) const override;

    // Bytes of the mapping. When another program cuts the file, the pages it
    // cut off fault (SIGBUS) as they are touched; the fault handler of the
    // mappings puts zero pages in their place, from the faulting page to the
    // mapping's end, and marks the mapping: this and every later view then
    // return nullptr, so that reads go through readAt and see the file as it
    // now is.
    const char* view(uint64_t offset, size_t length) const override;

    const std::atomic<bool>* viewsStopped() const override;

    // fstat of the open file.
    std::optional<uint64_t> currentSize() const override;

    // madvise MADV_POPULATE_READ: a page a cut took fails it (no fault), and
    // stops the views; MADV_WILLNEED where the kernel lacks it.
    bool prepareView(uint64_t offset, size_t length) const override;

    // prepareView, with the pages that follow mapped on a thread of the
    // file's own (MappingAhead) while the pass reads these.
    bool prepareViewAhead(uint64_t offset, size_t length) const override;

private:
    ReadOnlyFile(int descriptor, uint64_t size, std::string path, FileIdentity identity)
        : descriptor_(descriptor), size_(size), path_(std::move(path)), identity_(identity) {}
    void map();
    bool mappingSound() const;
    // The whole pages of the mapping from `begin` to `end` (offsets into it)
    // mapped at once; any thread may call it.
    bool mapPages(uint64_t begin, uint64_t end) const;
    // The whole pages that hold [offset, offset + length), or false when the
    // mapping does not hold them all or its views have stopped.
    bool pagesOf(uint64_t offset, size_t length, uint64_t& begin, uint64_t& end) const;

    int descriptor_;
    uint64_t size_;
    std::string path_;
    FileIdentity identity_;
    const char* mapping_ = nullptr;  // size_ bytes, or nullptr
    size_t mappedLength_ = 0;        // whole pages
    int guardSlot_ = -1;             // the mapping's place among the guarded ones
    mutable std::unique_ptr<MappingAhead> ahead_;  // made at the first pass ahead
};

}  // namespace tarnwell
