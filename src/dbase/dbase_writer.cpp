#include "dbase/dbase_writer.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "common/basic_text.h"
#include "common/cp437.h"
#include "dbase/build_stamp.h"
#include "dbase/format.h"
#include "dbase/helper_thread.h"
#include "dbase/index_keys.h"
#include "dbase/key_expression.h"
#include "dbase/key_sorter.h"
#include "dbase/value_encoding.h"
#include "dbase/write_behind.h"
#include "files/output_folder.h"
#include "files/temporary_file.h"

namespace tarnwell {

// The layouts written here are those of format.h, in the form dBASE III
// itself writes:
// version 03h or 83h, a memo file whose memos start on block boundaries and
// end with 1Ah 1Ah, indexes with the rounded entry size and the field name as
// key expression (UPPER(NAME) for an index in any case).

namespace {

constexpr size_t kMemoBlockSize = dbt::kBlockSize;

std::string replaceExtension(const std::string& path, const std::string& extension) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path.substr(0, dot)
                                 : path;
    // Keep the case of the table's extension: x.dbf gets x.dbt.
    const bool lower = dot != std::string::npos && dot + 1 < path.size() &&
                       std::islower(static_cast<unsigned char>(path[dot + 1]));
    std::string result = base + ".";
    for (char c : extension) result += lower ? char(std::tolower(c)) : c;
    return result;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string doubleBytes(double value) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

std::string tableHeader(const DatabaseSpec& plan, uint32_t records, bool withMemo) {
    uint32_t recordLength = 1;
    for (const FieldSpec& f : plan.fields) recordLength += f.width;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string header;
    header += char(withMemo ? dbf::kVersionWithMemo : dbf::kVersionTable);
    header += char(local.tm_year);  // years since 1900, as dBASE III writes it
    header += char(local.tm_mon + 1);
    header += char(local.tm_mday);
    append32(header, records);
    append16(header, uint32_t(dbf::kHeaderSize + dbf::kDescriptorSize * plan.fields.size() + 1));
    append16(header, recordLength);
    header.resize(dbf::kHeaderSize, '\0');
    for (const FieldSpec& f : plan.fields) {
        std::string descriptor(dbf::kDescriptorSize, '\0');
        std::memcpy(descriptor.data() + dbf::kFieldName, f.name.data(),
                    std::min<size_t>(f.name.size(), dbf::kFieldNameSize - 1));
        descriptor[dbf::kFieldType] = f.type;
        descriptor[dbf::kFieldLength] = char(f.width);
        descriptor[dbf::kFieldDecimals] = char(f.decimals);
        header += descriptor;
    }
    header += dbf::kDescriptorsEnd;
    return header;
}

struct PlannedIndex {
    std::string path;
    size_t field;
    size_t offset;  // of the field in the record
    bool anyCase;
    std::vector<IndexEntry> entries;
};

std::string keyExpressionOf(const FieldSpec& field, bool anyCase) {
    return anyCase ? upperCasedKeyExpression(field.name) : field.name;
}

bool planIndexes(const DatabaseSpec& plan, std::vector<PlannedIndex>& plans, std::string& error) {
    for (const IndexSpec& index : plan.indexes) {
        const std::string name = upperCase(index.field);
        size_t field = 0;
        while (field < plan.fields.size() && plan.fields[field].name != name) ++field;
        if (field == plan.fields.size()) {
            error = "index on " + index.field + ": the table has no such field";
            return false;
        }
        const FieldSpec& f = plan.fields[field];
        if (f.type == 'M' || (f.type == 'C' && f.width > ndx::kMaximumKeyLength)) {
            error = "index on " + name + ": " +
                    (f.type == 'M' ? std::string("a memo field cannot be indexed")
                                   : std::string("keys are at most 100 characters"));
            return false;
        }
        if (index.anyCase && f.type != 'C') {
            error = "index on " + name + " in any case: only a character field has letters ";
            error += "to upper-case, and " + name + " is of type " + std::string(1, f.type);
            return false;
        }
        const std::string path =
            index.path.empty() ? folderOf(plan.tablePath) + name + ".NDX" : index.path;
        size_t offset = 1;
        for (size_t k = 0; k < field; ++k) offset += plan.fields[k].width;
        plans.push_back({path, field, offset, index.anyCase, {}});
    }
    return true;
}

// The stamp of a build: the plan's, or fresh random bytes.
std::string stampOf(const DatabaseSpec& plan) {
    return plan.buildStamp.size() == kBuildStampSize ? plan.buildStamp : newBuildStamp();
}

std::string indexKey(const FieldSpec& field, const std::string& stored, bool anyCase) {
    if (anyCase) return upperCase(stored);
    if (field.type == 'N') return doubleBytes(numericValue(stored));
    if (field.type == 'D') {
        int year, month, day;
        if (!parseDate(stored, year, month, day)) return doubleBytes(0);
        return doubleBytes(double(julianDay(year, month, day)));
    }
    return stored;
}

}  // namespace

namespace {

// The header block of an index whose root and block count are known.
std::string indexHeader(int keyLength, bool numeric, std::string_view expression, uint32_t root,
                        uint32_t blockCount) {
    const uint32_t entrySize = ndx::roundedEntrySize(keyLength);
    std::string header(ndx::kBlockSize, '\0');
    write32(header, ndx::kRoot, root);
    write32(header, ndx::kBlockCount, blockCount);
    write16(header, ndx::kKeyLength, keyLength);
    write16(header, ndx::kKeysPerBlock, (ndx::kBlockSize - ndx::kFirstEntry) / entrySize);
    write16(header, ndx::kKeyType, numeric ? ndx::kNumericKeys : ndx::kCharacterKeys);
    write16(header, ndx::kEntrySize, entrySize);
    header.replace(ndx::kExpression, std::min<size_t>(expression.size(), 200),
                   expression.substr(0, 200));
    return header;
}

// Index order: bytewise or by value, equal keys by record number.
void sortEntries(std::vector<IndexEntry>& entries, bool numeric) {
    const auto before = [numeric](const IndexEntry& a, const IndexEntry& b) {
        if (numeric) {
            double x, y;
            std::memcpy(&x, a.key.data(), 8);
            std::memcpy(&y, b.key.data(), 8);
            if (x != y) return x < y;
        } else if (const int order = a.key.compare(b.key); order != 0) {
            return order < 0;
        }
        return a.record < b.record;
    };
    std::sort(entries.begin(), entries.end(), before);
}

// The bytes of a whole index file: the header, then the leaves from block 1
// on, then each interior level up to the root, which comes last.
std::string indexFileBytes(int keyLength, bool numeric, std::string_view expression,
                           std::vector<IndexEntry> entries) {
    sortEntries(entries, numeric);

    const uint32_t entrySize = ndx::roundedEntrySize(keyLength);
    const uint32_t perBlock = (ndx::kBlockSize - ndx::kFirstEntry) / entrySize;
    struct Node {
        uint32_t block;
        std::string greatest;
    };
    std::vector<std::string> blocks;  // block k + 1
    std::vector<Node> level;

    auto newBlock = [&](uint32_t count) {
        blocks.emplace_back(ndx::kBlockSize, '\0');
        write32(blocks.back(), ndx::kKeyCount, count);
        return blocks.size();  // its block number
    };
    auto putEntry = [&](std::string& b, uint32_t slot, uint32_t child, uint32_t record,
                        const std::string& key) {
        const size_t at = ndx::kFirstEntry + slot * entrySize;
        write32(b, at + ndx::kChild, child);
        write32(b, at + ndx::kRecordNumber, record);
        b.replace(at + ndx::kKey, key.size(), key);
    };
    // Spreads n items over the fewest groups of at most `most`, as evenly as
    // possible, so that no interior node is left with a single child.
    auto groups = [](size_t n, size_t most) {
        const size_t count = std::max<size_t>(1, (n + most - 1) / most);
        std::vector<size_t> sizes(count, n / count);
        for (size_t i = 0; i < n % count; ++i) ++sizes[i];
        return sizes;
    };

    size_t next = 0;
    for (size_t size : groups(entries.size(), perBlock)) {
        const uint32_t number = static_cast<uint32_t>(newBlock(static_cast<uint32_t>(size)));
        for (size_t slot = 0; slot < size; ++slot, ++next) {
            putEntry(blocks.back(), static_cast<uint32_t>(slot), 0, entries[next].record,
                     entries[next].key);
        }
        level.push_back({number, size ? entries[next - 1].key : std::string(keyLength, ' ')});
    }
    while (level.size() > 1) {
        std::vector<Node> upper;
        size_t child = 0;
        for (size_t size : groups(level.size(), perBlock)) {
            const uint32_t number =
                static_cast<uint32_t>(newBlock(static_cast<uint32_t>(size - 1)));
            for (size_t slot = 0; slot < size; ++slot, ++child) {
                const bool last = slot + 1 == size;
                putEntry(blocks[number - 1], static_cast<uint32_t>(slot), level[child].block, 0,
                         last ? std::string() : level[child].greatest);
            }
            upper.push_back({number, level[child - 1].greatest});
        }
        level = std::move(upper);
    }

    std::string header = indexHeader(keyLength, numeric, expression, level.front().block,
                                     static_cast<uint32_t>(blocks.size() + 1));
    std::string bytes = header;
    for (const std::string& b : blocks) bytes += b;
    return bytes;
}

}  // namespace

namespace {

constexpr size_t kDefaultSortMemory = 96u << 20;
// Upper-level nodes wait in a buffer of this size before they are written.
constexpr size_t kLevelBufferBytes = 64 * 1024;

// Writes an index tree from its entries in index order. The tree has the
// shape indexFileBytes gives it (the same groups on every level), and that
// shape follows from the number of entries alone: so every node's block
// number is known before it is written, each level is written into its own
// stretch of the file as its nodes fill, and only the one node each level is
// filling is held in memory.
class IndexTreeWriter {
public:
    IndexTreeWriter(TemporaryFile& file, int keyLength, uint64_t entries)
        : file_(file), keyLength_(keyLength), entrySize_(ndx::roundedEntrySize(keyLength)) {
        const uint32_t perBlock = (ndx::kBlockSize - ndx::kFirstEntry) / entrySize_;
        uint64_t items = entries;
        uint64_t base = 1;
        while (true) {
            Level level;
            level.items = items;
            level.nodes = std::max<uint64_t>(1, (items + perBlock - 1) / perBlock);
            level.base = base;
            level.node.assign(ndx::kBlockSize, '\0');
            levels_.push_back(std::move(level));
            base += levels_.back().nodes;
            if (levels_.back().nodes == 1) break;
            items = levels_.back().nodes;
        }
        blockCount_ = base;
    }

    // The next entry of a leaf.
    void addEntry(const char* key, uint32_t record) {
        Level& leaves = levels_.front();
        putEntry(leaves, 0, record, key);
        if (++leaves.slot == sizeOf(leaves)) {
            leaves.greatest.assign(key, size_t(keyLength_));
            closeNode(0);
        }
    }

    // Writes the header and what the levels hold. The index of no entries
    // is one empty leaf.
    void finish(bool numeric, std::string_view expression, const std::string& stamp) {
        if (levels_.front().items == 0) closeNode(0);
        for (Level& level : levels_) flush(level);
        std::string header = indexHeader(keyLength_, numeric, expression,
                                         static_cast<uint32_t>(levels_.back().base),
                                         static_cast<uint32_t>(blockCount_));
        header.replace(ndx::kBuildStamp, stamp.size(), stamp);
        file_.writeAt(0, header);
    }

private:
    struct Level {
        uint64_t items = 0;  // entries of the leaves, children of the others
        uint64_t nodes = 0;
        uint64_t base = 0;   // the block of its first node
        uint64_t done = 0;   // nodes completed
        uint32_t slot = 0;   // entries in the node being filled
        std::string node;    // the node being filled
        std::string greatest;  // of the node being filled so far
        std::string waiting;   // completed nodes not yet written
        uint64_t waitingFrom = 0;  // the first of them
    };

    // The entries of the level's node being filled: the fewest nodes, as
    // even as can be, the larger ones first.
    static uint64_t sizeOf(const Level& level) {
        return level.items / level.nodes + (level.done < level.items % level.nodes ? 1 : 0);
    }

    void putEntry(Level& level, uint32_t child, uint32_t record, const char* key) {
        const size_t at = ndx::kFirstEntry + size_t(level.slot) * entrySize_;
        write32(level.node, at + ndx::kChild, child);
        write32(level.node, at + ndx::kRecordNumber, record);
        if (key != nullptr)
            std::memcpy(level.node.data() + at + ndx::kKey, key, size_t(keyLength_));
    }

    // A child of an upper level: its block and greatest key. The node's last
    // child keeps no key.
    void addChild(size_t depth, uint64_t block, const std::string& greatest) {
        Level& level = levels_[depth];
        const bool last = level.slot + 1 == sizeOf(level);
        putEntry(level, static_cast<uint32_t>(block), 0, last ? nullptr : greatest.data());
        level.greatest = greatest;
        ++level.slot;
        if (last) closeNode(depth);
    }

    void closeNode(size_t depth) {
        Level& level = levels_[depth];
        write32(level.node, ndx::kKeyCount, depth == 0 ? level.slot : level.slot - 1);
        if (level.waiting.empty()) level.waitingFrom = level.done;
        level.waiting += level.node;
        const uint64_t block = level.base + level.done;
        ++level.done;
        level.slot = 0;
        level.node.assign(ndx::kBlockSize, '\0');
        if (level.waiting.size() >= kLevelBufferBytes) flush(level);
        if (depth + 1 < levels_.size()) {
            const std::string greatest = std::move(level.greatest);
            level.greatest.clear();
            addChild(depth + 1, block, greatest);
        }
    }

    void flush(Level& level) {
        if (level.waiting.empty()) return;
        file_.writeAt((level.base + level.waitingFrom) * ndx::kBlockSize, level.waiting);
        level.waiting.clear();
    }

    TemporaryFile& file_;
    int keyLength_;
    uint32_t entrySize_;
    std::vector<Level> levels_;  // the leaves first, the root last
    uint64_t blockCount_ = 0;    // the header included
};

}  // namespace

bool writeIndexFile(const std::string& path, int keyLength, bool numeric,
                    std::string_view expression, std::vector<IndexEntry> entries,
                    std::string& error) {
    sortEntries(entries, numeric);
    TemporaryFile file;
    if (!file.create(path, error)) return false;
    IndexTreeWriter tree(file, keyLength, entries.size());
    std::string key;
    for (const IndexEntry& entry : entries) {
        // Exactly keyLength bytes: a shorter key is followed by zeros.
        key.assign(entry.key, 0, size_t(keyLength));
        key.resize(size_t(keyLength), '\0');
        tree.addEntry(key.data(), entry.record);
    }
    tree.finish(numeric, expression, std::string(kBuildStampSize, '\0'));
    return file.finish(error) && file.commit(error);
}

namespace {

// The fields of a plan: 1 to 128, each valid and named once, and a record
// (with its deletion flag) of at most 65535 bytes. Fills in the fixed widths.
bool checkPlannedFields(std::vector<FieldSpec>& fields, std::string& error) {
    if (fields.empty() || fields.size() > 128) {
        error = "a table has 1 to 128 fields";
        return false;
    }
    std::set<std::string> names;
    uint32_t recordLength = 1;
    for (FieldSpec& field : fields) {
        if (!checkFieldSpec(field, error)) return false;
        if (!names.insert(field.name).second) {
            error = "field " + field.name + " is named twice";
            return false;
        }
        recordLength += field.width;
    }
    if (recordLength > 65535) {
        error = "the record is longer than 65535 bytes";
        return false;
    }
    return true;
}

// The memo file as it grows: block 0 is the header, each memo text takes
// whole blocks after it, ended by two end marks.
struct MemoFileBytes {
    std::string bytes = std::string(kMemoBlockSize, '\0');
    uint32_t nextBlock = 1;

    // Appends `text`; returns the field's stored form, the block number.
    std::string add(std::string text) {
        char number[40];
        std::snprintf(number, sizeof number, "%10u", nextBlock);
        text.append(2, dbt::kMemoEnd);
        text.resize((text.size() + kMemoBlockSize - 1) / kMemoBlockSize * kMemoBlockSize, '\0');
        bytes += text;
        nextBlock += static_cast<uint32_t>(text.size() / kMemoBlockSize);
        return number;
    }
};

// The record of one row (from the deletion flag on), its memo texts added
// to `memo`. `line` names the row in an error.
bool encodeRecord(const DatabaseSpec& plan, const std::vector<std::string>& values, int line,
                  MemoFileBytes& memo, std::string& record, std::string& error) {
    if (values.size() != plan.fields.size()) {
        error = "line " + std::to_string(line) + ": " + std::to_string(values.size()) +
                " values for " + std::to_string(plan.fields.size()) + " fields";
        return false;
    }
    std::string stored, memoText, problem;
    record.assign(1, ' ');
    for (size_t column = 0; column < values.size(); ++column) {
        const FieldSpec& field = plan.fields[column];
        if (!encodeValue(field, values[column], plan.options, stored, memoText, problem)) {
            error = "line " + std::to_string(line) + ", column " + std::to_string(column + 1) +
                    " (" + field.name + "): " + problem;
            return false;
        }
        if (field.type == 'M' && !memoText.empty()) stored = memo.add(std::move(memoText));
        record += stored;
    }
    return true;
}

void addIndexEntries(const DatabaseSpec& plan, const std::string& record, uint32_t recordNumber,
                     std::vector<PlannedIndex>& indexes) {
    for (PlannedIndex& index : indexes) {
        const FieldSpec& field = plan.fields[index.field];
        index.entries.push_back(
            {indexKey(field, record.substr(index.offset, field.width), index.anyCase),
             recordNumber});
    }
}

// The finished files, each with the build's stamp: the table, the memo file
// when there is one, and the indexes.
void collectFiles(const DatabaseSpec& plan, std::string table, uint32_t recordCount,
                  bool withMemo, MemoFileBytes memo, std::vector<PlannedIndex>& indexes,
                  const std::string& stamp, std::vector<DatabaseFile>& files) {
    table += dbf::kEndOfFile;
    const std::string header = tableHeader(plan, recordCount, withMemo);
    table.replace(0, header.size(), header);
    table.replace(dbf::kBuildStamp, stamp.size(), stamp);
    files.clear();
    files.push_back({plan.tablePath, std::move(table)});
    if (withMemo) {
        write32(memo.bytes, dbt::kNextFreeBlock, memo.nextBlock);
        memo.bytes[dbt::kVersion] = dbt::kVersionDbase3;
        memo.bytes.replace(dbt::kBuildStamp, stamp.size(), stamp);
        files.push_back({replaceExtension(plan.tablePath, "DBT"), std::move(memo.bytes)});
    }
    for (PlannedIndex& index : indexes) {
        const FieldSpec& field = plan.fields[index.field];
        const bool numeric = field.type == 'N' || field.type == 'D';
        std::string bytes =
            indexFileBytes(numeric ? 8 : field.width, numeric,
                           keyExpressionOf(field, index.anyCase), std::move(index.entries));
        bytes.replace(ndx::kBuildStamp, stamp.size(), stamp);
        files.push_back({index.path, std::move(bytes)});
    }
}

}  // namespace

bool makeDatabaseFiles(const DatabaseSpec& input, std::vector<DatabaseFile>& files,
                       std::string& error) {
    // The fields get their fixed widths filled in here; the rows are read
    // where they stand, never copied.
    DatabaseSpec plan;
    plan.tablePath = input.tablePath;
    plan.fields = input.fields;
    plan.indexes = input.indexes;
    plan.options = input.options;
    if (!checkPlannedFields(plan.fields, error)) return false;
    std::vector<PlannedIndex> indexes;
    if (!planIndexes(plan, indexes, error)) return false;
    const bool withMemo = std::any_of(plan.fields.begin(), plan.fields.end(),
                                      [](const FieldSpec& f) { return f.type == 'M'; });

    std::string table = tableHeader(plan, 0, withMemo);
    MemoFileBytes memo;
    std::string record;
    const std::vector<std::vector<std::string>>& rows = input.rows;
    for (size_t row = 0; row < rows.size(); ++row) {
        const int line = row < input.rowLines.size() ? input.rowLines[row] : int(row) + 2;
        if (!encodeRecord(plan, rows[row], line, memo, record, error)) return false;
        table += record;
        addIndexEntries(plan, record, static_cast<uint32_t>(row + 1), indexes);
    }
    collectFiles(plan, std::move(table), static_cast<uint32_t>(rows.size()), withMemo,
                 std::move(memo), indexes, stampOf(input), files);
    return true;
}

namespace {

// The folders a build writes in, each once (by its real path, so that two
// spellings of one folder are not locked twice), in a fixed order.
std::vector<std::string> outputFolders(const std::vector<std::string>& paths) {
    std::set<std::string> folders;
    for (const std::string& path : paths) {
        const std::string folder = folderOf(path);
        std::error_code failed;
        const std::filesystem::path real =
            std::filesystem::canonical(folder.empty() ? "." : folder, failed);
        folders.insert(failed ? folder : real.string() + "/");
    }
    return {folders.begin(), folders.end()};
}

// The folders of one build, locked while it runs.
struct OutputFolders {
    std::vector<std::string> folders;
    std::vector<std::unique_ptr<FolderLock>> locks;
    std::vector<std::string> notes;
    bool claim(const std::vector<std::string>& paths, std::string& error);
};

// Locks every folder of `paths` and removes the temporary names of killed
// builds there, noting each.
bool OutputFolders::claim(const std::vector<std::string>& paths, std::string& error) {
    folders = outputFolders(paths);
    for (const std::string& folder : folders) {
        locks.push_back(std::make_unique<FolderLock>());
        if (!locks.back()->lock(folder, error)) return false;
    }
    for (const std::string& folder : folders) {
        std::vector<std::string> removed;
        removeLeftovers(folder, removed);
        for (const std::string& path : removed) {
            notes.push_back("removed " + path + ", left by a build that was stopped");
        }
    }
    return true;
}

// How a build makes its files (step FileSynced) or folders (FolderSynced)
// durable: fsync, each reported to atStep once done; no sync at all without
// syncFiles.
SyncCall buildSync(const DatabaseSpec& plan, DatabaseSpec::Step step) {
    if (!plan.syncFiles) return nullptr;
    if (!plan.atStep) return syncDescriptor;
    return [atStep = plan.atStep, step](int descriptor, const std::string& path) {
        const int result = syncDescriptor(descriptor, path);
        if (result == 0) atStep(step, path);
        return result;
    };
}

// Renames `files` into place in their order (the table last: see the build
// stamp in format.h) with the stop signals held, then syncs the folders.
bool commitInOrder(const std::vector<TemporaryFile*>& files, const std::vector<std::string>& paths,
                   const OutputFolders& folders, const DatabaseSpec& plan, std::string& error) {
    const SignalsHeld held;
    for (size_t k = 0; k < files.size(); ++k) {
        if (!files[k]->commit(error)) return false;
        if (plan.atStep) plan.atStep(DatabaseSpec::Step::Renamed, paths[k]);
    }
    if (!plan.syncFiles) return true;
    for (const std::string& folder : folders.folders) {
        if (!syncFolder(folder, error, buildSync(plan, DatabaseSpec::Step::FolderSynced))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool writeDatabase(const DatabaseSpec& plan, std::string& error) {
    std::vector<DatabaseFile> files;
    if (!makeDatabaseFiles(plan, files, error)) return false;
    std::vector<std::string> paths;
    for (const DatabaseFile& file : files) paths.push_back(file.path);
    OutputFolders folders;
    if (!folders.claim(paths, error)) return false;
    // Every file goes to a temporary name first; all renames happen at the end.
    std::vector<std::unique_ptr<TemporaryFile>> written;
    for (const DatabaseFile& file : files) {
        written.push_back(std::make_unique<TemporaryFile>());
        written.back()->setSync(buildSync(plan, DatabaseSpec::Step::FileSynced));
        if (!written.back()->create(file.path, error)) return false;
        written.back()->write(file.bytes);
        if (!written.back()->finish(error)) return false;
    }
    // The table (files[0]) last, as DatabaseBuilder does.
    std::vector<TemporaryFile*> order;
    std::vector<std::string> orderPaths;
    for (size_t k = 1; k <= written.size(); ++k) {
        order.push_back(written[k % written.size()].get());
        orderPaths.push_back(paths[k % written.size()]);
    }
    return commitInOrder(order, orderPaths, folders, plan, error);
}


namespace {

struct BuiltIndex {
    std::string path;
    FieldSpec field;
    size_t offset;  // of the field in the record
    int keyLength;
    bool numeric;
    bool anyCase;
    std::unique_ptr<KeySorter> sorter;
    std::unique_ptr<TemporaryFile> file;
};

// The rows addRow gathers before they are added together, and the bytes
// gathered for a file before they are handed to its writer.
constexpr uint32_t kRowsGathered = 256;
constexpr size_t kBytesGathered = 512 * 1024;

// The key of `index` for a record, appended to `keys` (keyLength bytes).
void appendIndexKey(const BuiltIndex& index, std::string_view record, std::string& keys) {
    const std::string_view stored = record.substr(index.offset, size_t(index.field.width));
    if (index.numeric) {
        double value = 0;
        int year, month, day;
        if (index.field.type == 'N') {
            value = numericValue(stored);
        } else if (parseDate(stored, year, month, day)) {
            value = double(julianDay(year, month, day));
        }
        char number[8];
        std::memcpy(number, &value, 8);
        keys.append(number, 8);
    } else if (index.anyCase) {
        for (const char c : stored) keys.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    } else {
        keys.append(stored);
    }
}

// Writes `block`, right-aligned, into the 10 places of a memo field that end
// at `fieldEnd`.
void putMemoBlock(char* fieldEnd, uint32_t block) {
    char* place = fieldEnd;
    do {
        *--place = char('0' + block % 10);
        block /= 10;
    } while (block != 0);
}

// The processors this program may run on.
unsigned processorsToUse() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

unsigned buildThreads(unsigned asked) {
    return asked != 0 ? asked : processorsToUse();
}

namespace {

// What a batch keeps of its memory from one use to the next: a batch of
// long memos gives the rest back.
constexpr size_t kKeptBatchBytes = 4u << 20;

void clearKeeping(std::string& bytes) {
    if (bytes.capacity() > kKeptBatchBytes) {
        std::string().swap(bytes);
    } else {
        bytes.clear();
    }
}

}  // namespace

void EncodedRows::clear() {
    rows_ = 0;
    clearKeeping(records_);
    clearKeeping(memos_);
    clearKeeping(memoText_);
    memoPlaces_.clear();
    for (std::string& keys : keys_) clearKeeping(keys);
    replaced_ = 0;
}

void EncodedRows::keepFirst(uint32_t count) {
    if (count >= rows_) return;
    const size_t recordLength = rows_ == 0 ? 0 : records_.size() / rows_;
    for (std::string& keys : keys_) keys.resize(keys.size() / rows_ * count);
    records_.resize(recordLength * count);
    size_t kept = 0;
    while (kept < memoPlaces_.size() && memoPlaces_[kept].row < count) ++kept;
    if (kept < memoPlaces_.size()) memos_.resize(size_t(memoPlaces_[kept].block) * kMemoBlockSize);
    memoPlaces_.resize(kept);
    rows_ = count;
}

struct DatabaseBuilder::State {
    bool begun = false;
    OutputFolders folders;  // locked from begin() on
    bool finished = false;
    DatabaseSpec plan;  // no rows; the fields with their fixed widths filled in
    bool withMemo = false;
    std::string stamp;
    unsigned threads = 1;
    std::unique_ptr<TemporaryFile> table, memo;
    // With threads: the writers of the table and the memo file.
    std::unique_ptr<WriteBehind> tableWriter, memoWriter;
    std::vector<BuiltIndex> indexes;
    uint64_t rows = 0;
    uint32_t memoBlocks = 1;
    std::string writeError;  // the first failure of a temporary file
    EncodedRows gathered;    // the rows of addRow not yet added
    std::vector<std::string_view> views;  // addRow's values
    std::string tableBytes, memoBytes;    // waiting for their writer
    uint64_t replaced = 0;  // characters given their nearest form
    // Writers first: they write into the files, and end before them.
    ~State() {
        tableWriter.reset();
        memoWriter.reset();
    }
};

DatabaseBuilder::DatabaseBuilder() : state_(new State) {}

DatabaseBuilder::~DatabaseBuilder() { delete state_; }

bool DatabaseBuilder::begin(const DatabaseSpec& input, std::string& error) {
    State& s = *state_;
    if (s.begun) {
        error = "the build has begun already";
        return false;
    }
    // What a begin() that failed made is dropped.
    s.tableWriter.reset();
    s.memoWriter.reset();
    s.table.reset();
    s.memo.reset();
    s.indexes.clear();
    DatabaseSpec& plan = s.plan;
    plan.tablePath = input.tablePath;
    plan.fields = input.fields;
    plan.indexes = input.indexes;
    plan.options = input.options;
    // The checks of makeDatabaseFiles, on no rows.
    std::vector<DatabaseFile> none;
    if (!makeDatabaseFiles(plan, none, error)) return false;
    for (FieldSpec& field : plan.fields) checkFieldSpec(field, error);
    std::vector<PlannedIndex> planned;
    if (!planIndexes(plan, planned, error)) return false;
    s.withMemo = std::any_of(plan.fields.begin(), plan.fields.end(),
                             [](const FieldSpec& f) { return f.type == 'M'; });
    s.stamp = stampOf(input);
    s.threads = buildThreads(input.threads);
    plan.syncFiles = input.syncFiles;
    plan.atStep = input.atStep;
    if (plan.atStep && s.threads > 1) {
        // Steps of several threads reach the caller one at a time.
        auto serial = std::make_shared<std::mutex>();
        plan.atStep = [serial, atStep = input.atStep](DatabaseSpec::Step step,
                                                      const std::string& path) {
            const std::lock_guard<std::mutex> lock(*serial);
            atStep(step, path);
        };
    }
    std::vector<std::string> paths{plan.tablePath};
    if (s.withMemo) paths.push_back(replaceExtension(plan.tablePath, "DBT"));
    for (const PlannedIndex& p : planned) paths.push_back(p.path);
    s.folders = OutputFolders();
    if (!s.folders.claim(paths, error)) return false;

    s.table = std::make_unique<TemporaryFile>();
    s.table->setSync(buildSync(plan, DatabaseSpec::Step::FileSynced));
    if (!s.table->create(plan.tablePath, error)) return false;
    s.table->write(tableHeader(plan, 0, s.withMemo));
    if (s.withMemo) {
        s.memo = std::make_unique<TemporaryFile>();
        s.memo->setSync(buildSync(plan, DatabaseSpec::Step::FileSynced));
        if (!s.memo->create(replaceExtension(plan.tablePath, "DBT"), error)) return false;
        s.memo->write(std::string(kMemoBlockSize, '\0'));
    }
    const size_t memory = input.sortMemoryBytes != 0 ? input.sortMemoryBytes : kDefaultSortMemory;
    for (const PlannedIndex& p : planned) {
        BuiltIndex index;
        index.path = p.path;
        index.field = plan.fields[p.field];
        index.offset = p.offset;
        index.numeric = index.field.type == 'N' || index.field.type == 'D';
        index.keyLength = index.numeric ? 8 : index.field.width;
        index.anyCase = p.anyCase;
        index.sorter =
            std::make_unique<KeySorter>(index.keyLength, index.numeric, memory / planned.size(),
                                        folderOf(plan.tablePath), s.threads > 1);
        index.file = std::make_unique<TemporaryFile>();
        index.file->setSync(buildSync(plan, DatabaseSpec::Step::FileSynced));
        if (!index.file->create(index.path, error)) return false;
        s.indexes.push_back(std::move(index));
    }
    if (s.threads > 1) {
        s.tableWriter = std::make_unique<WriteBehind>(*s.table);
        if (s.memo) s.memoWriter = std::make_unique<WriteBehind>(*s.memo);
    }
    s.gathered.clear();
    s.begun = true;
    return true;
}

bool DatabaseBuilder::encodeRow(std::span<const std::string_view> values, EncodedRows& rows,
                                std::string& problem) const {
    const State& s = *state_;
    if (!s.begun || s.finished) {
        problem = "the build has not begun";
        return false;
    }
    const std::vector<FieldSpec>& fields = s.plan.fields;
    if (values.size() != fields.size()) {
        problem = std::to_string(values.size()) + " values for " + std::to_string(fields.size()) +
                  " fields";
        return false;
    }
    // The whole row is checked before any of it is kept. Memo texts start
    // on a block boundary and end with 1Ah 1Ah.
    const size_t recordStart = rows.records_.size();
    const size_t memosStart = rows.memos_.size();
    const size_t placesStart = rows.memoPlaces_.size();
    const auto refuse = [&] {
        rows.records_.resize(recordStart);
        rows.memos_.resize(memosStart);
        rows.memoPlaces_.resize(placesStart);
        return false;
    };
    std::string& record = rows.records_;
    std::string& memoText = rows.memoText_;
    record.push_back(dbf::kLiveRecord);
    uint64_t replaced = 0;
    for (size_t column = 0; column < values.size(); ++column) {
        const FieldSpec& field = fields[column];
        if (!appendEncodedValue(field, values[column], s.plan.options, record, memoText, problem,
                                &replaced)) {
            problem = "column " + std::to_string(column + 1) + " (" + field.name + "): " + problem;
            return refuse();
        }
        if (field.type == 'M' && !memoText.empty()) {
            std::string& memos = rows.memos_;
            rows.memoPlaces_.push_back(
                {rows.rows_, uint32_t(record.size()), uint32_t(memos.size() / kMemoBlockSize)});
            const size_t end = (memos.size() + memoText.size() + 2 + kMemoBlockSize - 1) /
                               kMemoBlockSize * kMemoBlockSize;
            if (end > memos.capacity()) memos.reserve(std::max(end, 2 * memos.capacity()));
            memos += memoText;
            memos.append(2, dbt::kMemoEnd);
            memos.resize(end, '\0');
            clearKeeping(memoText);
        }
    }
    rows.keys_.resize(s.indexes.size());
    const std::string_view stored(record.data() + recordStart, record.size() - recordStart);
    for (size_t k = 0; k < s.indexes.size(); ++k)
        appendIndexKey(s.indexes[k], stored, rows.keys_[k]);
    ++rows.rows_;
    rows.replaced_ += replaced;
    return true;
}

namespace {

// Hands `bytes` to `writer` once enough have gathered (all of them with
// `everything`), or writes them to `file` straight when there is no writer.
void passOn(std::string& bytes, WriteBehind* writer, TemporaryFile& file, bool everything) {
    if (writer == nullptr) {
        file.write(bytes);
        bytes.clear();
    } else if (bytes.size() >= kBytesGathered || (everything && !bytes.empty())) {
        writer->append(bytes);
    }
}

// Appends `from` to `to`, taking its memory when `to` is empty.
void takeBytes(std::string& to, std::string& from) {
    if (to.empty()) {
        to.swap(from);
    } else {
        to += from;
    }
    from.clear();
}

}  // namespace

void DatabaseBuilder::take(EncodedRows& rows) {
    State& s = *state_;
    rows.keepFirst(uint32_t(std::min<uint64_t>(rows.rows_, UINT32_MAX - s.rows)));
    if (rows.rows_ == 0) return rows.clear();
    for (const EncodedRows::MemoPlace& place : rows.memoPlaces_) {
        putMemoBlock(rows.records_.data() + place.fieldEnd, s.memoBlocks + place.block);
    }
    s.memoBlocks += static_cast<uint32_t>(rows.memos_.size() / kMemoBlockSize);
    takeBytes(s.tableBytes, rows.records_);
    passOn(s.tableBytes, s.tableWriter.get(), *s.table, false);
    if (s.memo) {
        takeBytes(s.memoBytes, rows.memos_);
        passOn(s.memoBytes, s.memoWriter.get(), *s.memo, false);
    }
    const uint32_t first = static_cast<uint32_t>(s.rows + 1);
    for (size_t k = 0; k < s.indexes.size(); ++k) {
        BuiltIndex& index = s.indexes[k];
        if (s.writeError.empty() &&
            !index.sorter->addConsecutive(rows.keys_[k].data(), rows.rows_, first, s.writeError)) {
            s.writeError = index.path + ": " + s.writeError;
        }
    }
    s.rows += rows.rows_;
    s.replaced += rows.replaced_;
    rows.clear();
}

void DatabaseBuilder::addEncoded(EncodedRows& rows) {
    take(state_->gathered);
    take(rows);
}

uint64_t DatabaseBuilder::roomLeft() const {
    const State& s = *state_;
    return UINT32_MAX - s.rows - s.gathered.rows_;
}

std::string DatabaseBuilder::noRoomProblem() {
    return "a table holds at most " + std::to_string(UINT32_MAX) + " records";
}

bool DatabaseBuilder::addRow(const std::vector<std::string>& values, std::string& problem) {
    State& s = *state_;
    if (!s.begun || s.finished) {
        problem = "the build has not begun";
        return false;
    }
    if (values.size() == s.plan.fields.size() && roomLeft() == 0) {
        problem = noRoomProblem();
        return false;
    }
    s.views.assign(values.begin(), values.end());
    if (!encodeRow(s.views, s.gathered, problem)) return false;
    // A sort's failure to write a run belongs to the row that filled its
    // buffer: keys are added at once, records and memos gathered.
    if (s.gathered.rows_ >= kRowsGathered || !s.indexes.empty()) take(s.gathered);
    return true;
}

uint64_t DatabaseBuilder::rowCount() const {
    return state_->rows + state_->gathered.rows_;
}

const std::vector<std::string>& DatabaseBuilder::notes() const { return state_->folders.notes; }

uint64_t DatabaseBuilder::replacedCharacters() const {
    return state_->replaced + state_->gathered.replaced_;
}

namespace {

// The end of the table: its header with the record count and the stamp,
// then the end-of-file mark; synced.
bool finishTable(TemporaryFile& table, const DatabaseSpec& plan, uint64_t rows, bool withMemo,
                 const std::string& stamp, std::string& error) {
    std::string header = tableHeader(plan, static_cast<uint32_t>(rows), withMemo);
    header.replace(dbf::kBuildStamp, stamp.size(), stamp);
    table.writeAt(0, header);
    table.write(std::string_view(&dbf::kEndOfFile, 1));
    return table.finish(error);
}

bool finishMemo(TemporaryFile& memo, uint32_t memoBlocks, const std::string& stamp,
                std::string& error) {
    std::string block(kMemoBlockSize, '\0');
    write32(block, dbt::kNextFreeBlock, memoBlocks);
    block[dbt::kVersion] = dbt::kVersionDbase3;
    block.replace(dbt::kBuildStamp, stamp.size(), stamp);
    memo.writeAt(0, block);
    return memo.finish(error);
}

// The index's entries merged in order into its tree; synced.
bool finishIndex(BuiltIndex& index, const DatabaseSpec& plan, const std::string& stamp,
                 std::string& error) {
    KeySorter& sorter = *index.sorter;
    if (!sorter.startReading(error)) {
        error = index.path + ": " + error;
        return false;
    }
    if (plan.atStep) plan.atStep(DatabaseSpec::Step::IndexSorted, index.path);
    IndexTreeWriter tree(*index.file, index.keyLength, sorter.count());
    const char* key;
    uint32_t record;
    uint64_t written = 0;
    while (sorter.next(key, record)) {
        tree.addEntry(key, record);
        ++written;
    }
    if (sorter.failed() || written != sorter.count()) {
        error = index.path + ": cannot read back a temporary file";
        return false;
    }
    tree.finish(index.numeric, keyExpressionOf(index.field, index.anyCase), stamp);
    index.sorter.reset();
    return index.file->finish(error);
}

// Runs each of `steps`, side by side when `threads` allows, and gives the
// error of the first (in their order) that failed.
bool runSteps(const std::vector<std::function<bool(std::string&)>>& steps, unsigned threads,
              std::string& error) {
    std::vector<std::string> errors(steps.size());
    std::vector<char> done(steps.size(), 0);
    if (threads <= 1 || steps.size() <= 1) {
        for (size_t k = 0; k < steps.size(); ++k) {
            if (!steps[k](errors[k])) {
                error = errors[k];
                return false;
            }
        }
        return true;
    }
    std::vector<std::thread> running;
    for (size_t k = 0; k < steps.size(); ++k) {
        running.push_back(startHelperThread([&, k] { done[k] = steps[k](errors[k]) ? 1 : 0; }));
    }
    for (std::thread& thread : running) thread.join();
    for (size_t k = 0; k < steps.size(); ++k) {
        if (done[k] == 0) {
            error = errors[k];
            return false;
        }
    }
    return true;
}

}  // namespace

bool DatabaseBuilder::finish(std::string& error) {
    State& s = *state_;
    if (!s.begun || s.finished) {
        error = "the build has not begun";
        return false;
    }
    take(s.gathered);
    s.finished = true;
    passOn(s.tableBytes, s.tableWriter.get(), *s.table, true);
    if (s.memo) passOn(s.memoBytes, s.memoWriter.get(), *s.memo, true);
    s.tableWriter.reset();
    s.memoWriter.reset();
    if (!s.writeError.empty()) {
        error = s.writeError;
        return false;
    }
    std::vector<std::function<bool(std::string&)>> steps;
    steps.push_back([&](std::string& failed) {
        return finishTable(*s.table, s.plan, s.rows, s.withMemo, s.stamp, failed);
    });
    if (s.memo) {
        steps.push_back([&](std::string& failed) {
            return finishMemo(*s.memo, s.memoBlocks, s.stamp, failed);
        });
    }
    for (BuiltIndex& index : s.indexes) {
        steps.push_back(
            [&](std::string& failed) { return finishIndex(index, s.plan, s.stamp, failed); });
    }
    if (!runSteps(steps, s.threads, error)) return false;
    // The table last: see the build stamp in format.h.
    std::vector<TemporaryFile*> order;
    std::vector<std::string> paths;
    for (BuiltIndex& index : s.indexes) {
        order.push_back(index.file.get());
        paths.push_back(index.path);
    }
    if (s.memo) {
        order.push_back(s.memo.get());
        paths.push_back(replaceExtension(s.plan.tablePath, "DBT"));
    }
    order.push_back(s.table.get());
    paths.push_back(s.plan.tablePath);
    return commitInOrder(order, paths, s.folders, s.plan, error);
}

}  // namespace tarnwell
