// Writing dBASE III tables (.DBF), memo files (.DBT) and indexes (.NDX), for
// the sysop's tool tarnwell-makedb and for tests that need a database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/value_encoding.h"

namespace tarnwell {

struct IndexSpec {
    std::string field;
    std::string path;  // empty: FIELD.NDX beside the table
    // Keys upper-cased (the letters a to z) under the key expression
    // UPPER(FIELD), so that a key typed in any case finds them: for
    // character fields only.
    bool anyCase = false;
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
    ValueOptions options;
    // The build stamp written into every file (format.h): 8 bytes, or empty
    // for fresh random ones.
    std::string buildStamp;
    // The memory DatabaseBuilder sorts index entries in, all indexes
    // together; 0 for the default (96 MB). More entries go to sorted runs in
    // temporary files beside the table.
    size_t sortMemoryBytes = 0;
    // The threads DatabaseBuilder may run at once, its caller's included: 0
    // for one per processor the program may use, 1 for every step on the
    // caller's thread. With more than one, the table and the memo file are
    // written on threads of their own, a full sort buffer is sorted while
    // the next one fills, and at the end the indexes are merged and written,
    // and every file synced, side by side. The files are the same.
    unsigned threads = 0;
    // Whether every file is made durable (fsync) before it is renamed into
    // place, and each folder after the renames, as a database must be before
    // it is called written. Only tests turn it off, for speed.
    bool syncFiles = true;
    // Called at steps of a build with the file concerned (a seam for tests
    // that stop a build between two renames, damage its scratch files, or
    // follow its syncs): IndexSorted when the entries of an index are
    // sorted, before its tree is written; FileSynced when a file's bytes
    // were made durable (with its final path), before it may be renamed;
    // Renamed after a file is renamed into place; FolderSynced when a
    // folder's entries were made durable (with the folder), after the
    // renames.
    enum class Step { IndexSorted, FileSynced, Renamed, FolderSynced };
    std::function<void(Step step, const std::string& path)> atStep;
};

// The records, memo texts and index keys of consecutive rows, encoded by
// DatabaseBuilder::encodeRow apart from the build (on any thread, each
// EncodedRows on one at a time) and added to it in their order by
// addEncoded. Reused from batch to batch, it keeps its memory.
class EncodedRows {
public:
    uint32_t rows() const { return rows_; }
    // Drops every row.
    void clear();
    // Drops every row after the first `count`.
    void keepFirst(uint32_t count);

private:
    friend class DatabaseBuilder;
    // A memo field with a text: the row, where its field ends in `records_`,
    // and the first block of its text in `memos_`. Its block number in the
    // memo file is known only when the rows are added.
    struct MemoPlace {
        uint32_t row;
        uint32_t fieldEnd;
        uint32_t block;
    };
    uint32_t rows_ = 0;
    std::string records_;  // the rows' records, one after another
    std::string memos_;    // their memo texts, in whole blocks
    std::vector<MemoPlace> memoPlaces_;
    std::vector<std::string> keys_;  // for each index, one key a row
    uint64_t replaced_ = 0;
    std::string memoText_;  // the memo text of the field at hand
};

// Builds a database one row at a time, for tables of any size: the rows
// are not kept. Records and memo texts go straight to temporary files beside
// the table; index entries are sorted in bounded memory (runs in temporary
// files, merged at the end) and the index trees written as the merge yields
// their entries. The files are those makeDatabaseFiles makes for the same
// rows. Nothing appears under the final names until finish(), and a builder
// destroyed before that leaves no file behind.
//
// From begin() on, the builder holds a lock on every folder it writes in
// (another build there fails to begin), and removes the temporary names a
// killed build left there (notes() names them). The renames into place run
// with SIGINT, SIGTERM, SIGHUP and SIGQUIT held, so such a signal ends the
// program only once every file is in place.
class DatabaseBuilder {
public:
    DatabaseBuilder();
    ~DatabaseBuilder();
    DatabaseBuilder(const DatabaseBuilder&) = delete;
    DatabaseBuilder& operator=(const DatabaseBuilder&) = delete;

    // Takes the table's path, fields, indexes and options of `plan` (its
    // rows are not read). False with `error` for fields or indexes that
    // cannot be, or files that cannot be made.
    bool begin(const DatabaseSpec& plan, std::string& error);
    // Adds one row of values as DatabaseSpec::rows holds them. False with
    // `problem` ("column C (NAME): ..." or "N values for M fields") when a
    // value does not fit: the row is left out and the build goes on, so
    // that every faulty row can be named in one run.
    bool addRow(const std::vector<std::string>& values, std::string& problem);

    // addRow in two steps, for callers that encode rows on several threads.
    // encodeRow checks and encodes one row as addRow does, appending it to
    // `rows`, and changes nothing of the build: after begin() it may run on
    // any thread, side by side with other calls (each on its own `rows`).
    // A refused row leaves `rows` as it was.
    bool encodeRow(std::span<const std::string_view> values, EncodedRows& rows,
                   std::string& problem) const;
    // Adds the rows of `rows` after those added before (by addRow too), and
    // empties it; on the thread that calls addRow and finish(). At most
    // roomLeft() rows are taken: callers drop (and report) the others first.
    void addEncoded(EncodedRows& rows);
    // Rows the table still has room for.
    uint64_t roomLeft() const;
    // What addRow says of a row that finds no room.
    static std::string noRoomProblem();

    // Rows added so far.
    uint64_t rowCount() const;
    // What begin() did that the user should hear of: "removed PATH, left by
    // a build that was stopped".
    const std::vector<std::string>& notes() const;
    // Characters that code page 437 lacks, replaced by their nearest form
    // (only with ValueOptions::transliterate).
    uint64_t replacedCharacters() const;
    // Writes what is left and renames every file into place, the table last.
    // False with `error` when a file cannot be written (a full disk: "PATH:
    // cannot write: No space left on device"); then none is left behind.
    bool finish(std::string& error);

private:
    // Adds `rows` after the rows added so far.
    void take(EncodedRows& rows);

    struct State;
    State* state_;
};

// The threads a build runs for DatabaseSpec::threads `asked`: `asked`, or
// for 0 the processors the program may use.
unsigned buildThreads(unsigned asked);

// One file of a database: where writeDatabase puts it, and its bytes.
struct DatabaseFile {
    std::string path;
    std::string bytes;
};

// Writes the table, its memo file when a field is of type M, and the indexes.
// Character keys are the field's bytes (upper-cased for an index in any
// case), the key expression the field's name (UPPER(NAME)); N and D fields give numeric keys
// (type 1), a date as its Julian day number, the way dBASE indexes them.
// Every value is checked first: one that does not fit its field (too long, a
// bad number or date, a character code page 437 lacks) fails the whole write
// with "line L, column C (NAME): ..." in `error`. Files are written under
// temporary names and renamed at the end, so a failure leaves none behind;
// the folders are locked, and the files synced, as DatabaseBuilder does.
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
