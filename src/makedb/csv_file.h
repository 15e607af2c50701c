// A CSV file as tarnwell-makedb reads it: its encoding, its separator, its
// comment lines and its header found, the fields the header leaves open
// guessed from a first pass over the rows, then its rows, from the top again.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dbase/value_encoding.h"
#include "makedb/csv_columns.h"
#include "makedb/csv_database.h"
#include "makedb/csv_input.h"
#include "makedb/row_source.h"

namespace tarnwell {

// What the command line says of the reading of a CSV file.
struct CsvSettings {
    std::string encoding;                    // --encoding; empty: found from the file
    char separator = 0;                      // --separator; 0: found from the file
    bool commentsAmongRows = false;          // --comments
    ValueOptions options;                    // the date order, for the guess
    std::vector<std::string> fieldSettings;  // --field
    std::string spoolFolder;                 // where a pipe is copied to be read twice
};

// How a CSV file is laid out: its separator, the comment lines it has, and
// whether its header is the last comment before the rows.
struct CsvLayout {
    char separator = ',';
    CsvReader::Comments comments = CsvReader::Comments::Leading;
    bool headerInComment = false;
};

class CsvFile : public RowSource {
public:
    CsvFile();
    ~CsvFile() override;

    // Opens the CSV file `path` and reads its header, and its rows once when
    // the header leaves fields to the data. What it notes of the file (an
    // encoding read without being named, each guess that needed a date form
    // or thousands separators) goes to `err`, a line each after `prefix`, and
    // so does why it cannot be read. False when it cannot.
    bool open(const std::string& path, const CsvSettings& settings, const std::string& prefix,
              std::ostream& err);

    const std::vector<FieldSpec>& fields() const { return columns_.fields(); }
    // The fields chosen, as CsvColumns::chosenFields gives them.
    std::string chosenFields() const { return columns_.chosenFields(); }

    // The rows after the header, their values views into the file's text
    // as it was read (and parsed in place). Text that is not in the file's
    // encoding ends them, as `error`.
    bool read(RowBatch& batch, size_t rows, size_t bytes, std::string& error) override;
    const char* placeName() const override { return "line"; }
    // The row's values in the form the writer reads (CsvColumns::prepare).
    void prepare(RowBatch& batch, RowBatch::Row& row) const override;
    // After the rows: the comment lines skipped, in one line on `err`
    // (nothing when there were none).
    void reportComments(std::ostream& err) const;

private:
    class Rows;
    bool chooseEncoding(std::ostream& err);
    char findSeparator();
    bool readHeader(std::ostream& err);
    size_t widestRow();
    void guessFields();

    CsvSettings settings_;
    std::string path_;
    std::string prefix_;
    CsvInput input_;
    CsvLayout layout_;
    CsvColumns columns_;
    std::unique_ptr<Rows> rows_;
    bool ended_ = false;
    std::string endError_;
};

}  // namespace tarnwell
