// The dBASE III operations of the database browser: tables (.DBF), their
// indexes (.NDX) and memo files (.DBT), read-only.
//
// The dBASE floor: the engine (and the writer of the tools and tests), with
// the on-disk layouts in format.h. It knows no door: it may use common and
// the file interface (files/) only.
//
// Every operation returns a status: 0 on success, else a DOS error number for
// file trouble (2 file not found, 3 path not found, 4 too many open files,
// 5 access denied) or one of 104 invalid handle, 113 record or memo block out
// of range, 114 a file that no longer holds what it counts (cut short: by
// another program while open, or before), 115 not a dBASE III table, 119 no such field, 120 not a dBASE III
// index, 122 key not found, 123 no entry beyond that end of the index, 125 key
// longer than the index key (see dbase_status.h). A failed open sets the
// handle to 0; any other failure leaves the results unchanged.
//
// File names: blanks are dropped, letters upper-cased, ".DBF", ".NDX" or
// ".DBT" added when the last component has no ".", and the file system given
// to the constructor then finds the file as DOS would, ignoring case (so
// NOTES finds notes.dbf).
//
// Handles are small positive integers shared by the three kinds of file; a
// handle of one kind given to an operation of another is invalid. Nothing a
// file holds is trusted: damage gives a status, never a crash or a hang.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/build_stamp.h"
#include "dbase/index_reader.h"
#include "dbase/memo_reader.h"
#include "dbase/table_reader.h"
#include "files/files.h"

namespace tarnwell {

class DbaseLibrary {
public:
    // The most files open at once; one more open fails with 4.
    static constexpr int kMaximumOpenFiles = 250;

    // Opens every file through `files`, which must outlive the library.
    explicit DbaseLibrary(FileSystem& files);
    ~DbaseLibrary();
    DbaseLibrary(const DbaseLibrary&) = delete;
    DbaseLibrary& operator=(const DbaseLibrary&) = delete;

    // Opens a table and gives its handle. 115 when the file is not a dBASE III
    // table.
    int OpenTable(std::string_view name, int& handle);

    // The number of records (never more than the file holds whole) and fields.
    int TableInfo(int table, double& recordCount, int& fieldCount);

    // The type letter of field `field` (1 to the field count) exactly as
    // stored, one byte: C, N, D, L, M or whatever else the file holds. 119
    // for a field number out of range.
    int FieldInfo(int table, int field, std::string& typeLetter);

    // The name of field `field` as stored (up to its first NUL), for tools
    // that check a database. 119 for a field number out of range.
    int FieldName(int table, int field, std::string& name);

    // The bytes of record `recordNumber` (a whole number from 1 to the record
    // count), deletion flag first. 113 for other numbers, 114 for a record
    // the table's header counts that the file does not hold (cut before the
    // open, or since). A pass over the
    // whole table reads the file in large blocks.
    int ReadRecord(int table, double recordNumber, std::string& record);

    // The text of field `field` in a record buffer from ReadRecord: exactly the
    // stored width, untrimmed (a date YYYYMMDD, a memo field its block number).
    // 119 for a field number out of range, 113 for a buffer too short to hold
    // the field.
    int GetField(int table, int field, const std::string& record, std::string& text);

    // ReadRecord and GetField without the copies, for the door's hot paths:
    // the same statuses, but `record` views the table's read buffer and stays
    // valid only until the next operation on that table, and `text` views
    // `record`.
    int ViewRecord(int table, double recordNumber, std::string_view& record);
    int ViewField(int table, int field, std::string_view record, std::string_view& text);

    // ViewRecord for a run of consecutive records, for the keyword walk:
    // `records` views `count` records, 1 to `most` of them, in file order:
    // record `recordNumber` and those after it (`direction` +1), or those
    // before it with record `recordNumber` last (-1). The run ends where the
    // table's read buffer does, so it may hold fewer than `most` records
    // while more remain; the walk goes on at the record past its far end.
    // The statuses and the view's life are ViewRecord's.
    int ViewRecords(int table, double recordNumber, int direction, uint32_t most,
                    std::string_view& records, uint32_t& count);

    // Opens an index and gives its handle and the length of the keys IndexMove
    // returns. A numeric index (keys stored as doubles) whose key expression
    // is the name of a D field of a table open at this moment is a date index.
    // 120 when the file is not a dBASE III index.
    int OpenIndex(std::string_view name, int& handle, int& keyLength);

    // Mode 0 seeks the first entry that `key` matches (see IndexReader::seek:
    // bytewise on the first key.size() bytes for character indexes; the
    // numeric value for numeric indexes; MM/DD/YY, MM/DD/YYYY, YYYY-MM-DD or
    // the leading digits of YYYYMMDD for date indexes; the empty key finds the
    // first entry). Mode +1 steps to the next entry, -1 to the previous one.
    // On success `key` becomes the entry's key text (keyLength bytes) and
    // `recordNumber` its record (never 0). Fails with 122, 123, 125, 120 for
    // an index found damaged, or 114 for one cut short (IndexDamage says
    // what was found).
    int IndexMove(int index, std::string& key, int mode, double& recordNumber);

    // What the latest IndexMove on `index` that failed with 114 or 120 found
    // wrong, as a clause for the sysop ("block 3 counts 4294967295 keys,
    // more than a block holds (31)"; see IndexReader::damage).
    int IndexDamage(int index, std::string& what);

    // The key expression of an open index as stored (up to its first NUL):
    // the door seeks typed keys upper-cased on an index of UPPER( a field )
    // (key_expression.h), and the tools that check a database read it.
    int IndexExpression(int index, std::string& expression);

    // How an open index's keys read (character, numeric or date), for tools
    // that check a database against its indexes (dbase_library_inspect.cpp).
    int IndexKind(int index, IndexKeyKind& kind);

    // The build stamp (see build_stamp.h) the open file `handle` carries, of
    // whichever kind it is, read from the file opened: empty when it carries
    // none.
    int BuildStamp(int handle, std::string& stamp);

    // Whether `name` (resolved as the open of the handle's kind resolves it)
    // leads at this moment to the very file open at `handle`: false once
    // another program renamed a new file into its place. True when the file
    // system cannot tell.
    int NamesOpenFile(int handle, std::string_view name, bool& same);

    // Opens a memo file and gives its handle.
    int OpenMemo(std::string_view name, int& handle);

    // The memo text whose block number is the numeric value of `fieldText`
    // (a memo field's text): the bytes from the start of that block up to, not
    // including, the first 1Ah. 114 for a block past the end of the file, or
    // text the file held at the open and no longer gives; 113 for a blank or
    // 0 field or a block number that is not a whole number below 2^32.
    int GetMemo(int memo, std::string_view fieldText, std::string& memoText);

    // Close the file and set the handle to 0. 104, closing nothing, when the
    // handle is not an open file of that kind.
    int CloseTable(int& handle);
    int CloseIndex(int& handle);
    int CloseMemo(int& handle);

    // Why the latest OpenTable, OpenIndex or OpenMemo that failed did: a
    // sentence naming the file as it was looked for and the reason ("...
    // could not be opened: Permission denied", "... is a directory", "... is
    // not a dBASE III table ..."), for the sysop. Empty before any failure.
    const std::string& openFailure() const { return openFailure_; }

private:
    struct OpenFile {
        std::unique_ptr<TableReader> table;
        std::unique_ptr<IndexReader> index;
        std::unique_ptr<MemoReader> memo;
    };

    int addFile(OpenFile file, int& handle);
    int addOpenedFile(OpenFile file, const std::string& name, int& handle);
    int openFailed(int status, std::string cause);
    TableReader* table(int handle);
    IndexReader* index(int handle);
    MemoReader* memo(int handle);
    bool namesDateField(const std::string& expression) const;
    // The file open at `handle` and its kind; false for no open file.
    bool openedFile(int handle, const RandomAccessFile*& file, DatabaseFileKind& kind) const;

    FileSystem& fileSystem_;
    std::vector<OpenFile> files_;  // handle h is files_[h - 1]
    std::string openFailure_;
};

}  // namespace tarnwell
