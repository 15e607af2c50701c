#include "makedb/csv_file.h"

#include <algorithm>
#include <cctype>

#include "common/basic_text.h"
#include "makedb/text_encoding.h"

namespace tarnwell {

namespace {

bool endsWithIgnoringCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) !=
            end[i]) {
            return false;
        }
    }
    return true;
}

// The values of a comment line, read as a row of the file.
std::vector<std::string> commentCells(const std::string& comment, char separator) {
    const std::string text = trimLeadingBlanks(comment);
    TextInMemory in(text);
    CsvReader reader(in, separator);
    std::vector<std::string> cells;
    int line = 0;
    std::string error;
    if (!reader.next(cells, line, error)) cells.clear();
    return cells;
}

}  // namespace

// The rows of the file from its top, past the comments and the header.
class CsvFile::Rows {
public:
    Rows(TextSource& in, const CsvLayout& layout) : reader_(in, layout.separator), layout_(layout) {
        reader_.skipComments(layout.comments);
    }
    // Reads past the header line, where the rows begin.
    void skipHeader() {
        if (layout_.headerInComment) return;
        std::vector<std::string_view> header;
        int line = 0;
        std::string ignored;
        reader_.read(header, line, ignored);
    }
    uint64_t commentLines() const { return reader_.commentLines(); }
    // The next row, as CsvReader reads it.
    CsvReader::Read next(std::vector<std::string_view>& values, int& line, std::string& error) {
        return reader_.read(values, line, error);
    }
    // What the values of the last row point into, when it is not what
    // `held` (a number from this call) says was held last.
    std::shared_ptr<const void> toHold(uint64_t& held) const {
        if (held == reader_.blockNumber() + 1) return nullptr;
        held = reader_.blockNumber() + 1;
        return reader_.block();
    }

private:
    CsvReader reader_;
    CsvLayout layout_;
};

CsvFile::CsvFile() = default;

CsvFile::~CsvFile() = default;

bool CsvFile::open(const std::string& path, const CsvSettings& settings, const std::string& prefix,
                   std::ostream& err) {
    settings_ = settings;
    path_ = path;
    prefix_ = prefix;
    std::string error;
    if (!input_.open(path, settings.spoolFolder, error)) {
        err << "tarnwell-makedb: " << error << "\n";
        return false;
    }
    if (!chooseEncoding(err)) return false;
    layout_.separator = findSeparator();
    layout_.comments = settings.commentsAmongRows || endsWithIgnoringCase(path, ".tab")
                           ? CsvReader::Comments::Everywhere
                           : CsvReader::Comments::Leading;
    if (!readHeader(err)) return false;
    guessFields();
    columns_.decide();
    for (const std::string& note : columns_.notes()) err << prefix_ << note << "\n";
    rows_ = std::make_unique<Rows>(input_.fromStart(), layout_);
    rows_->skipHeader();
    return true;
}

bool CsvFile::read(RowBatch& batch, size_t rows, size_t bytes, std::string& error) {
    size_t added = 0;
    std::string problem;
    uint64_t held = 0;  // none yet in this batch
    while (!ended_ && added < rows && batch.textBytes < bytes) {
        int line = 0;
        RowBatch::Row& row = batch.addRow();
        const CsvReader::Read got = rows_->next(row.values, line, problem);
        if (got == CsvReader::Read::End) {
            --batch.count;
            ended_ = true;
            // Text not in the file's encoding ended the rows (a quote it cut
            // off would seem left open): that is the fault.
            endError_ = input_.fault().empty() ? problem : input_.fault();
            break;
        }
        row.place = uint64_t(line);
        ++added;
        if (got == CsvReader::Read::Fault) {
            row.fault = problem;
            continue;
        }
        for (const std::string_view value : row.values) batch.textBytes += value.size();
        if (std::shared_ptr<const void> text = rows_->toHold(held)) batch.hold(std::move(text));
    }
    if (added > 0) return true;
    error = endError_;
    return false;
}

void CsvFile::prepare(RowBatch& batch, RowBatch::Row& row) const {
    columns_.prepare(row.values, batch.made);
}

void CsvFile::reportComments(std::ostream& err) const {
    if (!rows_ || rows_->commentLines() == 0) return;
    err << prefix_ << countOf(rows_->commentLines(), "comment line", "comment lines")
        << " (beginning with #) skipped";
    if (layout_.headerInComment) err << "; the last before the rows names the columns";
    err << "\n";
}

// The encoding of the file: the one --encoding names; else UTF-16 when the
// file begins with its byte order mark, UTF-8 when it is valid UTF-8, else
// Windows-1252 (said in a note) when it is valid there. A file valid in
// neither is refused with its first line that is not UTF-8.
bool CsvFile::chooseEncoding(std::ostream& err) {
    const std::string& named = settings_.encoding;
    std::string error;
    if (!named.empty()) {
        if (isUtf8Name(named)) return true;
        if (input_.convertFrom(named, error)) return true;
        err << "tarnwell-makedb: --encoding=" << named << ": " << error << "\n";
        return false;
    }
    const std::string start = input_.firstBytes(3);
    if (!utf16MarkAt(start).empty()) {
        // iconv's UTF-16 reads the byte order and drops the mark.
        if (input_.convertFrom("UTF-16", error)) return true;
        err << prefix_ << error << "\n";
        return false;
    }
    const EncodingScan scan = input_.scanEncoding();
    if (scan.utf8()) return true;
    const uint64_t notUtf8 = input_.lineAt(scan.firstNotUtf8());
    const bool utf8Mark = start == "\xEF\xBB\xBF";
    if (scan.windows1252() && !utf8Mark && input_.convertFrom("WINDOWS-1252", error)) {
        err << prefix_ << "read as Windows-1252, as it is not UTF-8 (line " << notUtf8
            << " is the first line that is not); --encoding=NAME names another\n";
        return true;
    }
    const uint64_t notWindows1252 = input_.lineAt(scan.firstNotWindows1252());
    const std::string byte = " (the byte " + hexByte(scan.byteNotWindows1252()) + ")";
    err << prefix_ << "line " << notUtf8;
    if (utf8Mark) {
        err << " is not UTF-8, though the file begins with UTF-8's byte order mark";
    } else if (notWindows1252 == notUtf8) {
        err << " is neither UTF-8 nor Windows-1252" << byte;
    } else {
        err << " is not UTF-8, and line " << notWindows1252 << byte << " is not Windows-1252";
    }
    err << ": name the file's encoding with --encoding=NAME (an iconv name, such as CP850 or "
           "ISO-8859-15)\n";
    return false;
}

// The separator: the one asked for, a tab for a .tsv or .tab file, else the
// one its first line after any comment lines shows.
char CsvFile::findSeparator() {
    char separator = settings_.separator;
    if (separator == 0 &&
        (endsWithIgnoringCase(path_, ".tsv") || endsWithIgnoringCase(path_, ".tab"))) {
        separator = '\t';
    }
    if (separator == 0) {
        separator = guessSeparator(readFirstLine(input_.fromStart(), 1u << 20, true));
    }
    return separator;
}

// The most values a row of the file holds up to its last one that is not
// blank (the first row after the comments counted among them): empty values
// past the columns are dropped from a row, as spreadsheets write them.
size_t CsvFile::widestRow() {
    CsvReader reader(input_.fromStart(), layout_.separator);
    reader.skipComments(layout_.comments);
    std::vector<std::string_view> values;
    int line = 0;
    std::string error;
    size_t widest = 0;
    for (CsvReader::Read got; (got = reader.read(values, line, error)) != CsvReader::Read::End;) {
        if (got != CsvReader::Read::Row) continue;
        size_t width = values.size();
        while (width > widest && trimBlanks(values[width - 1]).empty()) --width;
        widest = std::max(widest, width);
    }
    return widest;
}

// The first line, which names the columns; or, when comment lines come
// first and the last of them names as many columns as the widest row holds
// (as the time-zone tables write "#codes TAB coordinates TAB TZ TAB
// comments"), that comment.
bool CsvFile::readHeader(std::ostream& err) {
    std::vector<std::string> names;
    int line = 0;
    std::string error;
    CsvReader reader(input_.fromStart(), layout_.separator);
    reader.passOverFaults(false);  // a header too long ends the run at once
    reader.skipComments(layout_.comments);
    const CsvReader::Read got = reader.read(names, line, error);
    if (got != CsvReader::Read::Row && !input_.fault().empty()) {
        err << prefix_ << input_.fault() << "\n";
        return false;
    }
    if (got != CsvReader::Read::Row) {
        if (got == CsvReader::Read::Fault) {
            error = "line " + std::to_string(line) + ": " + error;
        } else if (error.empty()) {
            error = reader.commentLines() > 0
                        ? "the file holds only comment lines (lines beginning with #): no line "
                          "names the columns"
                        : "line 1: the first line must name the columns, such as "
                          "NAME,BORN or NAME:C:25,BORN:D";
        }
        err << prefix_ << error << "\n";
        return false;
    }
    if (reader.lastLeadingCommentLine() > 0 &&
        !std::all_of(names.begin(), names.end(), looksLikeTypedField)) {
        std::vector<std::string> cells =
            commentCells(reader.lastLeadingComment(), layout_.separator);
        if (!cells.empty() && cells.size() == widestRow()) {
            names = std::move(cells);
            line = reader.lastLeadingCommentLine();
            layout_.headerInComment = true;
        }
    }
    if (!columns_.readHeader(names, line, layout_.separator, settings_.options,
                             settings_.fieldSettings, error)) {
        err << prefix_ << error << "\n";
        return false;
    }
    return true;
}

// Columns whose type or width the header leaves open are guessed from a
// first pass over the rows.
void CsvFile::guessFields() {
    if (!columns_.needsData()) return;
    Rows first(input_.fromStart(), layout_);
    first.skipHeader();
    std::vector<std::string_view> values;
    int line = 0;
    std::string error;
    for (CsvReader::Read got; (got = first.next(values, line, error)) != CsvReader::Read::End;) {
        if (got == CsvReader::Read::Row) columns_.look(values);
    }
}

}  // namespace tarnwell
