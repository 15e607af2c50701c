// A database described by a CSV file, as sysops export it from a spreadsheet.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase_writer.h"

namespace tarnwell {

// Reads CSV text (UTF-8, values separated by `separator`, a comma unless
// told otherwise; values in double quotes may hold separators, quotes
// doubled and line breaks) one row at a time from a stream, holding no more
// of it than the row at hand. A row ends at CR LF, CR or LF outside quotes;
// blank lines are skipped; a UTF-8 byte order mark at the start is dropped.
// A row holds at most kMostValues values and kLongestValue bytes of them:
// a longer one is refused as soon as it passes the bound and passed over in
// constant memory.
class CsvReader {
public:
    explicit CsvReader(std::istream& in, char separator = ',');

    enum class Read { Row, Fault, End };
    // The next row that is not blank: its values, and the line it starts on.
    // Fault: the row starting on `line` holds more than kMostValues values or
    // kLongestValue bytes (`error` says which); the reader has moved past
    // it. End: the end of the text, with "line L, column C: ..." in `error`
    // when a quote is left open (or a quoted value runs on past
    // kLongestValue bytes): nothing after it can be read as rows.
    Read read(std::vector<std::string>& values, int& line, std::string& error);

    // With false, a Fault is returned as soon as the row passes a bound,
    // without reading past the rest of it: for a header, after which
    // nothing is read. True by default.
    void passOverFaults(bool passOver) { passOver_ = passOver; }

    // As read(), a Fault ending the text with its message: false at the end.
    bool next(std::vector<std::string>& values, int& line, std::string& error);

    // Which lines beginning with "#" are comments, skipped whole (quotes in
    // them and all): none (the default), those before the first row
    // (Leading), or those among the rows too (Everywhere).
    enum class Comments { None, Leading, Everywhere };
    void skipComments(Comments comments) { comments_ = comments; }
    // The comment lines skipped so far.
    uint64_t commentLines() const { return commentLines_; }
    // The last comment line before the first row, without its "#" (at most
    // kLongestValue bytes of it), and its line; 0 when there was none.
    const std::string& lastLeadingComment() const { return lastComment_; }
    int lastLeadingCommentLine() const { return lastCommentLine_; }

    // The most bytes of values a row holds; a quoted value that runs on past
    // it is taken to be one whose quote was left open.
    static constexpr size_t kLongestValue = 16u << 20;
    // The most values of a row: a dBASE III table has at most 128 fields.
    static constexpr size_t kMostValues = 128;

private:
    int fill();
    int peek() { return pos_ < end_ ? static_cast<unsigned char>(buffer_[pos_]) : fill(); }
    // Appends the bytes of the buffer up to `stop` or a line end, in one piece.
    void appendPlain(std::string& value, char stop);
    // Moves past the rest of a row, from outside quotes; false with `error`
    // when a quote opened there is never closed.
    bool skipRow(std::string& error);
    // Moves past a comment line, keeping it when it comes before the first row.
    void skipCommentLine();

    std::istream& in_;
    char separator_;
    bool passOver_ = true;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    int line_ = 1;
    bool started_ = false;
    Comments comments_ = Comments::None;
    bool rowSeen_ = false;  // a row (or a faulty one) was read
    uint64_t commentLines_ = 0;
    std::string lastComment_;
    int lastCommentLine_ = 0;
};

// The separator of a CSV text whose first line is `firstLine` (read up to
// its end outside quotes, or as much of it as was read): comma, semicolon
// or tab, whichever stands most often outside quotes; a tie goes to comma,
// then semicolon, then tab; none at all gives a comma.
char guessSeparator(std::string_view firstLine);

// Reads the first line of `in` (outside quotes, at most `limit` bytes) for
// guessSeparator, in bounded memory; the stream is left where it stopped.
// With `skipComments`, lines beginning with "#" and blank lines after them
// are passed over first (within `limit` bytes too).
std::string readFirstLine(std::istream& in, size_t limit = 1u << 20, bool skipComments = false);

// True when `text` is written as a typed field, NAME:LETTER[:WIDTH[:DECIMALS]]
// (the letter of any type, valid or not): a header of such values alone
// states every field.
bool looksLikeTypedField(const std::string& text);

// Reads the field list of the first line: each value NAME:TYPE[:WIDTH[:DECIMALS]],
// for example NAME:C:25, BORN:D, SCORE:N:6:1, NOTES:M, FLAG:L. False with
// "line L, column C: ..." in `error` when one is not a valid field.
bool readCsvHeader(const std::vector<std::string>& names, int line,
                   std::vector<FieldSpec>& fields, std::string& error);

// Reads one typed field (NAME:TYPE[:WIDTH[:DECIMALS]]); with `widthOptional`
// a C or N field may leave its width out (width 0: to be found from the
// data). False with `problem` when it is not a valid field.
bool readTypedField(const std::string& text, bool widthOptional, FieldSpec& field,
                    std::string& problem);

// Reads a whole CSV text into the fields and rows of `plan` (for tests and
// the fuzzer; tarnwell-makedb streams it through CsvFile), as
// tarnwell-makedb reads a UTF-8 file without comment lines and without
// options: the separator guessed from the first line, the fields of a
// header of plain names guessed from the data (CsvColumns), with
// plan.options for the values. Returns false with "line L, column C: ..."
// in `error` for a header that is not a valid field list, no header, a row
// with too many values or a quote left open; the values themselves are
// checked by the writer.
bool readCsvDatabase(std::string_view csv, DatabaseSpec& plan, std::string& error);

}  // namespace tarnwell
