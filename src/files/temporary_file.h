// Files a writer makes on its way to a result: a file written beside its
// final path, without a name (or under a temporary one where the system
// cannot make a file without a name) and renamed into place at the end, so
// that no half-written file is ever left under the final name; and a scratch
// file with no name at all, for data that is written, read back and dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/durable_sync.h"

namespace tarnwell {

class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();  // removes the temporary file unless commit() renamed it
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the temporary file beside `path`, with the mode a plain create
    // would give. False, with `error`, when it cannot be made. A temporary
    // name, where one is needed, is PATH.tmpPID-N.
    bool create(const std::string& path, std::string& error);
    // How finish() makes the bytes durable before the file can be renamed
    // into place: syncDescriptor (fsync) with the final path, unless another
    // call is set; an empty one skips the sync (for tests).
    void setSync(SyncCall sync) { sync_ = std::move(sync); }
    // Appends bytes (through a buffer), or writes bytes at `offset`, which
    // may lie beyond the end: the place of the next append stays where it
    // was. A failure is remembered for finish().
    void write(std::string_view bytes);
    void writeAt(uint64_t offset, std::string_view bytes);
    // The bytes appended so far.
    uint64_t appended() const { return appended_; }
    // Writes out what is buffered, syncs it (see setSync) and closes the
    // file (a file without a name stays open for commit()); false (with
    // `error`: the file's final path and the system's reason, "No space left
    // on device") when any write, the sync or the close failed.
    bool finish(std::string& error);
    // Renames the file to its final path; false (with `error`) on failure.
    bool commit(std::string& error);

private:
    void flush();
    void writeOut(uint64_t offset, const char* bytes, size_t length);

    std::string path_, temporary_;
    int descriptor_ = -1;
    std::vector<char> buffer_;
    uint64_t appended_ = 0;  // the buffer starts at appended_ - buffer_.size()
    int failure_ = 0;        // errno of the first failed write
    bool finished_ = false;
    SyncCall sync_ = syncDescriptor;
    int nameSlot_ = -1;  // where the signal handler finds temporary_
};

// Makes SIGINT, SIGTERM and SIGHUP (those not ignored when it is called)
// remove every temporary name of a TemporaryFile of this process before the
// process ends by the signal as it would have: for programs that write with
// TemporaryFile, called once at their start.
void removeTemporaryNamesOnSignals();

// A file without a name, beside `directory`'s other files (so that it uses
// the disk the result goes to) or in TMPDIR when the directory is empty.
// Its name is removed as soon as it is made: whatever happens to the
// program, nothing is left behind.
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool create(const std::string& directory, std::string& error);
    // Appends bytes through a buffer; a failure is remembered.
    void write(std::string_view bytes);
    uint64_t size() const { return size_; }
    // Writes out the buffer; false with `error` when a write failed.
    bool flush(std::string& error);
    // Reads up to `length` bytes at `offset` (after flush()); returns how
    // many arrived.
    size_t readAt(uint64_t offset, char* buffer, size_t length) const;

private:
    int descriptor_ = -1;
    std::vector<char> buffer_;
    uint64_t size_ = 0;
    int failure_ = 0;
};

}  // namespace tarnwell
