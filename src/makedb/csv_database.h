// A database described by a CSV file, as sysops export it from a spreadsheet.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase_writer.h"

namespace tarnwell {

// Reads CSV text (UTF-8, comma-separated, fields in double quotes may hold
// commas, quotes doubled and line breaks) one row at a time from a stream,
// holding no more of it than the row at hand. A row ends at CR LF, CR or LF
// outside quotes; blank lines are skipped; a UTF-8 byte order mark at the
// start is dropped.
class CsvReader {
public:
    explicit CsvReader(std::istream& in);

    // The next row that is not blank: its values, and the line it starts on.
    // False at the end of the text, and then with "line L, column C: ..." in
    // `error` when a quote is left open (or a quoted value runs on past
    // kLongestValue bytes): nothing after it can be read as rows.
    bool next(std::vector<std::string>& values, int& line, std::string& error);

    // The longest value read; beyond it the quote that opened it is taken
    // to be one left open.
    static constexpr size_t kLongestValue = 16u << 20;

private:
    int fill();
    int peek() { return pos_ < end_ ? static_cast<unsigned char>(buffer_[pos_]) : fill(); }
    // Appends the bytes of the buffer up to `stop` or a line end, in one piece.
    void appendPlain(std::string& value, char stop);

    std::istream& in_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    int line_ = 1;
    bool started_ = false;
};

// Reads the field list of the first line: each value NAME:TYPE[:WIDTH[:DECIMALS]],
// for example NAME:C:25, BORN:D, SCORE:N:6:1, NOTES:M, FLAG:L. False with
// "line L, column C: ..." in `error` when one is not a valid field.
bool readCsvHeader(const std::vector<std::string>& names, int line,
                   std::vector<FieldSpec>& fields, std::string& error);

// Reads a whole CSV text into the fields and rows of `plan` (for tests and
// the fuzzer; tarnwell-makedb streams it). Returns false with "line L,
// column C: ..." in `error` for a header that is not a valid field list, no
// header, or a quote left open; the values themselves are checked by the
// writer.
bool readCsvDatabase(std::string_view csv, DatabaseSpec& plan, std::string& error);

}  // namespace tarnwell
