// Writing dBASE III tables (.DBF), memo files (.DBT) and indexes (.NDX), for
// the sysop's tool tarnwell-makedb and for tests that need a database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

struct FieldSpec {
    std::string name;  // 1 to 10 letters, digits or "_", starting with a letter
    char type = 'C';   // C, N, D, L or M
    int width = 0;     // C 1-254, N 1-19; D, L and M take their fixed widths (8, 1, 10)
    int decimals = 0;  // N only
};

struct IndexSpec {
    std::string field;
    std::string path;  // empty: FIELD.NDX beside the table
};

struct DatabaseSpec {
    std::string tablePath;  // the .DBF; the memo file gets the same name with .DBT
    std::vector<FieldSpec> fields;
    // One value per field, UTF-8 text: C and M as they are (a line feed in a
    // memo becomes CR LF), N a decimal number, D YYYY-MM-DD or YYYYMMDD, L one
    // of YyNnTtFf? or true/false/yes/no; empty values are blank fields.
    std::vector<std::vector<std::string>> rows;
    // The input line of each row, for messages; row k is line k + 2 when absent.
    std::vector<int> rowLines;
    std::vector<IndexSpec> indexes;
};

// Checks `field` (and fills in the fixed widths). Returns false with a
// message in `error` when it cannot be a dBASE III field.
bool checkFieldSpec(FieldSpec& field, std::string& error);

// One file of a database: where writeDatabase puts it, and its bytes.
struct DatabaseFile {
    std::string path;
    std::string bytes;
};

// Writes the table, its memo file when a field is of type M, and the indexes.
// Character keys are the field's bytes; N and D fields give numeric keys
// (type 1), a date as its Julian day number, the way dBASE indexes them.
// Every value is checked first: one that does not fit its field (too long, a
// bad number or date, a character code page 437 lacks) fails the whole write
// with "line L, column C (NAME): ..." in `error`. Files are written under
// temporary names and renamed at the end, so a failure leaves none behind.
bool writeDatabase(const DatabaseSpec& plan, std::string& error);

// The files writeDatabase would write, made in memory and checked the same
// way: the table first, then its memo file when a field is of type M (the
// table's path with .DBT, or .dbt beside a lower-case extension), then the
// indexes in the order of plan.indexes. False with `error` as writeDatabase.
bool makeDatabaseFiles(const DatabaseSpec& plan, std::vector<DatabaseFile>& files,
                       std::string& error);

// One entry of an index: `key` holds exactly the key's bytes (for a numeric
// index the 8 bytes of a little-endian double).
struct IndexEntry {
    std::string key;
    uint32_t record;
};

// Writes an index of `entries` (sorted here: bytewise or by value, equal keys
// by record number) to `path` directly. Returns false with `error` on failure.
bool writeIndexFile(const std::string& path, int keyLength, bool numeric,
                    std::string_view expression, std::vector<IndexEntry> entries,
                    std::string& error);

}  // namespace tarnwell
