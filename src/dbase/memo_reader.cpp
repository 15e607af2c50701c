#include "dbase/memo_reader.h"

#include <cstring>

#include "dbase/dbase_status.h"

namespace tarnwell {

// Memo file layout: blocks of 512 bytes. Block 0 is the header (bytes 0-3 the
// next free block; the rest differs between writers and is not needed). A
// memo starts at the beginning of its block, may run over the following
// blocks and ends with 1Ah (dBASE writes two, some writers one). There is no
// length field, and the last block of the file is often short.

namespace {
constexpr uint64_t kBlockSize = 512;
constexpr size_t kChunk = 4096;
}  // namespace

int MemoReader::readMemo(uint64_t block, std::string& text) const {
    if (block == 0 || block >= file_->size() / kBlockSize + 1) return dbase_status::kOutOfRange;
    const uint64_t start = block * kBlockSize;
    if (start >= file_->size()) return dbase_status::kOutOfRange;

    std::string found;
    char chunk[kChunk];
    while (found.size() < kMaximumLength) {
        const size_t wanted = std::min(kChunk, kMaximumLength - found.size());
        const size_t got = file_->readAt(start + found.size(), chunk, wanted);
        const void* end = std::memchr(chunk, 0x1A, got);
        if (end != nullptr) {
            found.append(chunk, static_cast<const char*>(end) - chunk);
            break;
        }
        found.append(chunk, got);
        if (got < wanted) break;
    }
    text = std::move(found);
    return dbase_status::kOk;
}

}  // namespace tarnwell
