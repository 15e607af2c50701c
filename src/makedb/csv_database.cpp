#include "makedb/csv_database.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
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

bool parseWhole(const std::string& text, int& value) {
    if (text.empty() || text.size() > 4) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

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

bool looksLikeTypedField(const std::string& text) {
    const std::vector<std::string> parts = splitColons(text);
    return parts.size() >= 2 && parts.size() <= 4 && parts[1].size() == 1 &&
           std::isalpha(static_cast<unsigned char>(parts[1][0])) != 0;
}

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

char guessSeparator(std::string_view firstLine) {
    size_t commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (const char c : firstLine) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
        }
    }
    if (commas >= semicolons && commas >= tabs) return ',';
    return semicolons >= tabs ? ';' : '\t';
}

std::string readFirstLine(std::istream& in, size_t limit, bool skipComments) {
    std::string line;
    bool quoted = false;
    char buffer[4096];
    size_t passed = 0;  // bytes of comments and the blank lines after them
    bool lineStart = true, comment = false, afterComment = false;
    while (passed + line.size() < limit && in) {
        in.read(buffer, std::streamsize(std::min(sizeof buffer, limit - passed - line.size())));
        const size_t got = size_t(in.gcount());
        size_t from = 0;  // where this block's part of the line starts
        for (size_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (lineStart && skipComments) {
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
        line.append(buffer + from, got - from);
    }
    return line;
}

CsvReader::CsvReader(std::istream& in, char separator)
    : in_(in), separator_(separator), buffer_(1 << 16) {}

int CsvReader::fill() {
    pos_ = 0;
    end_ = 0;
    if (in_) {
        in_.read(buffer_.data(), std::streamsize(buffer_.size()));
        end_ = size_t(in_.gcount());
    }
    return end_ > 0 ? static_cast<unsigned char>(buffer_[0]) : -1;
}

void CsvReader::appendPlain(std::string& value, char stop) {
    const char* bytes = buffer_.data();
    size_t at = pos_;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the first that is `stop` or a line end.
    const __m128i stops = _mm_set1_epi8(stop);
    const __m128i returns = _mm_set1_epi8('\r');
    const __m128i feeds = _mm_set1_epi8('\n');
    for (; at + 16 <= end_; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i found = _mm_or_si128(
            _mm_cmpeq_epi8(block, stops),
            _mm_or_si128(_mm_cmpeq_epi8(block, returns), _mm_cmpeq_epi8(block, feeds)));
        const int mask = _mm_movemask_epi8(found);
        if (mask != 0) {
            at += size_t(__builtin_ctz(unsigned(mask)));
            value.append(bytes + pos_, at - pos_);
            pos_ = at;
            return;
        }
    }
#else
    // Eight bytes at a time while none is `stop` or a line end.
    // A byte equal to one of them is a zero byte of the word xor'ed with it.
    const uint64_t stops = kEveryByte * static_cast<unsigned char>(stop);
    for (; at + 8 <= end_; at += 8) {
        const uint64_t word = wordAt(bytes + at);
        if (holdsByteBelow(word ^ stops, 1) || holdsByteBelow(word ^ (kEveryByte * '\r'), 1) ||
            holdsByteBelow(word ^ (kEveryByte * '\n'), 1)) {
            break;
        }
    }
#endif
    while (at < end_ && bytes[at] != stop && bytes[at] != '\r' && bytes[at] != '\n') ++at;
    value.append(bytes + pos_, at - pos_);
    pos_ = at;
}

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
            if (c == '\r' && peek() == '\n') ++pos_;
            ++line_;
            if (!quoted) return true;
        }
    }
}

bool CsvReader::next(std::vector<std::string>& values, int& line, std::string& error) {
    const Read got = read(values, line, error);
    if (got == Read::Fault) error = "line " + std::to_string(line) + ": " + error;
    return got == Read::Row;
}

void CsvReader::skipCommentLine() {
    const bool leading = !rowSeen_;
    if (leading) {
        lastComment_.clear();
        lastCommentLine_ = line_;
    }
    ++pos_;  // the "#"
    while (true) {
        const size_t start = pos_;
        while (pos_ < end_ && buffer_[pos_] != '\r' && buffer_[pos_] != '\n') ++pos_;
        if (leading && lastComment_.size() < kLongestValue) {
            lastComment_.append(buffer_.data() + start,
                                std::min(pos_ - start, kLongestValue - lastComment_.size()));
        }
        if (pos_ < end_ || fill() < 0) break;
    }
    const int c = peek();
    if (c == '\r' || c == '\n') {
        ++pos_;
        if (c == '\r' && peek() == '\n') ++pos_;
    }
    ++line_;
    ++commentLines_;
}

CsvReader::Read CsvReader::read(std::vector<std::string>& values, int& line,
                                std::string& error) {
    error.clear();
    if (!started_) {
        started_ = true;
        if (peek() == 0xEF && end_ >= 3 && buffer_[1] == '\xBB' && buffer_[2] == '\xBF') pos_ = 3;
    }
    const auto tooLong = [&](int at, size_t column, const char* what) {
        error = "line " + std::to_string(at) + ", column " + std::to_string(column) + ": " + what;
        return Read::End;
    };
    const auto passOver = [&](std::string problem) {
        std::string skipError;
        if (passOver_ && !skipRow(skipError)) {
            error = skipError;
            return Read::End;
        }
        values.clear();
        error = std::move(problem);
        rowSeen_ = true;
        return Read::Fault;
    };
    while (true) {
        if (peek() < 0) return Read::End;
        if (comments_ != Comments::None && peek() == '#' &&
            (comments_ == Comments::Everywhere || !rowSeen_)) {
            skipCommentLine();
            continue;
        }
        line = line_;
        size_t count = 0;
        size_t bytes = 0;
        while (true) {
            if (count == kMostValues) {
                return passOver("more than " + std::to_string(kMostValues) +
                                " values (a dBASE III table has at most " +
                                std::to_string(kMostValues) + " fields)");
            }
            if (count == values.size()) values.emplace_back();
            std::string& value = values[count++];
            // A long value of an earlier row gives its memory back, so that
            // the row's slots do not each keep the longest they ever held.
            if (value.capacity() > kKeptCapacity) std::string().swap(value);
            value.clear();
            if (peek() == '"') {
                const int openedAt = line_;
                ++pos_;
                while (true) {
                    appendPlain(value, '"');
                    if (value.size() > kLongestValue) {
                        return tooLong(openedAt, count,
                                       "a quoted value runs on for more than 16 MB "
                                       "(is a quote not closed?)");
                    }
                    const int c = peek();
                    if (c < 0) return tooLong(openedAt, count, "a quote is not closed");
                    ++pos_;
                    if (c == '"') {
                        if (peek() != '"') break;
                        ++pos_;
                    } else if (c == '\n' || (c == '\r' && peek() != '\n')) {
                        ++line_;
                    }
                    value.push_back(char(c));
                }
            }
            while (true) {
                appendPlain(value, separator_);
                if (value.size() > kLongestValue) {
                    return tooLong(line_, count, "a value is longer than 16 MB");
                }
                if (pos_ < end_ || fill() < 0) break;
            }
            bytes += value.size();
            const int c = peek();
            const bool more = c == static_cast<unsigned char>(separator_);
            if (bytes > kLongestValue) {
                const char* tooMuch = "the values of the row are longer than 16 MB together";
                if (more) return passOver(tooMuch);
                if (c == '\r' || c == '\n') {
                    ++pos_;
                    if (c == '\r' && peek() == '\n') ++pos_;
                }
                ++line_;
                values.clear();
                error = tooMuch;
                rowSeen_ = true;
                return Read::Fault;
            }
            if (more) {
                ++pos_;
                continue;
            }
            if (c == '\r') {
                ++pos_;
                if (peek() == '\n') ++pos_;
            } else if (c == '\n') {
                ++pos_;
            }
            ++line_;
            break;
        }
        values.resize(count);
        if (count == 1 && trimBlanks(values[0]).empty()) continue;
        rowSeen_ = true;
        return Read::Row;
    }
}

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
    plan.fields = columns.fields();
    plan.rows.clear();
    plan.rowLines.clear();
    while (reader.next(values, line, error)) {
        columns.prepare(values);
        plan.rows.push_back(values);
        plan.rowLines.push_back(line);
    }
    return error.empty();
}

}  // namespace tarnwell
