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

// Decodes UTF-8 into code page 437. False with `problem` for malformed UTF-8
// or a character the code page lacks.
bool toCp437(std::string_view text, std::string& out, std::string& problem) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {  // ASCII is its own code page 437 form
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size()) {
            problem = "not valid UTF-8";
            return false;
        }
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                problem = "not valid UTF-8";
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        const auto byte = unicodeToCp437(point);
        if (!byte) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(point));
            problem = std::string("the character ") + code + " has no code page 437 form";
            return false;
        }
        out.push_back(static_cast<char>(*byte));
        i += length;
    }
    return true;
}

bool parseDate(std::string_view text, int& year, int& month, int& day) {
    std::string digits;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                 std::string(text.substr(8, 2));
    } else if (text.size() == 8) {
        digits = text;
    } else {
        return false;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    year = std::stoi(digits.substr(0, 4));
    month = std::stoi(digits.substr(4, 2));
    day = std::stoi(digits.substr(6, 2));
    return isValidDate(year, month, day);
}

bool encodeNumber(const FieldSpec& field, const std::string& text, std::string& out,
                  std::string& problem) {
    size_t pos = 0;
    std::string sign;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        if (text[pos] == '-') sign = "-";
        ++pos;
    }
    std::string whole, fraction;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        whole += text[pos++];
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            fraction += text[pos++];
        }
    }
    if (pos != text.size() || (whole.empty() && fraction.empty())) {
        problem = "\"" + text + "\" is not a number";
        return false;
    }
    while (fraction.size() > size_t(field.decimals)) {
        if (fraction.back() != '0') {
            problem =
                "\"" + text + "\" has more than " + std::to_string(field.decimals) + " decimals";
            return false;
        }
        fraction.pop_back();
    }
    fraction.resize(field.decimals, '0');
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    std::string number = sign + whole + (field.decimals > 0 ? "." + fraction : "");
    if (number.size() > size_t(field.width)) {
        problem = "\"" + text + "\" does not fit in " + std::to_string(field.width) + " places";
        return false;
    }
    out = std::string(field.width - number.size(), ' ') + number;
    return true;
}

bool encodeLogical(const std::string& text, std::string& out, std::string& problem) {
    const std::string upper = upperCase(text);
    if (upper.size() == 1 && std::string_view("YNTF?").find(upper[0]) != std::string::npos) {
        out = upper;
    } else if (upper == "TRUE" || upper == "YES") {
        out = "T";
    } else if (upper == "FALSE" || upper == "NO") {
        out = "F";
    } else {
        problem = "\"" + text + "\" is not a logical value (T, F, Y, N, ?)";
        return false;
    }
    return true;
}

// The stored bytes of one value (the field's width), and for a memo field
// its text in `memo`.
bool encodeValue(const FieldSpec& field, const std::string& value, std::string& out,
                 std::string& memo, std::string& problem) {
    std::string text;
    if (!toCp437(value, text, problem)) return false;
    switch (field.type) {
        case 'C':
            for (char c : text) {
                if (static_cast<unsigned char>(c) < 32) {
                    problem = "a control character or line break in a character field";
                    return false;
                }
            }
            if (text.size() > size_t(field.width)) {
                problem = "the text is " + std::to_string(text.size()) + " characters long, " +
                          "the field holds " + std::to_string(field.width);
                return false;
            }
            out = text + std::string(field.width - text.size(), ' ');
            return true;
        case 'M':
            memo.clear();
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == dbt::kMemoEnd) {
                    problem = "the byte 1Ah ends a memo and cannot stand in one";
                    return false;
                }
                if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) memo.push_back('\r');
                memo.push_back(text[i]);
            }
            out.assign(field.width, ' ');
            return true;
        default:
            break;
    }
    const std::string trimmed = trimBlanks(text);
    if (trimmed.empty()) {
        out.assign(field.width, ' ');
        return true;
    }
    switch (field.type) {
        case 'N':
            return encodeNumber(field, trimmed, out, problem);
        case 'D': {
            int year, month, day;
            if (!parseDate(trimmed, year, month, day)) {
                problem = "\"" + trimmed + "\" is not a date (YYYY-MM-DD or YYYYMMDD)";
                return false;
            }
            char digits[40];
            std::snprintf(digits, sizeof digits, "%04d%02d%02d", year, month, day);
            out = digits;
            return true;
        }
        case 'L':
            return encodeLogical(trimmed, out, problem);
    }
    problem = "unknown field type";
    return false;
}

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

bool checkFieldSpec(FieldSpec& field, std::string& error) {
    field.name = upperCase(field.name);
    bool nameOk = !field.name.empty() && field.name.size() <= 10 &&
                  std::isalpha(static_cast<unsigned char>(field.name[0]));
    for (char c : field.name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') nameOk = false;
    }
    if (!nameOk) {
        error = "field name \"" + field.name +
                "\": 1 to 10 letters, digits or _, starting with a letter";
        return false;
    }
    const std::string what = "field " + field.name + ": ";
    switch (field.type) {
        case 'C':
            if (field.width < 1 || field.width > 254) {
                error = what + "a character field is 1 to 254 wide";
                return false;
            }
            field.decimals = 0;
            return true;
        case 'N':
            if (field.width < 1 || field.width > 19 || field.decimals < 0 ||
                (field.decimals > 0 && field.decimals > field.width - 2)) {
                error = what + "a numeric field is 1 to 19 wide, with at most width - 2 decimals";
                return false;
            }
            return true;
        case 'D':
        case 'L':
        case 'M': {
            const int fixed = field.type == 'D' ? 8 : field.type == 'L' ? 1 : 10;
            if (field.width != 0 && field.width != fixed) {
                error = what + "this type is always " + std::to_string(fixed) + " wide";
                return false;
            }
            field.width = fixed;
            field.decimals = 0;
            return true;
        }
    }
    error = what + "unknown type \"" + std::string(1, field.type) + "\" (C, N, D, L or M)";
    return false;
}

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
            if (!encodeValue(field, values[column], stored, memoText, problem)) {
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

}  // namespace tarnwell
