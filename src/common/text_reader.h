// Reading DOS text files: whole lines, comma-separated items and numbers.
//
// A line ends at CR LF, at CR, or at LF alone (CR LF counts once), so files
// written on Linux read the same as DOS files. A Ctrl-Z (1Ah) ends the file,
// as it did for DOS text files. Reading past the end throws RunTimeError 62
// (input past end of file).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwell {

class TextReader {
public:
    explicit TextReader(std::string content);

    // True when nothing is left to read.
    bool atEnd() const { return pos_ >= end_; }
    // True when only blanks, tabs and line ends are left: the end of a file
    // of entries, where a trailing empty line holds no entry.
    bool atEndOfEntries() const;

    // The next whole line, without its line end; leading blanks and commas
    // are kept.
    std::string readLine();

    // The next text item: blanks and tabs in front are dropped; a line end
    // right there gives an empty item. A double quote starts a quoted item
    // that runs to the next double quote (commas included); after it blanks
    // are skipped and one comma or line end is consumed. Otherwise the item
    // runs to the next comma or line end, trailing blanks removed, and the
    // comma or line end is consumed.
    std::string readItem();

    // The next number item: blanks, tabs and line ends in front are skipped;
    // the number ends at a blank, a tab, a comma or a line end. Blanks after
    // it are skipped and one comma or line end that follows is consumed.
    // Gives the numeric value of the characters (0 when they are no number).
    double readNumber();

    // The line (from 1) of the next character that is not a blank, tab or
    // line end: where the next entry starts. For reports on a file's entries.
    size_t lineOfNextEntry() const;
    // The line (from 1) of the next character to read.
    size_t line() const { return lineAt(pos_); }

private:
    bool atLineEnd() const;
    size_t lineAt(size_t at) const;
    void consumeLineEnd();
    void skipBlanksAndTabs();
    void throwIfAtEnd() const;

    std::string content_;
    size_t pos_ = 0;
    size_t end_ = 0;  // the first Ctrl-Z, or the content's size
    // Line ends counted so far: linesCounted_ is the line of countedTo_.
    mutable size_t countedTo_ = 0;
    mutable size_t linesCounted_ = 1;
};

}  // namespace tarnwell
