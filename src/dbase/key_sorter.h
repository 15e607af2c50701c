// Sorting the entries of an index in bounded memory: entries gather in a
// buffer; a full buffer is sorted and written to a scratch file as a run;
// at the end the runs are merged, many at a time, and the entries come out
// one by one in index order (character keys bytewise, numeric keys by
// value; equal keys by record number).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/temporary_file.h"

namespace tarnwell {

class KeySorter {
public:
    // Keys of `keyLength` bytes (8 for a numeric key: a little-endian
    // double). `memoryBytes` bounds the buffer and, at the end, the read
    // buffers of the merge; the runs go to scratch files in `directory`.
    KeySorter(int keyLength, bool numeric, size_t memoryBytes, std::string directory);
    ~KeySorter();
    KeySorter(const KeySorter&) = delete;
    KeySorter& operator=(const KeySorter&) = delete;

    // Adds an entry; `key` holds exactly keyLength bytes. False with `error`
    // when a run cannot be written.
    bool add(std::string_view key, uint32_t record, std::string& error);
    uint64_t count() const { return count_; }

    // Ends the adding and merges the runs down to the last few. False with
    // `error` when a scratch file cannot be written.
    bool startReading(std::string& error);
    // The next entry in index order, false after the last one (or when a
    // read failed: see failed()). `key` stays valid until the next call.
    bool next(const char*& key, uint32_t& record);
    bool failed() const { return failed_; }

    // The runs written so far and the merges made (for tests).
    size_t runsWritten() const { return runsWritten_; }
    size_t mergePasses() const { return mergePasses_; }

private:
    struct Item {
        // Order like the key's first 16 bytes, or the number: most
        // comparisons of a sort need look no further.
        uint64_t high, low;
        uint32_t at;  // entry number in the buffer
    };
    struct Run {
        uint64_t offset;  // in bytes
        uint64_t entries;
    };
    class Merge;

    bool less(const char* a, const char* b) const;
    void setPrefix(Item& item, const char* key) const;
    void sortBuffer();
    bool spill(std::string& error);
    bool mergeLevel(std::string& error);

    int keyLength_;
    bool numeric_;
    size_t entrySize_;  // key, then the record number (4 bytes, low first)
    size_t memoryBytes_;
    size_t capacity_;  // entries the buffer holds
    std::string directory_;
    std::vector<char> buffer_;
    std::vector<Item> items_;
    uint64_t count_ = 0;

    std::unique_ptr<ScratchFile> runFile_;
    std::vector<Run> runs_;
    std::unique_ptr<Merge> merge_;
    size_t nextInMemory_ = 0;  // when no run was written: the sorted buffer is read
    bool inMemory_ = false;
    bool failed_ = false;
    size_t runsWritten_ = 0;
    size_t mergePasses_ = 0;
};

}  // namespace tarnwell
