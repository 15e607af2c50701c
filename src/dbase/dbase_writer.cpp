#include "dbase/dbase_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

#include "dbase/format.h"
#include "dbase/index_keys.h"
#include "dbase/value_encoding.h"
#include "common/basic_text.h"
#include "common/cp437.h"
#include "platform/temporary_file.h"

namespace tarnwell {

// The layouts written here are those of format.h, in the form dBASE III
// itself writes:
// version 03h or 83h, a memo file whose memos start on block boundaries and
// end with 1Ah 1Ah, indexes with the rounded entry size and the field name as
// key expression.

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
    std::vector<IndexEntry> entries;
};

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
        const std::string path =
            index.path.empty() ? folderOf(plan.tablePath) + name + ".NDX" : index.path;
        size_t offset = 1;
        for (size_t k = 0; k < field; ++k) offset += plan.fields[k].width;
        plans.push_back({path, field, offset, {}});
    }
    return true;
}

std::string indexKey(const FieldSpec& field, const std::string& stored) {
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

// The bytes of a whole index file: the header, then the leaves from block 1
// on, then each interior level up to the root, which comes last.
std::string indexFileBytes(int keyLength, bool numeric, std::string_view expression,
                           std::vector<IndexEntry> entries) {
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

    std::string header(ndx::kBlockSize, '\0');
    write32(header, ndx::kRoot, level.front().block);
    write32(header, ndx::kBlockCount, static_cast<uint32_t>(blocks.size() + 1));
    write16(header, ndx::kKeyLength, keyLength);
    write16(header, ndx::kKeysPerBlock, perBlock);
    write16(header, ndx::kKeyType, numeric ? ndx::kNumericKeys : ndx::kCharacterKeys);
    write16(header, ndx::kEntrySize, entrySize);
    header.replace(ndx::kExpression, std::min<size_t>(expression.size(), 200),
                   expression.substr(0, 200));

    std::string bytes = header;
    for (const std::string& b : blocks) bytes += b;
    return bytes;
}

}  // namespace

bool writeIndexFile(const std::string& path, int keyLength, bool numeric,
                    std::string_view expression, std::vector<IndexEntry> entries,
                    std::string& error) {
    TemporaryFile file;
    if (!file.create(path, error)) return false;
    file.write(indexFileBytes(keyLength, numeric, expression, std::move(entries)));
    return file.finish(error) && file.commit(error);
}

bool makeDatabaseFiles(const DatabaseSpec& input, std::vector<DatabaseFile>& files,
                       std::string& error) {
    // The fields get their fixed widths filled in here; the rows are read
    // where they stand, never copied.
    DatabaseSpec plan;
    plan.tablePath = input.tablePath;
    plan.fields = input.fields;
    plan.indexes = input.indexes;
    plan.options = input.options;
    const std::vector<std::vector<std::string>>& rows = input.rows;
    const std::vector<int>& rowLines = input.rowLines;
    std::set<std::string> names;
    if (plan.fields.empty() || plan.fields.size() > 128) {
        error = "a table has 1 to 128 fields";
        return false;
    }
    uint32_t recordLength = 1;
    for (FieldSpec& field : plan.fields) {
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
    std::vector<PlannedIndex> indexes;
    if (!planIndexes(plan, indexes, error)) return false;
    const bool withMemo = std::any_of(plan.fields.begin(), plan.fields.end(),
                                      [](const FieldSpec& f) { return f.type == 'M'; });

    std::string table = tableHeader(plan, 0, withMemo);
    std::string memo;
    uint32_t memoBlocks = 1;
    if (withMemo) memo.assign(kMemoBlockSize, '\0');

    std::string record, stored, memoText, problem;
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::vector<std::string>& values = rows[row];
        const int line = row < rowLines.size() ? rowLines[row] : int(row) + 2;
        if (values.size() != plan.fields.size()) {
            error = "line " + std::to_string(line) + ": " + std::to_string(values.size()) +
                    " values for " + std::to_string(plan.fields.size()) + " fields";
            return false;
        }
        record.assign(1, ' ');
        for (size_t column = 0; column < values.size(); ++column) {
            const FieldSpec& field = plan.fields[column];
            if (!encodeValue(field, values[column], plan.options, stored, memoText, problem)) {
                error = "line " + std::to_string(line) + ", column " + std::to_string(column + 1) +
                        " (" + field.name + "): " + problem;
                return false;
            }
            if (field.type == 'M' && !memoText.empty()) {
                char number[40];
                std::snprintf(number, sizeof number, "%10u", memoBlocks);
                stored = number;
                memoText.append(2, dbt::kMemoEnd);
                memoText.resize(
                    (memoText.size() + kMemoBlockSize - 1) / kMemoBlockSize * kMemoBlockSize, '\0');
                memo += memoText;
                memoBlocks += static_cast<uint32_t>(memoText.size() / kMemoBlockSize);
            }
            record += stored;
        }
        table += record;
        for (PlannedIndex& index : indexes) {
            const FieldSpec& field = plan.fields[index.field];
            index.entries.push_back({indexKey(field, record.substr(index.offset, field.width)),
                                     static_cast<uint32_t>(row + 1)});
        }
    }
    table += dbf::kEndOfFile;
    const std::string header = tableHeader(plan, static_cast<uint32_t>(rows.size()), withMemo);
    table.replace(0, header.size(), header);

    files.clear();
    files.push_back({plan.tablePath, std::move(table)});
    if (withMemo) {
        write32(memo, dbt::kNextFreeBlock, memoBlocks);
        memo[dbt::kVersion] = dbt::kVersionDbase3;
        files.push_back({replaceExtension(plan.tablePath, "DBT"), std::move(memo)});
    }
    for (PlannedIndex& index : indexes) {
        const FieldSpec& field = plan.fields[index.field];
        const bool numeric = field.type == 'N' || field.type == 'D';
        files.push_back({index.path, indexFileBytes(numeric ? 8 : field.width, numeric, field.name,
                                                    std::move(index.entries))});
    }
    return true;
}

bool writeDatabase(const DatabaseSpec& plan, std::string& error) {
    std::vector<DatabaseFile> files;
    if (!makeDatabaseFiles(plan, files, error)) return false;
    // Every file goes to a temporary name first; all renames happen at the end.
    std::vector<std::unique_ptr<TemporaryFile>> written;
    for (const DatabaseFile& file : files) {
        written.push_back(std::make_unique<TemporaryFile>());
        if (!written.back()->create(file.path, error)) return false;
        written.back()->write(file.bytes);
        if (!written.back()->finish(error)) return false;
    }
    for (auto& file : written) {
        if (!file->commit(error)) return false;
    }
    return true;
}

// For now the builder keeps the rows and writes them at the end.
struct DatabaseBuilder::State {
    DatabaseSpec plan;
    std::vector<FieldSpec> fields;  // with their fixed widths filled in
    uint64_t replaced = 0;          // characters given their nearest form
};

DatabaseBuilder::DatabaseBuilder() : state_(new State) {}

DatabaseBuilder::~DatabaseBuilder() { delete state_; }

bool DatabaseBuilder::begin(const DatabaseSpec& plan, std::string& error) {
    state_->plan.tablePath = plan.tablePath;
    state_->plan.fields = plan.fields;
    state_->plan.indexes = plan.indexes;
    state_->plan.options = plan.options;
    state_->plan.rows.clear();
    state_->plan.rowLines.clear();
    std::vector<DatabaseFile> none;
    if (!makeDatabaseFiles(state_->plan, none, error)) return false;
    state_->fields = state_->plan.fields;
    for (FieldSpec& field : state_->fields) checkFieldSpec(field, error);
    return true;
}

bool DatabaseBuilder::addRow(const std::vector<std::string>& values, std::string& problem) {
    const std::vector<FieldSpec>& fields = state_->fields;
    if (values.size() != fields.size()) {
        problem = std::to_string(values.size()) + " values for " + std::to_string(fields.size()) +
                  " fields";
        return false;
    }
    std::string stored, memo;
    uint64_t replaced = 0;
    for (size_t column = 0; column < values.size(); ++column) {
        if (!encodeValue(fields[column], values[column], state_->plan.options, stored, memo,
                         problem, &replaced)) {
            problem = "column " + std::to_string(column + 1) + " (" + fields[column].name +
                      "): " + problem;
            return false;
        }
    }
    state_->plan.rows.push_back(values);
    state_->replaced += replaced;
    return true;
}

uint64_t DatabaseBuilder::rowCount() const { return state_->plan.rows.size(); }

uint64_t DatabaseBuilder::replacedCharacters() const { return state_->replaced; }

bool DatabaseBuilder::finish(std::string& error) { return writeDatabase(state_->plan, error); }

}  // namespace tarnwell
