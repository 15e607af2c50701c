// Seeking and stepping through a dBASE III index (.NDX).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbase/format.h"
#include "dbase/index_keys.h"
#include "files/files.h"

namespace tarnwell {

class IndexReader {
public:
    // Reads and checks the header of `file` and its root block. Returns 0, or
    // 120 when the file is not a dBASE III index. A character index (type 0)
    // gets IndexKeyKind::Character, a type 1 index IndexKeyKind::Numeric until
    // setKeyKind says otherwise.
    static int open(std::unique_ptr<RandomAccessFile> file, std::unique_ptr<IndexReader>& index);

    // The key expression as stored, up to its first NUL.
    const std::string& expression() const { return expression_; }
    IndexKeyKind keyKind() const { return keyKind_; }
    const RandomAccessFile& file() const { return *file_; }
    // Only a numeric index can become a date index: its keys are Julian days.
    void setKeyKind(IndexKeyKind kind);

    // The length of every key text returned: the stored key length for a
    // character index, the length of the text form for the others.
    int keyTextLength() const;

    // Seeks the first entry that `key` matches and makes it the current entry.
    // A character key matches the entries whose first key.size() bytes equal
    // it. A numeric key matches the first entry of its value or above; a date
    // key the first entry whose YYYYMMDD form is not below dateKeyPrefix(key)
    // (1990 finds the first date in 1990 or later). An empty (or, for numeric
    // and date keys, blank) key matches the first entry. Returns 0 and the
    // entry's key text and record number, or 125 for a key longer than
    // keyTextLength(), 122 when nothing matches (for numbers and dates: the
    // key is past the last entry, or is not a date), 120 for a damaged index,
    // 114 for one cut short (a block it points to is past the end of the
    // file, or was cut off since the open); on failure the results and the
    // current entry stay.
    int seek(std::string_view key, std::string& foundKey, uint32_t& record);

    // Moves one entry forwards (direction > 0) or backwards. Returns 0 and the
    // entry's key text and record number, or 123 at the end (the current
    // position is then beyond that end, and a step back gives the last or
    // first entry), or 120 for a damaged index, 114 for one cut short (as
    // seek). Before any seek, forwards gives the first entry and backwards
    // the last.
    //
    // Both read the blocks of a mapped file in place. Once another program
    // cut the file under the mapping, they return 114 (the results may then
    // have changed) and every later call does too.
    int step(int direction, std::string& foundKey, uint32_t& record);

    // What the latest seek or step that returned 114 or 120 found, for the
    // sysop: "block 9 lies past the end of the file, which holds 8 blocks",
    // "block 3 counts 4294967295 keys, more than a block holds (31)", "an
    // entry of block 2 names record 0", "the file is 512 bytes long now,
    // 4096 when it was opened". Empty before any.
    //
    // A seek or step never hands out what a sound index cannot hold: an
    // entry that names record 0, a block whose key count overruns it, a
    // child outside the file, a root left without keys; nor the zeros that
    // a page cut off reads as. Each is 120, or 114 once the file is shorter
    // than it was at the open, whatever else was found.
    const std::string& damage() const { return damage_; }

private:
    using Block = std::array<unsigned char, ndx::kBlockSize>;
    // A block checked as a node: its bytes are a view of the file's mapping
    // (no copy, no system call, no cache: the page cache holds them) or,
    // when the file gives no views, a copy read from the file and cached.
    struct Node {
        const unsigned char* bytes = nullptr;  // kBlockSize bytes
        std::shared_ptr<const Block> copy;     // owns `bytes` when they were read
        uint32_t number = 0;                   // the block's number in the file
        int count = 0;  // keys; an interior node has one more child in slot `count`
        bool leaf = false;
    };
    struct Level {
        Node node;
        int slot;
    };
    using Path = std::vector<Level>;
    enum class Position { Unset, AtEntry, BeforeFirst, AfterLast };
    struct Target;

    IndexReader() = default;

    int seekNodes(std::string_view key, std::string& foundKey, uint32_t& record);
    int stepNodes(int direction, std::string& foundKey, uint32_t& record);
    // After a cut seen under a seek or step: 114, and no current entry.
    int forgetPosition();
    int loadNode(uint32_t number, Node& node, int& budget);
    int checkNode(uint32_t number, Node& node);
    int checkEmptyLeaf(const Node& node);
    int checkEntry(const Node& node, int slot);
    // Notes what was found wrong; returns `status`, or 114 when the file is
    // shorter now than at the open (what was found is then its zeros).
    int fault(int status, std::string what);
    // The file's size now when it is shorter than at the open (one system
    // call), else nothing.
    std::optional<uint64_t> sizeSinceCut() const;
    int cut(uint64_t size);
    // True once the file's views stopped: another program cut the mapped
    // file and a view touched what it cut off (see RandomAccessFile::view).
    bool viewsStopped() const {
        return viewsStopped_ != nullptr && viewsStopped_->load(std::memory_order_acquire);
    }
    const unsigned char* entry(const Node& node, int slot) const {
        return node.bytes + ndx::kFirstEntry + static_cast<size_t>(slot) * spacing_;
    }
    uint32_t childOf(const Node& node, int slot) const;
    int compare(const unsigned char* key, const Target& target) const;
    int firstNotBelow(const Node& node, int end, const Target& target) const;
    int descendToEdge(Path& path, uint32_t block, int direction, int& budget);
    bool atLeafDepth(size_t depth, bool leaf);
    int tooDeep();
    int outOfLevel(const Node& node, size_t depth);
    int climbAndDescend(Path& path, int direction, int& budget);
    int edgeEntry(int direction, std::string& foundKey, uint32_t& record);
    void report(std::string& foundKey, uint32_t& record) const;

    std::unique_ptr<RandomAccessFile> file_;
    uint32_t blockCount_ = 0;  // whole or partial blocks in the file
    uint32_t root_ = 0;
    int rootKeys_ = 0;  // the root's key count at the open
    int keyLength_ = 0;
    int spacing_ = 0;  // distance between entries
    std::string expression_;
    IndexKeyKind keyKind_ = IndexKeyKind::Character;

    const std::atomic<bool>* viewsStopped_ = nullptr;
    std::unordered_map<uint32_t, Node> cache_;  // blocks read, when the file gives no views
    Path path_;  // root first; the last level is a leaf at the current entry
    Path scratch_;  // the path a seek or step builds before it becomes path_
    Position position_ = Position::Unset;
    size_t leafDepth_ = 0;  // levels from the root to a leaf, once a leaf was reached
    std::string damage_;
};

}  // namespace tarnwell
