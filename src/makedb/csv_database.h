// A database described by a CSV file, as sysops export it from a spreadsheet.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase_writer.h"

namespace tarnwell {

// The text a CsvReader reads, a block at a time: a file's bytes as they
// are, or converted to UTF-8 as they are read.
class TextSource {
public:
    virtual ~TextSource() = default;
    // Puts the next bytes of the text into `into` (at most `room`, and at
    // least one while any is left, however small `room` is); 0 at the end
    // of the text.
    virtual size_t read(char* into, size_t room) = 0;
};

// A text in memory, read where it is.
class TextInMemory : public TextSource {
public:
    explicit TextInMemory(std::string_view text) : text_(text) {}
    size_t read(char* into, size_t room) override;

private:
    std::string_view text_;
};

// The text of a stream.
class TextOfStream : public TextSource {
public:
    explicit TextOfStream(std::istream& in) : in_(in) {}
    size_t read(char* into, size_t room) override;

private:
    std::istream& in_;
};

// Reads CSV text (UTF-8, values separated by `separator`, a comma unless
// told otherwise; values in double quotes may hold separators, quotes
// doubled and line breaks) one row at a time. A row ends at CR LF, CR or LF
// outside quotes; blank lines are skipped; a UTF-8 byte order mark at the
// start is dropped. A row holds at most kMostValues values and kLongestValue
// bytes of them: a longer one is refused as soon as it passes the bound and
// passed over in constant memory.
//
// The text is read in blocks of about a megabyte and parsed where it lies:
// a row's values are views into the block it stands in (a quoted value is
// unquoted in place), which stays alive while block() is held, so that rows
// read one after another can be handed on together without a copy. A row
// that a block's end cuts is moved to the start of the next block, which
// grows to hold a long row.
class CsvReader {
public:
    // `blockBytes` is the size of a block (tests make it small).
    explicit CsvReader(TextSource& in, char separator = ',', size_t blockBytes = kBlockBytes);
    explicit CsvReader(std::istream& in, char separator = ',', size_t blockBytes = kBlockBytes);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    enum class Read { Row, Fault, End };
    // The next row that is not blank: its values, and the line it starts on.
    // Fault: the row starting on `line` holds more than kMostValues values or
    // kLongestValue bytes (`error` says which); the reader has moved past
    // it. End: the end of the text, with "line L, column C: ..." in `error`
    // when a quote is left open (or a quoted value runs on past
    // kLongestValue bytes): nothing after it can be read as rows.
    // The views stay valid while the block() of this call is held (and at
    // least until the next call).
    Read read(std::vector<std::string_view>& values, int& line, std::string& error);
    // As above, the values copied.
    Read read(std::vector<std::string>& values, int& line, std::string& error);
    // The block the values of the last row read point into, and a number
    // that changes when it does (cheaper to look at once a row).
    std::shared_ptr<const void> block() const;
    uint64_t blockNumber() const { return blockNumber_; }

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
    static constexpr size_t kBlockBytes = 1u << 20;

private:
    struct Block;
    class Blocks;
    // Where a value of the row being read lies in the block: [start, end),
    // and whether it must be unquoted in place first.
    struct Span {
        size_t start, end;
        bool unquote;
    };
    enum class Scan { Row, Fault, End, More };

    // Makes more text follow end_, keeping the bytes from `keepFrom` on (a
    // new block holds them at its start when this one is full); positions
    // kept move with them. False at the end of the text.
    bool more(size_t& keepFrom);
    int peek();
    // Reads the row that starts at rowStart_ into spans_.
    Scan scanRow(std::string& error);
    // The view of a value, unquoted in place when it must be.
    std::string_view valueOf(const Span& span);
    // Moves past the rest of a row, from outside quotes; false with `error`
    // when a quote opened there is never closed.
    bool skipRow(std::string& error);
    // Moves past a comment line, keeping it when it comes before the first row.
    void skipCommentLine();

    std::unique_ptr<TextSource> ownSource_;
    TextSource& in_;
    char separator_;
    bool passOver_ = true;
    size_t blockBytes_;
    std::shared_ptr<Blocks> blocks_;
    std::shared_ptr<Block> block_;
    uint64_t blockNumber_ = 0;
    char* text_ = nullptr;
    size_t capacity_ = 0;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool ended_ = false;  // the source has no more text
    size_t rowStart_ = 0;
    std::vector<Span> spans_;
    bool faultSkips_ = false;  // the last Fault of scanRow leaves its row to skipRow
    int line_ = 1;
    bool started_ = false;
    Comments comments_ = Comments::None;
    bool rowSeen_ = false;  // a row (or a faulty one) was read
    uint64_t commentLines_ = 0;
    std::string lastComment_;
    int lastCommentLine_ = 0;
    std::vector<std::string_view> views_;  // for the copying read()
};

// The separator of a CSV text whose first line is `firstLine` (read up to
// its end outside quotes, or as much of it as was read): comma, semicolon
// or tab, whichever stands most often outside quotes; a tie goes to comma,
// then semicolon, then tab; none at all gives a comma.
char guessSeparator(std::string_view firstLine);

// Reads the first line of `in` (outside quotes, at most `limit` bytes) for
// guessSeparator, in bounded memory; the text is left where it stopped.
// With `skipComments`, lines beginning with "#" and blank lines after them
// are passed over first (within `limit` bytes too).
std::string readFirstLine(TextSource& in, size_t limit = 1u << 20, bool skipComments = false);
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
