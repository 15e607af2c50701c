/*
 * Sorts fixed-size entries, each a key followed by its record number, with a limited number of
 * them in memory. add() fills a byte buffer and a parallel list of small sort items, and spill()
 * turns a full buffer into a sorted run on disk. startReading() either sorts the single buffer, or
 * spills what is left and calls mergeLevel() until one last Merge can take the remaining runs.
 * next() then draws from whichever was set up, so it has to follow startReading(). The buffer sort
 * and the merge must order entries alike, or the merged output would be out of order.
 */
#include "dbase/key_sorter.h"

#include <algorithm>
#include <cstring>

namespace tarnwell {

namespace {

// Below this much read buffer per run a merge takes fewer runs at a time.
constexpr size_t kRunBufferBytes = 64 * 1024;
constexpr size_t kMostRunsMerged = 64;

uint32_t recordOf(const char* entry, size_t keyLength) {
    const auto* p = reinterpret_cast<const unsigned char*>(entry + keyLength);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

double doubleOf(const char* key) {
    double value;
    std::memcpy(&value, key, 8);
    return value;
}

}  // namespace

// Merges a few sorted runs of the run file: each run is read through a
// buffer of its own, and a heap keeps the runs ordered by their next entry.
class KeySorter::Merge {
public:
    Merge(const KeySorter& sorter, const ScratchFile& file, const Run* runs, size_t count,
          size_t bufferEntries)
        : sorter_(sorter), file_(file), current_(sorter.entrySize_) {
        cursors_.resize(count);
        for (size_t k = 0; k < count; ++k) {
            Cursor& c = cursors_[k];
            c.offset = runs[k].offset;
            c.left = runs[k].entries;
            c.bytes.resize(std::min<uint64_t>(bufferEntries, std::max<uint64_t>(c.left, 1)) *
                           sorter.entrySize_);
            // An empty run, or one whose first read fails, never enters the heap, so every run in
            // the heap has a head to compare.
            if (refill(c)) heap_.push_back(k);
        }
        std::make_heap(heap_.begin(), heap_.end(), after());
    }

    bool failed() const { return failed_; }

    // The smallest entry left, copied out, or null at the end.
    const char* next() {
        if (heap_.empty()) return nullptr;
        std::pop_heap(heap_.begin(), heap_.end(), after());
        Cursor& c = cursors_[heap_.back()];
        // Copied before the cursor moves on, because refill() may overwrite these bytes. The run's
        // head may change only now that pop_heap has taken it out of the ordered part.
        std::memcpy(current_.data(), c.head(sorter_.entrySize_), sorter_.entrySize_);
        ++c.position;
        if (c.position < c.inBuffer || refill(c)) {
            std::push_heap(heap_.begin(), heap_.end(), after());
        } else {
            // The run is used up or its read failed. The entry already copied is still returned,
            // and failed() tells the two cases apart.
            heap_.pop_back();
        }
        return current_.data();
    }

private:
    struct Cursor {
        std::vector<char> bytes;
        size_t inBuffer = 0;  // entries
        size_t position = 0;
        uint64_t offset = 0;  // of the next entry to read
        uint64_t left = 0;    // entries not yet read
        const char* head(size_t entrySize) const { return bytes.data() + position * entrySize; }
    };

    // Heap order: the run whose next entry comes later is lower.
    struct After {
        const Merge* merge;
        bool operator()(size_t a, size_t b) const {
            const size_t size = merge->sorter_.entrySize_;
            // The arguments are swapped because a standard heap keeps its largest element in
            // front: of heads 3 and 7, the run at 3 ranks higher and comes out first.
            return merge->sorter_.less(merge->cursors_[b].head(size),
                                       merge->cursors_[a].head(size));
        }
    };
    After after() const { return After{this}; }

    bool refill(Cursor& c) {
        if (c.left == 0) return false;
        const size_t entries = std::min<uint64_t>(c.left, c.bytes.size() / sorter_.entrySize_);
        const size_t length = entries * sorter_.entrySize_;
        if (file_.readAt(c.offset, c.bytes.data(), length) != length) {
            failed_ = true;
            c.left = 0;
            return false;
        }
        c.offset += length;
        c.left -= entries;
        c.inBuffer = entries;
        c.position = 0;
        return true;
    }

    const KeySorter& sorter_;
    const ScratchFile& file_;
    std::vector<Cursor> cursors_;
    std::vector<size_t> heap_;
    std::vector<char> current_;
    bool failed_ = false;
};

// The capacity counts an entry's bytes and its Item together: with 8-byte keys and a 24-byte Item,
// 36000 bytes hold 36000 / (12 + 24) = 1000 entries.
KeySorter::KeySorter(int keyLength, bool numeric, size_t memoryBytes, std::string directory)
    : keyLength_(keyLength),
      numeric_(numeric),
      entrySize_(size_t(keyLength) + 4),
      memoryBytes_(memoryBytes),
      capacity_(std::max<size_t>(2, memoryBytes / (entrySize_ + sizeof(Item)))),
      directory_(std::move(directory)) {}

// Defined here because the unique_ptr needs Merge to be a complete type to delete it.
KeySorter::~KeySorter() = default;

bool KeySorter::less(const char* a, const char* b) const {
    if (numeric_) {
        const double x = doubleOf(a), y = doubleOf(b);
        if (x != y) return x < y;
    } else if (const int order = std::memcmp(a, b, size_t(keyLength_)); order != 0) {
        return order < 0;
    }
    return recordOf(a, size_t(keyLength_)) < recordOf(b, size_t(keyLength_));
}

void KeySorter::setPrefix(Item& item, const char* key) const {
    if (numeric_) {
        // The bits of a double, turned so that they order as the numbers do;
        // -0 is 0.
        double value = doubleOf(key);
        // Without this, -0 would get a smaller prefix than 0 and sort ahead of it, while less()
        // finds the two equal and goes by record number.
        if (value == 0) value = 0;
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        // A negative number has all its bits flipped, any other only its sign bit set: -1
        // (BFF0000000000000) becomes 400FFFFFFFFFFFFF and 1 (3FF0000000000000) becomes
        // BFF0000000000000, so -1 compares lower as an unsigned integer.
        item.high = bits >> 63 ? ~bits : bits | uint64_t(1) << 63;
        item.low = 0;
        return;
    }
    const auto bigEndian = [&](size_t from) {
        uint64_t word = 0;
        const size_t end = std::min<size_t>(from + 8, size_t(keyLength_));
        // The first byte lands highest, so comparing words equals comparing bytes. A short key
        // leaves zeros below: "AB" gives 4142000000000000.
        for (size_t k = from; k < end; ++k)
            word |= uint64_t(uint8_t(key[k])) << (56 - 8 * (k - from));
        return word;
    };
    item.high = bigEndian(0);
    item.low = bigEndian(8);
}

bool KeySorter::add(std::string_view key, uint32_t record, std::string& error) {
    if (buffer_.empty()) buffer_.reserve(capacity_ * entrySize_);
    // Spilling comes before the entry is placed, since it empties both lists and numbering
    // restarts at 0.
    if (items_.size() == capacity_ && !spill(error)) return false;
    const uint32_t at = static_cast<uint32_t>(items_.size());
    const size_t start = buffer_.size();
    buffer_.resize(start + entrySize_);
    char* entry = buffer_.data() + start;
    std::memcpy(entry, key.data(), size_t(keyLength_));
    for (int k = 0; k < 4; ++k) entry[keyLength_ + k] = char(record >> (8 * k) & 0xFF);
    Item item{0, 0, at};
    setPrefix(item, entry);
    items_.push_back(item);
    ++count_;
    return true;
}

void KeySorter::sortBuffer() {
    const char* base = buffer_.data();
    const size_t size = entrySize_;
    // Bytes the prefix already decided are skipped: a 20-byte character key has 4 left to compare,
    // a 10-byte or a numeric one none.
    const size_t restStart = numeric_ ? size_t(keyLength_) : std::min<size_t>(16, keyLength_);
    const size_t restLength = size_t(keyLength_) - restStart;
    std::sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        const char* x = base + size_t(a.at) * size;
        const char* y = base + size_t(b.at) * size;
        if (restLength > 0) {
            if (const int order = std::memcmp(x + restStart, y + restStart, restLength);
                order != 0) {
                return order < 0;
            }
        }
        return recordOf(x, size_t(keyLength_)) < recordOf(y, size_t(keyLength_));
    });
}

bool KeySorter::spill(std::string& error) {
    if (!runFile_) {
        runFile_ = std::make_unique<ScratchFile>();
        if (!runFile_->create(directory_, error)) return false;
    }
    sortBuffer();
    // The run starts at the file's present size, so this must be taken before the writes below.
    const Run run{runFile_->size(), items_.size()};
    for (const Item& item : items_) {
        runFile_->write(
            std::string_view(buffer_.data() + size_t(item.at) * entrySize_, entrySize_));
    }
    runs_.push_back(run);
    ++runsWritten_;
    buffer_.clear();
    items_.clear();
    return runFile_->flush(error);
}

// Merges the runs in groups into longer runs of a new run file.
bool KeySorter::mergeLevel(std::string& error) {
    // With 1 MiB this gives 16 runs at a time, and each run's buffer gets a seventeenth of the
    // memory, but at least one entry.
    const size_t fanIn = std::clamp<size_t>(memoryBytes_ / kRunBufferBytes, 2, kMostRunsMerged);
    const size_t bufferEntries = std::max<size_t>(1, memoryBytes_ / (fanIn + 1) / entrySize_);
    auto output = std::make_unique<ScratchFile>();
    if (!output->create(directory_, error)) return false;
    std::vector<Run> merged;
    for (size_t first = 0; first < runs_.size(); first += fanIn) {
        const size_t count = std::min(fanIn, runs_.size() - first);
        Merge merge(*this, *runFile_, runs_.data() + first, count, bufferEntries);
        const Run run{output->size(), 0};
        for (const char* entry = merge.next(); entry != nullptr; entry = merge.next()) {
            output->write(std::string_view(entry, entrySize_));
        }
        if (merge.failed()) {
            error = "cannot read back a temporary file";
            return false;
        }
        // The entry count comes from how far the output grew, so size() has to include bytes not
        // yet flushed.
        merged.push_back({run.offset, (output->size() - run.offset) / entrySize_});
        ++runsWritten_;
    }
    if (!output->flush(error)) return false;
    // The old runs are given up only after the new file is flushed; an earlier failure leaves
    // runFile_ and runs_ as they were.
    runFile_ = std::move(output);
    runs_ = std::move(merged);
    ++mergePasses_;
    return true;
}

bool KeySorter::startReading(std::string& error) {
    if (!runFile_) {
        // Everything fitted in the buffer: no file at all.
        sortBuffer();
        inMemory_ = true;
        nextInMemory_ = 0;
        return true;
    }
    if (!items_.empty() && !spill(error)) return false;
    // Swapping with an empty vector releases the memory, which clear() would keep, before the
    // merge allocates its read buffers.
    std::vector<char>().swap(buffer_);
    std::vector<Item>().swap(items_);
    const size_t fanIn = std::clamp<size_t>(memoryBytes_ / kRunBufferBytes, 2, kMostRunsMerged);
    // Each pass divides the number of runs by fanIn, rounding up: 40 runs at 16 become 3. As fanIn
    // is at least 2, the loop ends.
    while (runs_.size() > fanIn) {
        if (!mergeLevel(error)) return false;
    }
    const size_t bufferEntries = std::max<size_t>(1, memoryBytes_ / (fanIn + 1) / entrySize_);
    merge_ = std::make_unique<Merge>(*this, *runFile_, runs_.data(), runs_.size(), bufferEntries);
    return true;
}

bool KeySorter::next(const char*& key, uint32_t& record) {
    const char* entry = nullptr;
    if (inMemory_) {
        if (nextInMemory_ == items_.size()) return false;
        entry = buffer_.data() + size_t(items_[nextInMemory_++].at) * entrySize_;
    } else {
        entry = merge_ ? merge_->next() : nullptr;
        // Other runs may still yield entries after one has failed, so failed() matters even while
        // this returns true.
        if (merge_ && merge_->failed()) failed_ = true;
        if (entry == nullptr) return false;
    }
    key = entry;
    record = recordOf(entry, size_t(keyLength_));
    return true;
}

}  // namespace tarnwell
