#include "dbase/index_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "common/basic_text.h"
#include "dbase/dbase_status.h"
#include "dbase/format.h"

namespace tarnwell {

// The layout is in format.h. The root block is probed at both entry spacings
// to tell Xbase64's files apart.
//
// Nothing read is trusted: the header's block count and keys per block give
// way to the file's size and to what fits in a block; a key count beyond the
// block, a child pointer outside the file, a leaf entry naming record 0 fail
// the operation; the depth of a path is bounded (a cycle makes it endless)
// and so is the number of blocks one operation may visit (empty leaves could
// otherwise be walked forever).
//
// Blocks are read from the file's mapping. Another program that cuts the
// file inside a page leaves the rest of that page reading as zeros, with no
// fault: counts of 0, children of 0, records of 0. What reads so is checked
// against the file's size at that moment before it counts as damage of the
// file's own.

namespace {

constexpr size_t kBlockSize = ndx::kBlockSize;
constexpr size_t kMaximumDepth = 32;
constexpr int kVisitBudget = 4096;
// 32 MiB of blocks read when the file gives no views: a 1,000,000-key index
// whole. A full cache gives up one node for each new one, so a larger index
// never empties it. A mapped file needs no cache: its blocks are viewed in
// place, whatever the index's size.
constexpr size_t kCacheNodes = 65536;
constexpr int kEmptyLeaf = -1;
constexpr size_t kCacheLine = 64;
constexpr size_t kChildSize = 4;  // the child pointer that ends an interior node

// Eight bytes as a big-endian number: numbers compare as the bytes do in
// memcmp.
uint64_t bigEndian64(const unsigned char* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return __builtin_bswap64(value);
}

double storedDouble(const unsigned char* p) {
    double value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Whether `block` reads as a sound node when its entries stand `spacing` apart.
bool plausibleNode(const unsigned char* block, int spacing, int keyLength, uint32_t blockCount) {
    const uint32_t count = read32(block + ndx::kKeyCount);
    const uint32_t capacity = (kBlockSize - ndx::kFirstEntry) / spacing;
    const bool leaf = read32(block + ndx::kFirstEntry + ndx::kChild) == 0;
    const uint32_t entries = leaf ? count : count + 1;
    if (entries > capacity || spacing < keyLength + int(ndx::kEntryOverhead)) return false;
    for (uint32_t i = 0; i < entries; ++i) {
        const unsigned char* e = block + ndx::kFirstEntry + i * spacing;
        const uint32_t child = read32(e + ndx::kChild);
        if (leaf ? (child != 0 || read32(e + ndx::kRecordNumber) == 0)
                 : (child == 0 || child >= blockCount)) {
            return false;
        }
    }
    return true;
}

}  // namespace

struct IndexReader::Target {
    bool any = false;   // the empty key: every entry matches
    std::string text;   // character key, or the YYYYMMDD prefix of a date key
    double number = 0;  // numeric key
    // A character key read 8 bytes at a time: its first bytes (up to 8) as a
    // big-endian number and the mask that keeps them, when the stored keys
    // are at least 8 bytes long.
    bool wide = false;
    uint64_t head = 0;
    uint64_t headMask = 0;
};

int IndexReader::open(std::unique_ptr<RandomAccessFile> file, std::unique_ptr<IndexReader>& index) {
    unsigned char header[kBlockSize] = {};
    if (file->readAt(0, header, kBlockSize) < ndx::kExpression + 2) {
        return dbase_status::kNotAnIndex;
    }
    std::unique_ptr<IndexReader> reader(new IndexReader);
    reader->blockCount_ = static_cast<uint32_t>(
        std::min<uint64_t>((file->size() + kBlockSize - 1) / kBlockSize, UINT32_MAX));
    reader->root_ = read32(header + ndx::kRoot);
    reader->keyLength_ = static_cast<int>(read16(header + ndx::kKeyLength));
    const uint32_t keyType = read16(header + ndx::kKeyType);
    const int entrySize = static_cast<int>(read16(header + ndx::kEntrySize));
    const auto* expression = reinterpret_cast<const char*>(header + ndx::kExpression);
    reader->expression_.assign(expression, strnlen(expression, kBlockSize - ndx::kExpression));

    const int length = reader->keyLength_;
    const int packed = length + int(ndx::kEntryOverhead);  // entries with no padding
    const int room = int(kBlockSize - ndx::kFirstEntry);
    if (length < 1 || packed > room || keyType > ndx::kNumericKeys ||
        (keyType == ndx::kNumericKeys && length != 8) || entrySize < packed || entrySize > room ||
        reader->root_ == 0 || reader->root_ >= reader->blockCount_) {
        return dbase_status::kNotAnIndex;
    }
    reader->keyKind_ =
        keyType == ndx::kNumericKeys ? IndexKeyKind::Numeric : IndexKeyKind::Character;
    reader->spacing_ = entrySize;
    if (entrySize != packed) {
        unsigned char root[kBlockSize] = {};
        file->readAt(uint64_t(reader->root_) * kBlockSize, root, kBlockSize);
        if (!plausibleNode(root, entrySize, length, reader->blockCount_) &&
            plausibleNode(root, packed, length, reader->blockCount_)) {
            reader->spacing_ = packed;
        }
    }
    reader->viewsStopped_ = file->viewsStopped();
    reader->file_ = std::move(file);
    Node root;
    int budget = kVisitBudget;
    if (reader->loadNode(reader->root_, root, budget) != dbase_status::kOk) {
        return dbase_status::kNotAnIndex;
    }
    reader->rootKeys_ = root.count;
    // The root's children all in the file: a file that is no index at all
    // fails here, not at its first seek.
    for (int slot = 0; !root.leaf && slot <= root.count; ++slot) {
        const uint32_t child = reader->childOf(root, slot);
        if (child == 0 || child >= reader->blockCount_ || child == reader->root_) {
            return dbase_status::kNotAnIndex;
        }
    }
    index = std::move(reader);
    return dbase_status::kOk;
}

void IndexReader::setKeyKind(IndexKeyKind kind) {
    if (keyKind_ != IndexKeyKind::Character && kind != IndexKeyKind::Character) keyKind_ = kind;
}

int IndexReader::keyTextLength() const {
    switch (keyKind_) {
        case IndexKeyKind::Character:
            return keyLength_;
        case IndexKeyKind::Numeric:
            return kNumericKeyTextLength;
        case IndexKeyKind::Date:
            return kDateKeyTextLength;
    }
    return keyLength_;
}

// Block `number` as a node: viewed in the mapping when the file gives a view
// of the whole block, else read (and cached). A view that stopped while it
// was checked finds the file cut since the open.
int IndexReader::loadNode(uint32_t number, Node& node, int& budget) {
    if (--budget < 0) {
        return fault(dbase_status::kNotAnIndex, "a walk through it passes more than " +
                                                    std::to_string(kVisitBudget) +
                                                    " blocks (its blocks lead in a circle)");
    }
    if (number == 0) {
        return fault(dbase_status::kNotAnIndex, "an entry leads to block 0, its header");
    }
    // The root is checked at the open: a block past the end of the file is a
    // child of the index cut short.
    if (number >= blockCount_) {
        return fault(dbase_status::kFileCut, "block " + std::to_string(number) +
                                                 " lies past the end of the file, which holds " +
                                                 std::to_string(blockCount_) + " blocks");
    }
    const uint64_t offset = uint64_t(number) * kBlockSize;
    // The block was in the file at the open (the last one may be partial).
    const size_t held = static_cast<size_t>(std::min<uint64_t>(kBlockSize, file_->size() - offset));
    const char* view = held == kBlockSize ? file_->view(offset, kBlockSize) : nullptr;
    if (view != nullptr) {
        // The block's cache lines all asked for at once: the binary search
        // then waits for one memory round trip, not for one per line it
        // touches. A prefetch never faults, not even on a page a cut took.
        for (size_t line = 0; line < kBlockSize; line += kCacheLine) {
            __builtin_prefetch(view + line);
        }
        Node viewed;
        viewed.bytes = reinterpret_cast<const unsigned char*>(view);
        const int status = checkNode(number, viewed);
        if (viewsStopped()) {
            return fault(dbase_status::kFileCut, "the file was cut while it was read");
        }
        if (status != dbase_status::kOk) return status;
        node = std::move(viewed);
        return dbase_status::kOk;
    }
    if (viewsStopped()) return fault(dbase_status::kFileCut, "the file was cut while it was read");
    const auto cached = cache_.find(number);
    if (cached != cache_.end()) {
        node = cached->second;
        return dbase_status::kOk;
    }
    auto block = std::make_shared<Block>();
    block->fill(0);
    // A read that gives less than the block held at the open finds the file
    // cut since.
    const size_t got = file_->readAt(offset, block->data(), kBlockSize);
    if (got < held) {
        return fault(dbase_status::kFileCut,
                     "block " + std::to_string(number) + " was cut off since the index was opened");
    }
    if (got < ndx::kFirstEntry + 4) {
        return fault(dbase_status::kNotAnIndex, "block " + std::to_string(number) +
                                                    ", the last, holds only " +
                                                    std::to_string(got) + " bytes");
    }
    Node fresh;
    fresh.bytes = block->data();
    fresh.copy = std::move(block);
    const int status = checkNode(number, fresh);
    if (status != dbase_status::kOk) return status;
    if (cache_.size() >= kCacheNodes) cache_.erase(cache_.begin());
    cache_.emplace(number, fresh);
    node = std::move(fresh);
    return dbase_status::kOk;
}

// Sets the node's key count and kind: a count whose entries (and, in an
// interior node, the child pointer after them) overrun the block is damage.
// Its children are checked as they are followed (loadNode): a seek touches
// the few cache lines of its binary search, not the whole block.
int IndexReader::checkNode(uint32_t number, Node& node) {
    node.number = number;
    node.leaf = read32(node.bytes + ndx::kFirstEntry + ndx::kChild) == 0;
    const size_t room = kBlockSize - ndx::kFirstEntry - (node.leaf ? 0 : kChildSize);
    const uint32_t most = static_cast<uint32_t>(room / spacing_);
    const uint32_t stored = read32(node.bytes + ndx::kKeyCount);
    if (stored > most) {
        return fault(dbase_status::kNotAnIndex,
                     "block " + std::to_string(number) + " counts " + std::to_string(stored) +
                         " keys, more than a block holds (" + std::to_string(most) + ")");
    }
    node.count = static_cast<int>(stored);
    // A node that names itself as its first child is a loop at once.
    if (!node.leaf && childOf(node, 0) == number) {
        return fault(dbase_status::kNotAnIndex,
                     "block " + std::to_string(number) + " leads to itself");
    }
    return node.leaf && node.count == 0 ? checkEmptyLeaf(node) : dbase_status::kOk;
}

// A leaf without keys is sound where a writer left one, but it is also what
// the zeros of a page cut off read as; and a root without keys where it had
// some at the open is no longer the index opened.
int IndexReader::checkEmptyLeaf(const Node& node) {
    if (node.number == root_ && rootKeys_ > 0) {
        return fault(dbase_status::kNotAnIndex, "its root, block " + std::to_string(root_) +
                                                    ", holds no keys, where it held " +
                                                    std::to_string(rootKeys_) +
                                                    " when the index was opened");
    }
    const std::optional<uint64_t> now = sizeSinceCut();
    return now.has_value() ? cut(*now) : dbase_status::kOk;
}

// A leaf entry names a record from 1 on: record 0 is none.
int IndexReader::checkEntry(const Node& node, int slot) {
    if (read32(entry(node, slot) + ndx::kRecordNumber) != 0) return dbase_status::kOk;
    return fault(dbase_status::kNotAnIndex,
                 "an entry of block " + std::to_string(node.number) + " names record 0");
}

std::optional<uint64_t> IndexReader::sizeSinceCut() const {
    const std::optional<uint64_t> now = file_->currentSize();
    if (now.has_value() && *now < file_->size()) return now;
    return std::nullopt;
}

int IndexReader::cut(uint64_t size) {
    damage_ = "the file is " + std::to_string(size) + " bytes long now, " +
              std::to_string(file_->size()) + " when it was opened";
    return dbase_status::kFileCut;
}

int IndexReader::fault(int status, std::string what) {
    const std::optional<uint64_t> now = sizeSinceCut();
    if (now.has_value()) return cut(*now);
    damage_ = std::move(what);
    return status;
}

uint32_t IndexReader::childOf(const Node& node, int slot) const {
    return read32(entry(node, slot) + ndx::kChild);
}

int IndexReader::compare(const unsigned char* key, const Target& target) const {
    if (target.any) return 0;
    switch (keyKind_) {
        case IndexKeyKind::Character: {
            if (target.wide) {
                const uint64_t head = bigEndian64(key) & target.headMask;
                if (head != target.head) return head < target.head ? -1 : 1;
                if (target.text.size() <= 8) return 0;
                return std::memcmp(key + 8, target.text.data() + 8, target.text.size() - 8);
            }
            return std::memcmp(key, target.text.data(), target.text.size());
        }
        case IndexKeyKind::Numeric: {
            const double value = storedDouble(key);
            if (std::isnan(value) || value < target.number) return -1;
            return value > target.number ? 1 : 0;
        }
        case IndexKeyKind::Date: {
            char digits[8];
            dateKeyDigits(storedDouble(key), digits);
            return std::memcmp(digits, target.text.data(), target.text.size());
        }
    }
    return 0;
}

// The first slot below `end` whose key is not below the target, else `end`.
int IndexReader::firstNotBelow(const Node& node, int end, const Target& target) const {
    int low = 0, high = end;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (compare(entry(node, middle) + ndx::kKey, target) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// All leaves of a sound index stand at one depth. The first leaf reached sets
// it; a leaf anywhere else, or an interior node at or below it, is damage (a
// child pointer that leads back up the tree or across into another level).
bool IndexReader::atLeafDepth(size_t depth, bool leaf) {
    if (leafDepth_ == 0) {
        if (leaf) leafDepth_ = depth;
        return true;
    }
    return leaf ? depth == leafDepth_ : depth < leafDepth_;
}

int IndexReader::tooDeep() {
    return fault(dbase_status::kNotAnIndex, "its tree is more than " +
                                                std::to_string(kMaximumDepth) +
                                                " levels deep (its blocks lead in a circle)");
}

int IndexReader::outOfLevel(const Node& node, size_t depth) {
    return fault(dbase_status::kNotAnIndex,
                 "block " + std::to_string(node.number) +
                     (node.leaf ? ", a leaf," : ", an interior block,") + " stands at level " +
                     std::to_string(depth) + "; the tree's leaves are at level " +
                     std::to_string(leafDepth_) + " (its blocks lead back up the tree)");
}

// Pushes the path from `block` down to its first (direction > 0) or last
// leaf entry. Returns 0, kEmptyLeaf when that leaf has no keys (the interior
// levels stay pushed, so that the walk can go on beside it), or 120.
int IndexReader::descendToEdge(Path& path, uint32_t block, int direction, int& budget) {
    while (true) {
        if (path.size() >= kMaximumDepth) return tooDeep();
        Node node;
        const int status = loadNode(block, node, budget);
        if (status != dbase_status::kOk) return status;
        if (!atLeafDepth(path.size() + 1, node.leaf)) return outOfLevel(node, path.size() + 1);
        if (node.leaf) {
            if (node.count == 0) return kEmptyLeaf;
            const int slot = direction > 0 ? 0 : node.count - 1;
            path.push_back({std::move(node), slot});
            return dbase_status::kOk;
        }
        const int slot = direction > 0 ? 0 : node.count;
        block = childOf(node, slot);
        path.push_back({std::move(node), slot});
    }
}

// From a path whose last level is an interior node already used up to its
// slot, finds the next (or previous) leaf entry. Returns 0, 123 or 120.
int IndexReader::climbAndDescend(Path& path, int direction, int& budget) {
    while (!path.empty()) {
        Level& top = path.back();
        const int next = top.slot + (direction > 0 ? 1 : -1);
        if (next < 0 || next > top.node.count) {
            path.pop_back();
            continue;
        }
        top.slot = next;
        const int status = descendToEdge(path, childOf(top.node, next), direction, budget);
        if (status != kEmptyLeaf) return status;
    }
    return dbase_status::kNoMoreEntries;
}

int IndexReader::edgeEntry(int direction, std::string& foundKey, uint32_t& record) {
    Path path;
    int budget = kVisitBudget;
    int status = descendToEdge(path, root_, direction, budget);
    if (status == kEmptyLeaf) status = climbAndDescend(path, direction, budget);
    if (status != dbase_status::kOk) {
        if (status == dbase_status::kNoMoreEntries) {
            path_.clear();
            position_ = direction > 0 ? Position::AfterLast : Position::BeforeFirst;
        }
        return status;
    }
    status = checkEntry(path.back().node, path.back().slot);
    if (status != dbase_status::kOk) return status;
    path_ = std::move(path);
    position_ = Position::AtEntry;
    report(foundKey, record);
    return dbase_status::kOk;
}

void IndexReader::report(std::string& foundKey, uint32_t& record) const {
    const Level& leaf = path_.back();
    const unsigned char* e = entry(leaf.node, leaf.slot);
    record = read32(e + ndx::kRecordNumber);
    const unsigned char* key = e + ndx::kKey;
    switch (keyKind_) {
        case IndexKeyKind::Character:
            foundKey.assign(reinterpret_cast<const char*>(key), keyLength_);
            break;
        case IndexKeyKind::Numeric:
            foundKey = numericKeyText(storedDouble(key));
            break;
        case IndexKeyKind::Date:
            foundKey = dateKeyText(storedDouble(key));
            break;
    }
}

// A seek or step reads the nodes it views while another program may cut the
// file: once the views stopped, what it read may have been zeros, and the
// index is cut in any case.
int IndexReader::seek(std::string_view key, std::string& foundKey, uint32_t& record) {
    if (viewsStopped()) return forgetPosition();
    const int status = seekNodes(key, foundKey, record);
    return viewsStopped() ? forgetPosition() : status;
}

int IndexReader::step(int direction, std::string& foundKey, uint32_t& record) {
    if (viewsStopped()) return forgetPosition();
    const int status = stepNodes(direction, foundKey, record);
    return viewsStopped() ? forgetPosition() : status;
}

int IndexReader::forgetPosition() {
    path_.clear();
    position_ = Position::Unset;
    fault(dbase_status::kFileCut, "the file was cut while it was read");
    return dbase_status::kFileCut;
}

int IndexReader::seekNodes(std::string_view key, std::string& foundKey, uint32_t& record) {
    if (key.size() > size_t(keyTextLength())) return dbase_status::kKeyTooLong;
    Target target;
    switch (keyKind_) {
        case IndexKeyKind::Character:
            target.any = key.empty();
            target.text = key;
            if (keyLength_ >= 8 && !key.empty()) {
                unsigned char head[8] = {};
                const size_t size = std::min<size_t>(key.size(), 8);
                std::memcpy(head, key.data(), size);
                target.wide = true;
                target.head = bigEndian64(head);
                target.headMask = size == 8 ? ~uint64_t(0) : ~(~uint64_t(0) >> (8 * size));
            }
            break;
        case IndexKeyKind::Numeric:
            target.any = trimBlanks(key).empty();
            if (!target.any && !readsAsNumber(key)) return dbase_status::kKeyNotFound;
            target.number = numericValue(key);
            break;
        case IndexKeyKind::Date: {
            target.any = trimBlanks(key).empty();
            const auto prefix = dateKeyPrefix(key);
            if (!target.any && !prefix) return dbase_status::kKeyNotFound;
            if (prefix) target.text = *prefix;
            break;
        }
    }

    Path& path = scratch_;  // its room is kept from seek to seek
    path.clear();
    int budget = kVisitBudget;
    uint32_t block = root_;
    while (true) {
        if (path.size() >= kMaximumDepth) return tooDeep();
        Node node;
        const int status = loadNode(block, node, budget);
        if (status != dbase_status::kOk) return status;
        if (!atLeafDepth(path.size() + 1, node.leaf)) return outOfLevel(node, path.size() + 1);
        const int slot = firstNotBelow(node, node.count, target);
        if (node.leaf) {
            path.push_back({std::move(node), slot});
            break;
        }
        block = childOf(node, slot);
        path.push_back({std::move(node), slot});
    }
    // Interior keys that understate their subtree can leave the search past the
    // leaf's last key: the match, if any, is then the next entry.
    if (path.back().slot >= path.back().node.count) {
        path.pop_back();
        const int status = climbAndDescend(path, +1, budget);
        if (status == dbase_status::kNoMoreEntries) return dbase_status::kKeyNotFound;
        if (status != dbase_status::kOk) return status;
    }
    // A character key must match; a number or a date finds the first entry at
    // or after it, so that only a value past the last entry finds nothing.
    const Level& leaf = path.back();
    const int status = checkEntry(leaf.node, leaf.slot);
    if (status != dbase_status::kOk) return status;
    if (keyKind_ == IndexKeyKind::Character &&
        compare(entry(leaf.node, leaf.slot) + ndx::kKey, target) != 0) {
        return dbase_status::kKeyNotFound;
    }
    std::swap(path_, path);
    position_ = Position::AtEntry;
    report(foundKey, record);
    return dbase_status::kOk;
}

int IndexReader::stepNodes(int direction, std::string& foundKey, uint32_t& record) {
    switch (position_) {
        case Position::Unset:
            return edgeEntry(direction, foundKey, record);
        case Position::BeforeFirst:
            return direction > 0 ? edgeEntry(+1, foundKey, record) : dbase_status::kNoMoreEntries;
        case Position::AfterLast:
            return direction < 0 ? edgeEntry(-1, foundKey, record) : dbase_status::kNoMoreEntries;
        case Position::AtEntry:
            break;
    }
    Level& leaf = path_.back();
    const int next = leaf.slot + (direction > 0 ? 1 : -1);
    if (next >= 0 && next < leaf.node.count) {
        const int status = checkEntry(leaf.node, next);
        if (status != dbase_status::kOk) return status;
        leaf.slot = next;
        report(foundKey, record);
        return dbase_status::kOk;
    }
    Path& path = scratch_;
    path = path_;
    path.pop_back();
    int budget = kVisitBudget;
    const int status = climbAndDescend(path, direction, budget);
    if (status == dbase_status::kNoMoreEntries) {
        path_.clear();
        position_ = direction > 0 ? Position::AfterLast : Position::BeforeFirst;
    }
    if (status != dbase_status::kOk) return status;
    const int entryStatus = checkEntry(path.back().node, path.back().slot);
    if (entryStatus != dbase_status::kOk) return entryStatus;
    std::swap(path_, path);
    report(foundKey, record);
    return dbase_status::kOk;
}

}  // namespace tarnwell
