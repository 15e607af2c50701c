// Reading tables that other programs wrote (dBASE III and IV, FoxPro,
// Visual FoxPro, Clipper, LibreOffice), record by record, as the UTF-8
// values a DatabaseBuilder takes: how tarnwell-makedb turns such a table
// into a dBASE III one, or rebuilds its indexes. other_writers.md beside this
// file describes the layouts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbase/value_encoding.h"
#include "files/files.h"

namespace tarnwell {

class ForeignTable {
public:
    ForeignTable();
    ~ForeignTable();
    ForeignTable(const ForeignTable&) = delete;
    ForeignTable& operator=(const ForeignTable&) = delete;

    // Opens the table `name` in `files`, and its memo file (the table's name
    // with .DBT or .FPT, as the table's kind asks) when it has memo fields.
    // `codePage` names the code page of the text (an iconv name such as
    // "CP850"); empty: the one the table's language driver byte names, code
    // page 437 when it names none. False with a plain `error` for what cannot
    // be read (not a table, a damaged header, a memo file that is missing).
    bool open(FileSystem& files, const std::string& name, const std::string& codePage,
              std::string& error);

    // What wrote the table, as far as its first byte tells ("dBASE III",
    // "Visual FoxPro", ...).
    const std::string& kind() const;
    // The dBASE III fields the rows fill: the table's own where dBASE III has
    // them, else their nearest form (F N, I N 11, Y N 19.4, B N 19, T C 19,
    // V C, a C field longer than 254 M). Fields with no form are left out.
    const std::vector<FieldSpec>& fields() const;
    // One line for each thing the copy changes: a field left out or given
    // another type, the code page read.
    const std::vector<std::string>& notes() const;
    // The record count the header states.
    uint64_t recordCount() const;

    enum class Next { Row, Fault, End };
    // Reads the next record that is not marked deleted into `values` (one
    // per field of fields(), UTF-8; numbers, dates and logicals in the forms
    // encodeValue reads). `record` is its number in the table (from 1).
    // Fault: this record cannot be read (`problem` says why: a memo past
    // the end of the memo file, text not in the code page); the next call
    // goes on with the next record. End: no more records.
    Next next(std::vector<std::string>& values, uint64_t& record, std::string& problem);
    // Records marked deleted that next() passed over.
    uint64_t deletedRecords() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// True when `path` names a table (it ends in .dbf, in any case).
bool isTableFileName(const std::string& path);

}  // namespace tarnwell
