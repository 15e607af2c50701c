// Sorting the entries of an index in bounded memory: entries gather in a
// buffer; a full buffer is sorted and written to a scratch file as a run;
// at the end the runs are merged, many at a time, and the entries come out
// one by one in index order (character keys bytewise, numeric keys by
// value; equal keys by record number).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/temporary_file.h"

namespace tarnwell {

class KeySorter {
public:
    // Keys of `keyLength` bytes (8 for a numeric key: a little-endian
    // double). `memoryBytes` bounds the buffers and, at the end, the read
    // buffers of the merge; the runs go to scratch files in `directory`.
    // With `background`, a full buffer is sorted and written on a thread of
    // its own while the entries that follow fill a second buffer (the two
    // share `memoryBytes`); the order that comes out is the same.
    KeySorter(int keyLength, bool numeric, size_t memoryBytes, std::string directory,
              bool background = false);
    ~KeySorter();
    KeySorter(const KeySorter&) = delete;
    KeySorter& operator=(const KeySorter&) = delete;

    // Adds an entry; `key` holds exactly keyLength bytes. False with `error`
    // when a run cannot be written (with `background`, perhaps one begun by
    // an earlier call).
    bool add(std::string_view key, uint32_t record, std::string& error);
    // Adds `count` entries at once: their keys one after another in `keys`
    // (keyLength bytes each), their records firstRecord, firstRecord + 1, ...
    bool addConsecutive(const char* keys, size_t count, uint32_t firstRecord, std::string& error);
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
    // One entry of a buffer as the sort sees it. `high` and `low` order like
    // the key's first 16 bytes (`high` alone orders a number; `low` then
    // keeps its bits): most comparisons look no further. For a longer key,
    // the top bit of `at` says that the rest of the key is all blanks, as in
    // most character keys, so that two such entries with the same first 16
    // bytes are told apart by their records without reading the buffer.
    struct Item {
        uint64_t high, low;
        uint32_t at;  // entry number in the buffer, and the blank-rest bit
        uint32_t record;
    };
    static constexpr uint32_t kBlankRest = 0x80000000u;
    static constexpr uint32_t kEntryNumber = 0x7FFFFFFFu;
    // A buffer of entries: the keys with their records (keyLength + 4
    // bytes, the record low byte first), and their sort items.
    struct Buffer {
        std::vector<char> entries;
        std::vector<Item> items;
    };
    struct Run {
        uint64_t offset;  // in bytes
        uint64_t entries;
    };
    class Merge;

    bool less(const char* a, const char* b) const;
    void setPrefix(Item& item, const char* entry) const;
    bool before(const Buffer& buffer, const Item& a, const Item& b) const;
    void putEntry(const Buffer& buffer, const Item& item, char* out) const;
    void sortBuffer(Buffer& buffer) const;
    bool makeRunFile(std::string& error);
    // Sorts `buffer` and appends it to the run file as a run, then empties it.
    void writeRun(Buffer& buffer);
    // Makes room in the buffer being filled: spills it, at once or on the
    // background thread.
    bool makeRoom(std::string& error);
    bool spillError(std::string& error);
    void backgroundLoop();
    void waitForSpill();
    bool mergeLevel(std::string& error);

    int keyLength_;
    bool numeric_;
    size_t entrySize_;  // key, then the record number (4 bytes, low first)
    size_t memoryBytes_;
    size_t capacity_;  // entries a buffer holds
    std::string directory_;
    Buffer buffer_;  // the one being filled
    uint64_t count_ = 0;

    std::unique_ptr<ScratchFile> runFile_;
    std::vector<Run> runs_;
    std::unique_ptr<Merge> merge_;
    size_t nextInMemory_ = 0;  // when no run was written: the sorted buffer is read
    bool inMemory_ = false;
    bool failed_ = false;
    size_t runsWritten_ = 0;
    size_t mergePasses_ = 0;

    // With `background`: the buffer being spilled, and the thread that
    // spills it. The mutex guards `spilling_`, `stop_` and `spillError_`.
    bool background_;
    Buffer spilled_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool spilling_ = false;
    bool stop_ = false;
    std::string spillError_;
};

}  // namespace tarnwell
