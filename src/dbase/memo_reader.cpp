#include "dbase/memo_reader.h"

#include <cstring>

#include "dbase/dbase_status.h"
#include "dbase/format.h"

namespace tarnwell {

// The layout is in format.h: a memo has no length field, so its text runs to
// the first 1Ah, bounded by kMaximumLength and the end of the file.

namespace {
constexpr uint64_t kBlockSize = dbt::kBlockSize;
constexpr size_t kChunk = 4096;
}  // namespace

int MemoReader::readMemo(uint64_t block, std::string& text) const {
    if (block == 0) return dbase_status::kOutOfRange;
    // A reference past the end points at text the file does not hold: the
    // file was cut, or the table belongs with another memo file.
    const uint64_t size = file_->size();
    if (block >= size / kBlockSize + 1) return dbase_status::kFileCut;
    const uint64_t start = block * kBlockSize;
    if (start >= size) return dbase_status::kFileCut;

    std::string found;
    char chunk[kChunk];
    while (found.size() < kMaximumLength) {
        const size_t wanted = std::min(kChunk, kMaximumLength - found.size());
        const size_t got = file_->readAt(start + found.size(), chunk, wanted);
        const void* end = std::memchr(chunk, dbt::kMemoEnd, got);
        if (end != nullptr) {
            found.append(chunk, static_cast<const char*>(end) - chunk);
            break;
        }
        found.append(chunk, got);
        if (got < wanted) {
            // The text runs to the end of the file: the end it had at the open.
            if (start + found.size() < size) return dbase_status::kFileCut;
            break;
        }
    }
    text = std::move(found);
    return dbase_status::kOk;
}

}  // namespace tarnwell
