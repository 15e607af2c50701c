/*
 * Sorts fixed-length keys with their record numbers by an external merge sort. Adding fills
 * buffer_; when a further key finds it full, it is sorted and appended to a scratch file as a run,
 * by the helper thread if background_ is set, which then owns spilled_, runFile_ and runs_ while
 * spilling_ is true. startReading comes after the last add and before the first next: it sorts in
 * memory if nothing was spilled, else merges runs until one last merge can take them all. Equal
 * keys come out by record number.
 */
#include "dbase/key_sorter.h"

#include <algorithm>
#include <cstring>

#include "dbase/helper_thread.h"

namespace tarnwell {

namespace {

// Below this much read buffer per run a merge takes fewer runs at a time.
constexpr size_t kRunBufferBytes = 64 * 1024;
constexpr size_t kMostRunsMerged = 64;
// A run is written from a sorted buffer through a gathering buffer of this
// size (the scratch file writes one so large straight).
constexpr size_t kGatherBytes = 1 << 20;

// The record number follows the key with its lowest byte first; putting it together byte by byte
// makes it independent of alignment.
uint32_t recordOf(const char* entry, size_t keyLength) {
    const auto* p = reinterpret_cast<const unsigned char*>(entry + keyLength);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Copied, not cast: an entry starts wherever the one before it ended, so its key need not be
// aligned for a double.
double doubleOf(const char* key) {
    double value;
    std::memcpy(&value, key, 8);
    return value;
}

// The eight bytes at `bytes` as a big-endian number: they order as the
// bytes do.
uint64_t bigEndianAt(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    // On a little-endian machine the load puts the first byte lowest; the swap makes it the
    // highest, so "B" and anything after it exceeds "A" and anything after it.
    return __builtin_bswap64(word);
}

bool allBlanks(const char* bytes, size_t length) {
    constexpr uint64_t kBlanks = 0x2020202020202020u;
    size_t k = 0;
    for (; k + 8 <= length; k += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + k, 8);
        if (word != kBlanks) return false;
    }
    for (; k < length; ++k) {
        if (bytes[k] != ' ') return false;
    }
    return true;
}

}  // namespace

// Merges a few sorted runs of the run file: each run is read through a
// buffer of its own, and a heap keeps the runs ordered by their next entry,
// with each head's 16-byte prefix beside it so that most comparisons read
// no entry.
class KeySorter::Merge {
public:
    Merge(const KeySorter& sorter, const ScratchFile& file, const Run* runs, size_t count,
          size_t bufferEntries)
        : sorter_(sorter), file_(file) {
        cursors_.resize(count);
        for (size_t k = 0; k < count; ++k) {
            Cursor& c = cursors_[k];
            c.offset = runs[k].offset;
            c.left = runs[k].entries;
            c.bytes.resize(std::min<uint64_t>(bufferEntries, std::max<uint64_t>(c.left, 1)) *
                           sorter.entrySize_);
            // An empty run stays out of the heap, and so does one whose first read fails; failed()
            // tells the two apart.
            if (refill(c)) heap_.push_back(headOf(uint32_t(k)));
        }
        // Builds the heap from the last parent up to the top: with 5 runs, slots 1 and 0 are
        // sifted.
        for (size_t k = heap_.size() / 2; k-- > 0;) siftDown(k);
    }

    bool failed() const { return failed_; }

    // The smallest entry left, or null at the end. It stays valid until the
    // next call.
    const char* next() {
        // The entry handed out last is passed only now: a refill at that time would have
        // overwritten the bytes the caller was still reading.
        if (taken_) {
            taken_ = false;
            Cursor& c = cursors_[heap_[0].cursor];
            ++c.position;
            if (c.position < c.inBuffer || refill(c)) {
                heap_[0] = headOf(heap_[0].cursor);
            } else {
                // The run is used up or could not be read, so the last head takes its place. A
                // failed read thus looks like a run's end, which is why callers must ask failed().
                heap_[0] = heap_.back();
                heap_.pop_back();
            }
            if (!heap_.empty()) siftDown(0);
        }
        if (heap_.empty()) return nullptr;
        taken_ = true;
        return cursors_[heap_[0].cursor].head(sorter_.entrySize_);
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
    // `high` and `low` describe the entry at the cursor's present position, so a new Head is
    // needed whenever that position moves.
    struct Head {
        uint64_t high, low;
        uint32_t cursor;
    };

    Head headOf(uint32_t cursor) const {
        Item item{};
        sorter_.setPrefix(item, cursors_[cursor].head(sorter_.entrySize_));
        return {item.high, item.low, cursor};
    }

    bool lower(const Head& a, const Head& b) const {
        if (a.high != b.high) return a.high < b.high;
        // For numbers `low` holds the raw bits, which do not order as the numbers do; less()
        // settles equal `high` values by record number.
        if (!sorter_.numeric_ && a.low != b.low) return a.low < b.low;
        const size_t size = sorter_.entrySize_;
        return sorter_.less(cursors_[a.cursor].head(size), cursors_[b.cursor].head(size));
    }

    // Smaller children move up into the gap, and the head that is sinking is written once, where
    // it comes to rest.
    void siftDown(size_t at) {
        const Head moving = heap_[at];
        const size_t size = heap_.size();
        while (true) {
            size_t child = 2 * at + 1;
            if (child >= size) break;
            if (child + 1 < size && lower(heap_[child + 1], heap_[child])) ++child;
            if (!lower(heap_[child], moving)) break;
            heap_[at] = heap_[child];
            at = child;
        }
        heap_[at] = moving;
    }

    // Overwrites the buffer from its start, so it may be called only when every entry in it has
    // been passed.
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
    std::vector<Head> heap_;  // a min-heap: the run with the smallest next entry first
    bool taken_ = false;      // the top's head was handed out and is still to be passed
    bool failed_ = false;
};

// capacity_ counts the entries of one buffer, each costing entrySize_ bytes and an Item; with a
// helper thread two buffers share the memory. It is at least 2, however little memory is given,
// and at most kEntryNumber, so that an entry's number fits in the bits of `at` that this mask
// keeps.
KeySorter::KeySorter(int keyLength, bool numeric, size_t memoryBytes, std::string directory,
                     bool background)
    : keyLength_(keyLength),
      numeric_(numeric),
      entrySize_(size_t(keyLength) + 4),
      memoryBytes_(memoryBytes),
      capacity_(std::clamp<size_t>(memoryBytes / (background ? 2 : 1) / (entrySize_ + sizeof(Item)),
                                   2, kEntryNumber)),
      directory_(std::move(directory)),
      background_(background) {
    // Started in the body, once the members the loop uses have been constructed.
    if (background_) thread_ = startHelperThread([this] { backgroundLoop(); });
}

KeySorter::~KeySorter() {
    if (thread_.joinable()) {
        {
            // A spill already asked for is still written before the thread ends, since
            // backgroundLoop returns only when spilling_ is false.
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

bool KeySorter::less(const char* a, const char* b) const {
    if (numeric_) {
        const double x = doubleOf(a), y = doubleOf(b);
        if (x != y) return x < y;
    } else if (const int order = std::memcmp(a, b, size_t(keyLength_)); order != 0) {
        return order < 0;
    }
    return recordOf(a, size_t(keyLength_)) < recordOf(b, size_t(keyLength_));
}

void KeySorter::setPrefix(Item& item, const char* entry) const {
    item.record = recordOf(entry, size_t(keyLength_));
    if (numeric_) {
        // The bits of a double, turned so that they order as the numbers do
        // (-0 as 0); `low` keeps the bits as they are, for the run.
        double value = doubleOf(entry);
        std::memcpy(&item.low, entry, 8);
        // Keeps this order in step with less(), to which -0 and 0 are equal; with its sign bit
        // left, -0 would sort first whatever its record number.
        if (value == 0) value = 0;
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        // Numbers without the sign bit get it set, the others have every bit turned: 1.0 (3FF0...)
        // becomes BFF0..., -1.0 (BFF0...) becomes 400F..., and -2.0 (C000...) becomes 3FFF..., the
        // lowest of the three.
        item.high = bits >> 63 ? ~bits : bits | uint64_t(1) << 63;
        return;
    }
    if (keyLength_ >= 16) {
        item.high = bigEndianAt(entry);
        item.low = bigEndianAt(entry + 8);
        // Marks a long key that is blank after byte 16: the item then holds all of it, and neither
        // comparing two such keys nor writing one reads the buffer.
        if (keyLength_ > 16 && allBlanks(entry + 16, size_t(keyLength_) - 16))
            item.at |= kBlankRest;
        return;
    }
    // All keys of a sorter have the same length, so the zero padding is equal in each and decides
    // nothing.
    char padded[16] = {};
    std::memcpy(padded, entry, size_t(keyLength_));
    item.high = bigEndianAt(padded);
    item.low = bigEndianAt(padded + 8);
}

bool KeySorter::before(const Buffer& buffer, const Item& a, const Item& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (numeric_) return a.record < b.record;
    if (a.low != b.low) return a.low < b.low;
    // Two marked keys with equal prefixes are equal. If only one is marked, the other's rest is
    // not blank, and the stored bytes must decide.
    if (keyLength_ > 16 && (a.at & b.at & kBlankRest) == 0) {
        const char* x = buffer.entries.data() + size_t(a.at & kEntryNumber) * entrySize_;
        const char* y = buffer.entries.data() + size_t(b.at & kEntryNumber) * entrySize_;
        if (const int order = std::memcmp(x + 16, y + 16, size_t(keyLength_) - 16); order != 0) {
            return order < 0;
        }
    }
    return a.record < b.record;
}

// Writes the entry of `item` to `out` (entrySize_ bytes): from the item
// alone where it holds the whole key, so that writing a sorted run reads
// the buffer in order or not at all.
void KeySorter::putEntry(const Buffer& buffer, const Item& item, char* out) const {
    const size_t keyLength = size_t(keyLength_);
    if (numeric_) {
        // `low` has the bits as they were added, so a -0 is written back as -0.
        std::memcpy(out, &item.low, 8);
    } else if (keyLength <= 16 || (item.at & kBlankRest) != 0) {
        char prefix[16];
        const uint64_t high = __builtin_bswap64(item.high), low = __builtin_bswap64(item.low);
        std::memcpy(prefix, &high, 8);
        std::memcpy(prefix + 8, &low, 8);
        std::memcpy(out, prefix, std::min<size_t>(keyLength, 16));
        if (keyLength > 16) std::memset(out + 16, ' ', keyLength - 16);
    } else {
        std::memcpy(out, buffer.entries.data() + size_t(item.at & kEntryNumber) * entrySize_,
                    keyLength);
    }
    for (size_t b = 0; b < 4; ++b) out[keyLength + b] = char(item.record >> (8 * b) & 0xFF);
}

// Only the items move; the entries stay in the order they were added and are found through `at`.
void KeySorter::sortBuffer(Buffer& buffer) const {
    std::sort(buffer.items.begin(), buffer.items.end(),
              [&](const Item& a, const Item& b) { return before(buffer, a, b); });
}

// The key's size is not looked at: keyLength_ bytes are copied from its start, so it must hold at
// least that many.
bool KeySorter::add(std::string_view key, uint32_t record, std::string& error) {
    return addConsecutive(key.data(), 1, record, error);
}

// The keys lie back to back, and key k gets record number firstRecord + k. On failure the keys
// taken before it stay in the sorter and in count_.
bool KeySorter::addConsecutive(const char* keys, size_t count, uint32_t firstRecord,
                               std::string& error) {
    const size_t keyLength = size_t(keyLength_);
    for (size_t k = 0; k < count;) {
        // Room is made only when another key needs it, so exactly capacity_ entries still sort
        // without a file.
        if (buffer_.items.size() == capacity_ && !makeRoom(error)) return false;
        // `entries` is sized ahead of `items`: with a capacity_ of 10000 it holds 4096, then 8192,
        // then 10000 entries. Writing a run clears only `items`, so a buffer used again keeps its
        // size.
        const size_t held = buffer_.entries.size() / entrySize_;
        if (buffer_.items.size() == held) {
            // The buffer grows as it fills, so that a small index takes
            // little memory.
            const size_t grown = std::min(capacity_, std::max<size_t>(4096, 2 * held));
            buffer_.entries.reserve(grown * entrySize_);
            buffer_.entries.resize(grown * entrySize_);
            buffer_.items.reserve(grown);
        }
        // As many as the buffer has room for.
        const size_t fitting =
            std::min(count - k, buffer_.entries.size() / entrySize_ - buffer_.items.size());
        for (const size_t end = k + fitting; k < end; ++k) {
            const uint32_t at = static_cast<uint32_t>(buffer_.items.size());
            const uint32_t record = firstRecord + uint32_t(k);
            char* stored = buffer_.entries.data() + size_t(at) * entrySize_;
            std::memcpy(stored, keys + k * keyLength, keyLength);
            for (size_t b = 0; b < 4; ++b) stored[keyLength + b] = char(record >> (8 * b) & 0xFF);
            Item item{0, 0, at, 0};
            setPrefix(item, stored);
            buffer_.items.push_back(item);
        }
        count_ += fitting;
    }
    return true;
}

bool KeySorter::makeRunFile(std::string& error) {
    if (runFile_) return true;
    runFile_ = std::make_unique<ScratchFile>();
    if (runFile_->create(directory_, error)) return true;
    // startReading takes a null runFile_ to mean that nothing was spilled, so a file that could
    // not be made must not stay.
    runFile_.reset();
    return false;
}

// Needs runFile_ made and no other thread using it or runs_. Write errors are not seen here: the
// callers learn of them from flush().
void KeySorter::writeRun(Buffer& buffer) {
    sortBuffer(buffer);
    const Run run{runFile_->size(), buffer.items.size()};
    // One entry more than fits in kGatherBytes, so that every full write exceeds that size:
    // entries of 34 bytes go out 30841 at a time, 1048594 bytes.
    const size_t perWrite = std::max<size_t>(1, kGatherBytes / entrySize_ + 1);
    std::vector<char> gathered(perWrite * entrySize_);
    size_t filled = 0;
    for (const Item& item : buffer.items) {
        putEntry(buffer, item, gathered.data() + filled * entrySize_);
        if (++filled == perWrite) {
            runFile_->write(std::string_view(gathered.data(), filled * entrySize_));
            filled = 0;
        }
    }
    runFile_->write(std::string_view(gathered.data(), filled * entrySize_));
    runs_.push_back(run);
    ++runsWritten_;
    buffer.items.clear();
}

bool KeySorter::makeRoom(std::string& error) {
    // The run file is made here, by the thread that adds, so that a failure
    // to make it is that add's.
    if (!makeRunFile(error)) return false;
    if (!background_) {
        writeRun(buffer_);
        return runFile_->flush(error);
    }
    // The helper may still be reading spilled_, so the swap has to wait. An error of that earlier
    // spill is reported by this add, one buffer late.
    waitForSpill();
    if (!spillError(error)) return false;
    std::swap(buffer_, spilled_);
    {
        // The swap needs no lock, as the helper touches spilled_ only while spilling_ is true;
        // setting the flag under the mutex hands the buffer over.
        const std::lock_guard<std::mutex> lock(mutex_);
        spilling_ = true;
    }
    changed_.notify_all();
    return true;
}

bool KeySorter::spillError(std::string& error) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (spillError_.empty()) return true;
    error = spillError_;
    return false;
}

void KeySorter::backgroundLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return spilling_ || stop_; });
        if (!spilling_) return;
        // Sorting and writing run unlocked; spilling_ alone keeps the adding thread away from the
        // buffer and the run file meanwhile.
        lock.unlock();
        std::string error;
        writeRun(spilled_);
        const bool written = runFile_->flush(error);
        lock.lock();
        // The first error is kept and never cleared, so every later makeRoom fails with it.
        if (!written && spillError_.empty()) spillError_ = error;
        spilling_ = false;
        changed_.notify_all();
    }
}

void KeySorter::waitForSpill() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !spilling_; });
}

// Merges the runs in groups into longer runs of a new run file.
bool KeySorter::mergeLevel(std::string& error) {
    // With 1 MiB this gives 16 runs at a time, and each run's buffer is a 17th of the memory:
    // 61680 bytes, or 1814 entries of 34 bytes.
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
        // A failed read ends the loop above like a normal end, so it must be ruled out before the
        // shortened run is recorded.
        if (merge.failed()) {
            error = "cannot read back a temporary file";
            return false;
        }
        merged.push_back({run.offset, (output->size() - run.offset) / entrySize_});
        ++runsWritten_;
    }
    if (!output->flush(error)) return false;
    // The file and the run list change together, since the new offsets hold only in the new file.
    // Each Merge that read the old file has ended with its group.
    runFile_ = std::move(output);
    runs_ = std::move(merged);
    ++mergePasses_;
    return true;
}

bool KeySorter::startReading(std::string& error) {
    if (background_) {
        waitForSpill();
        if (!spillError(error)) return false;
        // Swapping with an empty vector gives the memory back, which clear() would not; the merge
        // buffers are about to need it.
        std::vector<char>().swap(spilled_.entries);
        std::vector<Item>().swap(spilled_.items);
    }
    if (!runFile_) {
        // Everything fitted in the buffer: no file at all.
        sortBuffer(buffer_);
        inMemory_ = true;
        nextInMemory_ = 0;
        return true;
    }
    if (!buffer_.items.empty()) {
        writeRun(buffer_);
        if (!runFile_->flush(error)) return false;
    }
    std::vector<char>().swap(buffer_.entries);
    std::vector<Item>().swap(buffer_.items);
    const size_t fanIn = std::clamp<size_t>(memoryBytes_ / kRunBufferBytes, 2, kMostRunsMerged);
    // Each pass divides the number of runs by fanIn, rounding up: with a fanIn of 16, 300 runs
    // become 19, then 2, which the last merge takes.
    while (runs_.size() > fanIn) {
        if (!mergeLevel(error)) return false;
    }
    const size_t bufferEntries = std::max<size_t>(1, memoryBytes_ / (fanIn + 1) / entrySize_);
    merge_ = std::make_unique<Merge>(*this, *runFile_, runs_.data(), runs_.size(), bufferEntries);
    return true;
}

// False means the end or a failed read, which failed_ tells apart. `key` points into a buffer, is
// not NUL-terminated and, when merging, holds only until the next call.
bool KeySorter::next(const char*& key, uint32_t& record) {
    const char* entry = nullptr;
    if (inMemory_) {
        if (nextInMemory_ == buffer_.items.size()) return false;
        entry = buffer_.entries.data() +
                size_t(buffer_.items[nextInMemory_++].at & kEntryNumber) * entrySize_;
    } else {
        entry = merge_ ? merge_->next() : nullptr;
        // A run that cannot be read is dropped while the others go on, so entries may still be
        // returned after failed_ is set.
        if (merge_ && merge_->failed()) failed_ = true;
        if (entry == nullptr) return false;
    }
    key = entry;
    record = recordOf(entry, size_t(keyLength_));
    return true;
}

}  // namespace tarnwell
