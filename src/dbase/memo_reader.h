// Reading memo texts from a dBASE III memo file (.DBT).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/files.h"

namespace tarnwell {

class MemoReader {
public:
    // Any readable file is taken: the header block holds nothing a reader needs.
    explicit MemoReader(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {}

    // The longest memo text returned; the rest of a longer one is cut off.
    static constexpr size_t kMaximumLength = 1 << 20;

    // Copies the text of the memo that starts at `block` into `text`: the bytes
    // up to, not including, the first 1Ah, or up to the end of the file.
    // Returns 0, 113 for block 0 (no memo), or 114 for a block that starts at
    // or beyond the end of the file, or bytes the file held at the open and
    // no longer gives (another program cut it); then `text` is unchanged.
    int readMemo(uint64_t block, std::string& text) const;

private:
    std::unique_ptr<RandomAccessFile> file_;

public:
    const RandomAccessFile& file() const { return *file_; }
};

}  // namespace tarnwell
