/*
 * Reads lines, comma-separated items and numbers from a text held in memory, in the manner of
 * BASIC's file input. The read methods move one shared position forward and throw when nothing is
 * left. The look-ahead methods leave it in place, so a caller can test for more entries or ask for
 * a line number before reading.
 */
#include "common/text_reader.h"

#include <algorithm>

#include "common/basic_text.h"
#include "common/run_time_error.h"

namespace tarnwell {

TextReader::TextReader(std::string content) : content_(std::move(content)) {
    // Ctrl-Z (1Ah) marks the end of a DOS text file; what follows it is not read.
    end_ = content_.find('\x1a');
    if (end_ == std::string::npos) end_ = content_.size();
}

bool TextReader::atEndOfEntries() const {
    for (size_t i = pos_; i < end_; ++i) {
        const char c = content_[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

size_t TextReader::lineOfNextEntry() const {
    size_t at = pos_;
    while (at < end_ && (content_[at] == ' ' || content_[at] == '\t' || content_[at] == '\r' ||
                         content_[at] == '\n')) {
        ++at;
    }
    return lineAt(at);
}

// CR LF counts as one line end: its CR is skipped here and its LF counted.
// The count goes on from the place asked for last, so that asking at every
// entry of a file costs one pass over it, not one pass per entry.
size_t TextReader::lineAt(size_t at) const {
    at = std::min(at, content_.size());
    if (at < countedTo_) {
        countedTo_ = 0;
        linesCounted_ = 1;
    }
    for (size_t i = countedTo_; i < at; ++i) {
        // Looks past `at` on purpose: when `at` falls between CR and LF, the CR is not counted,
        // and the next call counts the LF once.
        const bool crBeforeLf =
            content_[i] == '\r' && i + 1 < content_.size() && content_[i + 1] == '\n';
        if (content_[i] == '\n' || (content_[i] == '\r' && !crBeforeLf)) ++linesCounted_;
    }
    countedTo_ = at;
    return linesCounted_;
}

bool TextReader::atLineEnd() const {
    return pos_ < end_ && (content_[pos_] == '\r' || content_[pos_] == '\n');
}

// Takes CR LF, a lone CR or a lone LF as one end, and does nothing at another character.
void TextReader::consumeLineEnd() {
    if (pos_ >= end_) return;
    if (content_[pos_] == '\r') {
        ++pos_;
        if (pos_ < end_ && content_[pos_] == '\n') ++pos_;
    } else if (content_[pos_] == '\n') {
        ++pos_;
    }
}

void TextReader::skipBlanksAndTabs() {
    while (pos_ < end_ && (content_[pos_] == ' ' || content_[pos_] == '\t')) ++pos_;
}

void TextReader::throwIfAtEnd() const {
    if (atEnd()) throw RunTimeError(ErrorCode::InputPastEndOfFile);
}

std::string TextReader::readLine() {
    throwIfAtEnd();
    const size_t start = pos_;
    while (pos_ < end_ && !atLineEnd()) ++pos_;
    std::string line = content_.substr(start, pos_ - start);
    consumeLineEnd();
    return line;
}

std::string TextReader::readItem() {
    skipBlanksAndTabs();
    throwIfAtEnd();
    // An empty line is an empty item, and so is the place after a last comma: "a," and a line end
    // give "a", then "".
    if (atLineEnd()) {
        consumeLineEnd();
        return {};
    }
    if (content_[pos_] == '"') {
        ++pos_;
        const size_t start = pos_;
        while (pos_ < end_ && content_[pos_] != '"') ++pos_;
        // Quoted text is kept as it stands, with commas, blanks and line ends; without a closing
        // quote it runs to the end.
        std::string item = content_.substr(start, pos_ - start);
        if (pos_ < end_) ++pos_;  // the closing quote
        skipBlanksAndTabs();
        if (pos_ < end_ && content_[pos_] == ',') {
            ++pos_;
        } else {
            consumeLineEnd();
        }
        return item;
    }
    const size_t start = pos_;
    while (pos_ < end_ && content_[pos_] != ',' && !atLineEnd()) ++pos_;
    std::string item = trimTrailingBlanks(content_.substr(start, pos_ - start));
    if (pos_ < end_ && content_[pos_] == ',') {
        ++pos_;
    } else {
        consumeLineEnd();
    }
    return item;
}

// Unlike readItem, this passes over empty lines. A blank ends the number, although numericValue
// would skip it: "12 34" is read as 12, then 34. An empty field before a comma is 0.
double TextReader::readNumber() {
    while (pos_ < end_ && (content_[pos_] == ' ' || content_[pos_] == '\t' || atLineEnd())) ++pos_;
    throwIfAtEnd();
    const size_t start = pos_;
    while (pos_ < end_ && content_[pos_] != ' ' && content_[pos_] != '\t' &&
           content_[pos_] != ',' && !atLineEnd()) {
        ++pos_;
    }
    const double value = numericValue(std::string_view(content_).substr(start, pos_ - start));
    skipBlanksAndTabs();
    if (pos_ < end_ && content_[pos_] == ',') {
        ++pos_;
    } else {
        consumeLineEnd();
    }
    return value;
}

}  // namespace tarnwell
