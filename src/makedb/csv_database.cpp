/*
 * Turns CSV text into rows of values, and typed header fields such as NAME:C:25 into field specs.
 * A reader pulls text from a source into large blocks, finds where the values of a row lie, and
 * hands out views into the block, unquoting in place where needed. When the text at hand ends
 * inside a row, nothing is taken: more text is loaded and the row is scanned again from its start.
 * Blocks are shared by reference count, so rows can outlive the reader's move to another block,
 * and used blocks return to a small pool. The last function runs the whole path over a text in
 * memory, with up to three separate passes.
 */
#include "makedb/csv_database.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/basic_text.h"
#include "common/byte_words.h"
#include "makedb/csv_columns.h"

namespace tarnwell {

namespace {

// The memory a value's slot keeps from one row to the next.
constexpr size_t kKeptCapacity = 1u << 20;

// Accepts one to four digits and nothing else, so the result lies in 0 to 9999 and cannot overflow
// an int. Signs, blanks and an empty text are refused. After a failure `value` may hold the digits
// read so far: "12x" leaves 12.
bool parseWhole(const std::string& text, int& value) {
    if (text.empty() || text.size() > 4) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Gives at least one part, and keeps empty ones: "A::5" gives "A", "" and "5", and an empty text
// gives one empty part. At the last part `colon` is npos, and substr cuts the oversized count to
// what is left.
std::vector<std::string> splitColons(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        parts.push_back(trimBlanks(text.substr(start, colon - start)));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return parts;
}

}  // namespace

// Tests the shape alone: two to four parts, the second a single letter. The cast matters because
// isalpha is undefined for negative char values.
bool looksLikeTypedField(const std::string& text) {
    const std::vector<std::string> parts = splitColons(text);
    return parts.size() >= 2 && parts.size() <= 4 && parts[1].size() == 1 &&
           std::isalpha(static_cast<unsigned char>(parts[1][0])) != 0;
}

// Splits at the colons, fills `field` part by part and leaves the final word to checkFieldSpec.
// `field` is written before the checks, so its contents count only when true is returned. Decimals
// cannot be given without a width: in "A:N::2" the empty width is refused as not a number.
bool readTypedField(const std::string& text, bool widthOptional, FieldSpec& field,
                    std::string& problem) {
    const std::vector<std::string> parts = splitColons(text);
    if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) {
        problem = "\"" + text + "\" is not NAME:TYPE[:WIDTH[:DECIMALS]]";
        return false;
    }
    field.name = parts[0];
    field.type = upperCase(parts[1])[0];
    field.width = 0;
    field.decimals = 0;
    if ((parts.size() > 2 && !parseWhole(parts[2], field.width)) ||
        (parts.size() > 3 && !parseWhole(parts[3], field.decimals))) {
        problem = "\"" + text + "\": width and decimals are whole numbers";
        return false;
    }
    if ((field.type == 'C' || field.type == 'N') && parts.size() < 3) {
        // The width has to stay 0 in `field` as the sign that it is open, so the check runs on a
        // copy with a stand-by width, 1 for C and 19 for N. The name is then taken back from the
        // copy; the comma expression makes that assignment part of the true result.
        if (widthOptional) {
            FieldSpec probe = field;
            probe.width = field.type == 'C' ? 1 : 19;
            return checkFieldSpec(probe, problem) && (field.name = probe.name, true);
        }
        problem = "\"" + text + "\": a C or N field needs a width, such as NAME:C:25";
        return false;
    }
    return checkFieldSpec(field, problem);
}

// Counts the three candidates outside quotes. A doubled quote flips the state twice and so changes
// nothing. For a;"b,c";d the counts are no commas and two semicolons, which gives a semicolon.
char guessSeparator(std::string_view firstLine) {
    size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const char c : firstLine) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            // Each comparison adds 0 or 1.
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
        }
    }
    if (commas >= semicolons && commas >= tabs) return ',';
    return semicolons >= tabs ? ';' : '\t';
}

// Reads in pieces of up to 4096 bytes, so the source usually ends up beyond the line returned; a
// caller that wants the rows must start the text again. Line ends inside quotes belong to the
// line. Skipped bytes and line bytes count against `limit` together, and when it is reached the
// part read so far is returned.
std::string readFirstLine(TextSource& in, size_t limit, bool skipComments) {
    std::string line;
    bool quoted = false;
    char buffer[4096];
    size_t passed = 0;  // bytes of comments and the blank lines after them
    bool lineStart = true, comment = false, afterComment = false;
    while (passed + line.size() < limit) {
        const size_t got = in.read(buffer, std::min(sizeof buffer, limit - passed - line.size()));
        if (got == 0) break;
        size_t from = 0;  // where this block's part of the line starts
        for (size_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (lineStart && skipComments) {
                // Blank lines are passed over only after a comment; a text that begins with a
                // blank line gives an empty first line. The CR LF of a comment needs no case of
                // its own: the CR ends the comment and the LF then counts as a blank line.
                if (c == '#' || (afterComment && (c == '\r' || c == '\n'))) {
                    comment = c == '#';
                    afterComment = true;
                    ++passed;
                    from = i + 1;
                    lineStart = !comment;
                    continue;
                }
                lineStart = false;
            }
            if (comment) {
                ++passed;
                from = i + 1;
                if (c == '\r' || c == '\n') {
                    comment = false;
                    lineStart = true;
                }
                continue;
            }
            lineStart = false;
            if (c == '"') quoted = !quoted;
            if (!quoted && (c == '\r' || c == '\n')) {
                line.append(buffer + from, i - from);
                return line;
            }
        }
        // The block ended before the line did, so its part is saved before the buffer is filled
        // again. Inside a comment `from` equals `got`, and nothing is added.
        line.append(buffer + from, got - from);
    }
    return line;
}

std::string readFirstLine(std::istream& in, size_t limit, bool skipComments) {
    TextOfStream text(in);
    return readFirstLine(text, limit, skipComments);
}

// Takes bytes off the front of the view, so an empty view gives 0, the end of the text. The view
// owns nothing: the text must live as long as this source is read.
size_t TextInMemory::read(char* into, size_t room) {
    const size_t count = std::min(room, text_.size());
    std::memcpy(into, text_.data(), count);
    text_.remove_prefix(count);
    return count;
}

// A short read at the end of the stream sets its fail state but still delivers bytes, which gcount
// reports. The call after that finds the stream failed and returns 0.
size_t TextOfStream::read(char* into, size_t room) {
    if (!in_) return 0;
    in_.read(into, std::streamsize(room));
    return size_t(in_.gcount());
}

namespace {

// Blocks of the usual size kept for reuse once every row of theirs is done
// with: a fresh block costs the system new pages.
constexpr size_t kSpareBlocks = 8;

// The first byte of text[from, end) that is `stop` or a line end, or end.
size_t findStop(const char* text, size_t from, size_t end, char stop) {
    size_t at = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time.
    const __m128i stops = _mm_set1_epi8(stop);
    const __m128i returns = _mm_set1_epi8('\r');
    const __m128i feeds = _mm_set1_epi8('\n');
    // Whole groups only, so no byte at or past `end` is loaded; the last up to 15 bytes are left
    // to the loop below.
    for (; at + 16 <= end; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i found = _mm_or_si128(
            _mm_cmpeq_epi8(block, stops),
            _mm_or_si128(_mm_cmpeq_epi8(block, returns), _mm_cmpeq_epi8(block, feeds)));
        const int mask = _mm_movemask_epi8(found);
        // Bit k of the mask stands for byte k of the group, so the lowest set bit is the first
        // match: a mask of binary 101000 gives at + 3.
        if (mask != 0) return at + size_t(__builtin_ctz(unsigned(mask)));
    }
#else
    // Eight bytes at a time while none is `stop` or a line end.
    // A byte equal to one of them is a zero byte of the word xor'ed with it.
    const uint64_t stops = kEveryByte * static_cast<unsigned char>(stop);
    for (; at + 8 <= end; at += 8) {
        const uint64_t word = wordAt(text + at);
        // This tells only that the word holds a match; the byte loop below finds which byte it is.
        if (holdsByteBelow(word ^ stops, 1) || holdsByteBelow(word ^ (kEveryByte * '\r'), 1) ||
            holdsByteBelow(word ^ (kEveryByte * '\n'), 1)) {
            break;
        }
    }
#endif
    while (at < end && text[at] != stop && text[at] != '\r' && text[at] != '\n') ++at;
    return at;
}

// True for an empty text too, which is how an empty line, read as one empty value, is known as
// blank. A tab is not a blank here.
bool onlyBlanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

// `size` is the room in the block, not the amount of text in it, which the reader keeps in end_.
// The bytes are not cleared when allocated.
struct CsvReader::Block {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

// The blocks of a reader: each handed out with a deleter that gives it back
// when its last holder lets it go, perhaps on another thread.
class CsvReader::Blocks : public std::enable_shared_from_this<Blocks> {
public:
    explicit Blocks(size_t usual) : usual_(usual) {}
    // Reuses a spare block when the usual size is asked for, and allocates otherwise. The deleter
    // holds a shared pointer to this pool, so the pool outlives the reader for as long as any
    // block is still held. That requires the pool itself to be owned by a shared_ptr.
    std::shared_ptr<Block> take(size_t size) {
        std::unique_ptr<Block> block;
        if (size == usual_) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!block) {
            block = std::make_unique<Block>();
            block->bytes.reset(new char[size]);
            block->size = size;
        }
        return std::shared_ptr<Block>(block.release(),
                                      [blocks = shared_from_this()](Block* b) { blocks->give(b); });
    }

private:
    // Takes ownership first, so a block of another size, or one that finds the pool full, is freed
    // on the way out. The lock is needed because the last holder may let go on another thread
    // while the reader is in take().
    void give(Block* returned) {
        std::unique_ptr<Block> block(returned);
        if (block->size != usual_) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(block));
    }

    size_t usual_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Block>> spare_;
};

// The lower bound of 16 also keeps more() from dividing by zero. blocks_ is built from
// blockBytes_, so that member must stay declared before it.
CsvReader::CsvReader(TextSource& in, char separator, size_t blockBytes)
    : in_(in),
      separator_(separator),
      blockBytes_(std::max<size_t>(blockBytes, 16)),
      blocks_(std::make_shared<Blocks>(blockBytes_)) {}

// ownSource_ is declared before in_, so the wrapper exists when the reference is bound to it. The
// stream itself is not owned and must outlive the reader.
CsvReader::CsvReader(std::istream& in, char separator, size_t blockBytes)
    : ownSource_(std::make_unique<TextOfStream>(in)),
      in_(*ownSource_),
      separator_(separator),
      blockBytes_(std::max<size_t>(blockBytes, 16)),
      blocks_(std::make_shared<Blocks>(blockBytes_)) {}

CsvReader::~CsvReader() = default;

// Shares ownership: while the caller holds the result, the block cannot return to the pool and be
// written over.
std::shared_ptr<const void> CsvReader::block() const {
    return block_;
}

// On return either the block is full or ended_ is set, so a later call finds a full block or
// nothing more to read. The first call passes the test for a full block as well, since end_ and
// capacity_ are both 0, and so takes the first block.
bool CsvReader::more(size_t& keepFrom) {
    if (ended_) return false;
    if (end_ == capacity_) {
        // The block is full: the bytes kept go to the start of the next one,
        // a quarter larger than they are at least (a whole number of usual
        // blocks), so that a long row is read again only a few times.
        const size_t kept = end_ - keepFrom;
        size_t size = blockBytes_;
        // With blocks of 1048576 bytes and a row that fills one, a quarter more is 1310720, which
        // is one whole block, plus one: 2097152 bytes. The size always exceeds `kept`, so there is
        // room for new text. Up to half a block, the usual size is enough.
        if (kept > blockBytes_ / 2)
            size = (kept + kept / 4) / blockBytes_ * blockBytes_ + blockBytes_;
        std::shared_ptr<Block> next = blocks_->take(size);
        // Copied, not moved away: the old block may still be held for rows read earlier, and their
        // views must keep their bytes. The copy has to come before block_ is replaced, which may
        // release the old block.
        if (kept > 0) std::memcpy(next->bytes.get(), text_ + keepFrom, kept);
        // Positions follow the kept bytes to their new place. One that lay before them has lost
        // its text and becomes 0.
        pos_ = pos_ >= keepFrom ? pos_ - keepFrom : 0;
        rowStart_ = rowStart_ >= keepFrom ? rowStart_ - keepFrom : 0;
        keepFrom = 0;
        block_ = std::move(next);
        ++blockNumber_;
        text_ = block_->bytes.get();
        capacity_ = block_->size;
        end_ = kept;
    }
    // As much as the block holds: a row cut by a short read is read again.
    const size_t before = end_;
    while (end_ < capacity_) {
        const size_t got = in_.read(text_ + end_, capacity_ - end_);
        if (got == 0) {
            ended_ = true;
            break;
        }
        end_ += got;
    }
    // False when nothing was added, even if ended_ was set only now, as when the text ends exactly
    // at the end of a block.
    return end_ > before;
}

// The next byte as 0 to 255, or -1 at the end of the text. It may switch to a new block, keeping
// nothing before pos_, so no view or pointer into text_ may be carried across a call unless the
// block is held.
int CsvReader::peek() {
    if (pos_ < end_) return static_cast<unsigned char>(text_[pos_]);
    size_t keep = pos_;
    return more(keep) ? static_cast<unsigned char>(text_[pos_]) : -1;
}

// Goes byte by byte and keeps nothing, so a row of any length passes in constant memory. line_
// advances at line breaks inside quotes too, which keeps later messages on the right line. The end
// of the text outside quotes ends the row normally.
bool CsvReader::skipRow(std::string& error) {
    bool quoted = false;
    int quoteLine = line_;
    while (true) {
        const int c = peek();
        if (c < 0) {
            if (!quoted) return true;
            error = "line " + std::to_string(quoteLine) + ": a quote is not closed";
            return false;
        }
        ++pos_;
        if (c == '"') {
            quoted = !quoted;
            quoteLine = line_;
        } else if (c == '\r' || c == '\n') {
            // CR LF is one line break; peek() finds the LF even when it begins the next block.
            if (c == '\r' && peek() == '\n') ++pos_;
            ++line_;
            if (!quoted) return true;
        }
    }
}

// Only a Fault gets its line added here, as the message of an End already names one. An empty
// `error` with false means that the text ended normally.
bool CsvReader::next(std::vector<std::string>& values, int& line, std::string& error) {
    const Read got = read(values, line, error);
    if (got == Read::Fault) error = "line " + std::to_string(line) + ": " + error;
    return got == Read::Row;
}

// Before the first row each comment replaces the one kept before it, so the last one remains.
// Later comments are counted but not kept.
void CsvReader::skipCommentLine() {
    const bool leading = !rowSeen_;
    if (leading) {
        lastComment_.clear();
        lastCommentLine_ = line_;
    }
    ++pos_;  // the "#"
    while (true) {
        const size_t start = pos_;
        pos_ = findStop(text_, pos_, end_, '\n');
        // The text is saved before more() is called, since that call may drop the block it stands
        // in. Beyond kLongestValue bytes the rest of the comment is passed over without being
        // kept.
        if (leading && lastComment_.size() < kLongestValue) {
            lastComment_.append(text_ + start,
                                std::min(pos_ - start, kLongestValue - lastComment_.size()));
        }
        size_t keep = pos_;
        // Only the bytes from pos_ on are kept, and at this point there are none, so a long
        // comment does not make the blocks grow.
        if (pos_ < end_ || !more(keep)) break;
    }
    const int c = peek();
    if (c == '\r' || c == '\n') {
        ++pos_;
        if (c == '\r' && peek() == '\n') ++pos_;
    }
    ++line_;
    ++commentLines_;
}

// The row from rowStart_ to its end, its values' places in spans_. More:
// the text at hand ends inside it (before the end of the text): nothing is
// taken, and the row is read again once more text follows. A Fault that
// leaves the rest of the row to skipRow leaves pos_ where it was found
// (rowFaultSkips_).
CsvReader::Scan CsvReader::scanRow(std::string& error) {
    // The scan works on local copies of the position and line. pos_ and line_ change only for a
    // Row or a Fault, which is what allows a scan that returns More to be repeated from the start.
    spans_.clear();
    size_t at = rowStart_;
    int line = line_;  // the line at `at`
    size_t bytes = 0;  // of the row's values
    // Ends the reading instead of giving a Fault: past such a value there is no telling where the
    // next row begins.
    const auto tooLong = [&](int where, size_t column, const char* what) {
        error =
            "line " + std::to_string(where) + ", column " + std::to_string(column) + ": " + what;
        return Scan::End;
    };
    // Stores the line reached so far, not the one the row started on, so that skipRow goes on
    // counting from there.
    const auto fault = [&](size_t where, bool skip, std::string problem) {
        pos_ = where;
        line_ = line;
        faultSkips_ = skip;
        error = std::move(problem);
        return Scan::Fault;
    };
    while (true) {
        const size_t column = spans_.size() + 1;
        // Tested before a value is read, so it strikes when a separator follows value 128, even if
        // nothing comes after it. `at` is then outside quotes, as skipRow requires.
        if (spans_.size() == kMostValues) {
            return fault(at, true,
                         "more than " + std::to_string(kMostValues) +
                             " values (a dBASE III table has at most " +
                             std::to_string(kMostValues) + " fields)");
        }
        size_t length = 0;  // of the value once unquoted
        size_t plainStart = at;
        bool quoted = false, doubled = false;
        size_t closing = 0;  // of the closing quote
        // A quote opens a value only as its first byte; in ab"c it is an ordinary character and
        // stays.
        if (at < end_ && text_[at] == '"') {
            quoted = true;
            const int openedAt = line;
            size_t r = at + 1;
            while (true) {
                const size_t stop = findStop(text_, r, end_, '"');
                length += stop - r;
                // Tested before asking for more text, so a quote that is never closed stops at the
                // bound and does not load the rest of a huge file into one block.
                if (length > kLongestValue) {
                    return tooLong(openedAt, column,
                                   "a quoted value runs on for more than 16 MB (is a quote not "
                                   "closed?)");
                }
                if (stop == end_) {
                    if (!ended_) return Scan::More;
                    return tooLong(openedAt, column, "a quote is not closed");
                }
                const char c = text_[stop];
                r = stop + 1;
                // What follows a quote or a CR decides what it is.
                if (r == end_ && !ended_ && (c == '"' || c == '\r')) return Scan::More;
                const bool followed = r < end_ && text_[r] == (c == '"' ? '"' : '\n');
                if (c == '"') {
                    if (!followed) {
                        closing = stop;
                        break;
                    }
                    ++r;
                    doubled = true;
                } else if (c == '\n' || !followed) {
                    // Counts an LF or a lone CR. The CR of a CR LF is left out because its LF
                    // comes round next, so the pair adds one line but two bytes to the value.
                    ++line;
                }
                ++length;
            }
            plainStart = closing + 1;
        }
        // Starts after the closing quote, if there was one: text between it and the separator
        // joins the value.
        const size_t stop = findStop(text_, plainStart, end_, separator_);
        length += stop - plainStart;
        if (length > kLongestValue) return tooLong(line, column, "a value is longer than 16 MB");
        if (stop == end_ && !ended_) return Scan::More;
        const int c = stop < end_ ? static_cast<unsigned char>(text_[stop]) : -1;
        // After a CR, whether a LF follows.
        if (c == '\r' && stop + 1 == end_ && !ended_) return Scan::More;
        // Only a value with doubled quotes or text after the closing one has to be rewritten. For
        // "ab", at position 0 the closing quote is at 3 and the stop at 4, which gives the plain
        // span 1 to 3. "a""b" keeps its quotes in the span 0 to 6 and is marked for unquoting.
        if (!quoted) {
            spans_.push_back({at, stop, false});
        } else if (!doubled && stop == closing + 1) {
            spans_.push_back({at + 1, closing, false});
        } else {
            spans_.push_back({at, stop, true});
        }
        bytes += length;
        const bool more = c == static_cast<unsigned char>(separator_);
        size_t after = stop + (c >= 0 ? 1 : 0);
        if (c == '\r' && after < end_ && text_[after] == '\n') ++after;
        // The sum is tested after each value. With more values to come, pos_ is left on the
        // separator for skipRow; when this value was the last, the row is already over and pos_
        // goes past its line end.
        if (bytes > kLongestValue) {
            const char* tooMuch = "the values of the row are longer than 16 MB together";
            if (more) return fault(stop, true, tooMuch);
            ++line;
            return fault(after, false, tooMuch);
        }
        if (more) {
            at = after;
            continue;
        }
        pos_ = after;
        line_ = line + 1;
        return Scan::Row;
    }
}

// Unquoting destroys the quoted form, so each span may be passed here only once. For "a""b"c the
// bytes copied are a, one quote, b and c, giving a"bc.
std::string_view CsvReader::valueOf(const Span& span) {
    if (!span.unquote) return std::string_view(text_ + span.start, span.end - span.start);
    // From the opening quote on: doubled quotes become one, the closing one
    // goes, and what follows it joins the value; written over the value's
    // own bytes, which it never outruns.
    char* to = text_ + span.start;
    const char* from = text_ + span.start + 1;
    const char* const end = text_ + span.end;
    bool quoted = true;
    while (from < end) {
        if (quoted && *from == '"') {
            if (from + 1 < end && from[1] == '"') {
                *to++ = '"';
                from += 2;
            } else {
                // From here on quotes are plain characters and are copied as they stand.
                quoted = false;
                ++from;
            }
            continue;
        }
        *to++ = *from++;
    }
    return std::string_view(text_ + span.start, size_t(to - (text_ + span.start)));
}

// Skips the byte order mark once, then comments and blank lines, until a row, a fault or the end
// is found. Nothing loads text after the views are made, so they stay good until the next call
// even if the block is not held.
CsvReader::Read CsvReader::read(std::vector<std::string_view>& values, int& line,
                                std::string& error) {
    error.clear();
    if (!started_) {
        started_ = true;
        size_t keep = pos_;
        // Loads until three bytes are there to compare; a shorter text leaves the loop when more()
        // returns false.
        while (end_ - pos_ < 3 && more(keep)) {
        }
        if (end_ - pos_ >= 3 && text_[pos_] == '\xEF' && text_[pos_ + 1] == '\xBB' &&
            text_[pos_ + 2] == '\xBF') {
            pos_ += 3;
        }
    }
    while (true) {
        if (peek() < 0) return Read::End;
        if (comments_ != Comments::None && peek() == '#' &&
            (comments_ == Comments::Everywhere || !rowSeen_)) {
            skipCommentLine();
            continue;
        }
        // Set before the scan, so a row with line breaks in its values is reported by its first
        // line.
        line = line_;
        rowStart_ = pos_;
        // The result of more() can be ignored in the loop below: if no text follows, ended_ is
        // set, and scanRow then no longer answers More.
        Scan got;
        while ((got = scanRow(error)) == Scan::More) more(rowStart_);
        if (got == Scan::End) return Read::End;
        values.clear();
        if (got == Scan::Fault) {
            std::string skipError;
            // An open quote in the rest of the row outweighs the fault, since no later row can be
            // found, and its message replaces the first. With passOver_ false the reader stays
            // inside the row, so reading on from there would not start at a row.
            if (faultSkips_ && passOver_ && !skipRow(skipError)) {
                error = skipError;
                return Read::End;
            }
            rowSeen_ = true;
            return Read::Fault;
        }
        // Done only once the scan has the whole row, because unquoting changes bytes that a
        // repeated scan would read again.
        for (const Span& span : spans_) values.push_back(valueOf(span));
        // Blank lines do not set rowSeen_, so a comment after them still counts as leading.
        if (values.size() == 1 && onlyBlanks(values[0])) continue;
        rowSeen_ = true;
        return Read::Row;
    }
}

// Copies the views into strings that are reused from row to row. At the end of the text `values`
// keeps the previous row; after a Fault it is empty.
CsvReader::Read CsvReader::read(std::vector<std::string>& values, int& line, std::string& error) {
    const Read got = read(views_, line, error);
    if (got == Read::Fault) values.clear();
    if (got != Read::Row) return got;
    values.resize(views_.size());
    for (size_t k = 0; k < views_.size(); ++k) {
        // A long value of an earlier row gives its memory back, so that
        // the row's slots do not each keep the longest they ever held.
        if (values[k].capacity() > kKeptCapacity) std::string().swap(values[k]);
        values[k].assign(views_[k]);
    }
    return got;
}

// Every name must be a typed field with its widths stated. On failure `fields` holds the columns
// before the bad one; columns are counted from 1 in the message.
bool readCsvHeader(const std::vector<std::string>& names, int line,
                   std::vector<FieldSpec>& fields, std::string& error) {
    fields.clear();
    for (size_t column = 0; column < names.size(); ++column) {
        FieldSpec field;
        std::string problem;
        if (!readTypedField(names[column], false, field, problem)) {
            error = "line " + std::to_string(line) + ", column " + std::to_string(column + 1) +
                    ": " + problem;
            return false;
        }
        fields.push_back(field);
    }
    return true;
}

bool readCsvDatabase(std::string_view csv, DatabaseSpec& plan, std::string& error) {
    const std::string text(csv);
    // The probe has a stream of its own, as readFirstLine reads past the line it returns.
    std::istringstream probe(text);
    const char separator = guessSeparator(readFirstLine(probe));
    std::istringstream in(text);
    CsvReader reader(in, separator);
    std::vector<std::string> values;
    int line = 0;
    if (!reader.next(values, line, error)) {
        if (error.empty()) {
            error = "line 1: the first line must name the fields, such as NAME:C:25,BORN:D";
        }
        return false;
    }
    CsvColumns columns;
    if (!columns.readHeader(values, line, separator, plan.options, {}, error)) return false;
    // The guess needs all rows before the first one is stored, so they are read twice. Faulty rows
    // are ignored in this pass, as the main loop below meets them again and reports them.
    if (columns.needsData()) {
        std::istringstream again(text);
        CsvReader first(again, separator);
        std::vector<std::string> row;
        std::string ignored;
        first.read(row, line, ignored);  // the header
        for (CsvReader::Read got; (got = first.read(row, line, ignored)) != CsvReader::Read::End;) {
            if (got == CsvReader::Read::Row) columns.look(row);
        }
    }
    columns.decide();
    // Taken after decide(), when the looked-at rows have been counted in.
    plan.fields = columns.fields();
    plan.rows.clear();
    plan.rowLines.clear();
    while (reader.next(values, line, error)) {
        columns.prepare(values);
        // rows and rowLines grow together, so entry k of one belongs to entry k of the other.
        plan.rows.push_back(values);
        plan.rowLines.push_back(line);
    }
    // The loop also stops at a faulty row or an open quote, with a message in `error`; the rows
    // stored before it remain in `plan`.
    return error.empty();
}

}  // namespace tarnwell
