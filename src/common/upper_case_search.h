// Searching a text as if its ASCII letters were upper case, without making
// the upper-cased copy: the keyword walk's test of each record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwell {

// Whether `word` occurs in `text` with the ASCII a-z of `text` upper-cased
// (and no other byte changed), as a search of an upper-cased copy would
// say. A word holding a-z never occurs; the empty word always does.
bool containsUpperCased(std::string_view text, std::string_view word);

// A word made ready once for many such searches: the walk over a table
// tests every record with the same word. The searches answer exactly as
// containsUpperCased does.
//
// Places are tried in blocks: a place is looked at closer only where the
// word's first and last bytes stand once the text is upper-cased. A letter of
// the word (A-Z) stands there when the text's byte with bit 0x20 set is the
// letter's lower case, which holds for its two cases alone; any other byte
// must stand as it is.
class UpperCasedWord {
public:
    // How many places a search tries at once: one, or a block of 16 (SSE2),
    // 32 (AVX2) or 64 (AVX-512BW).
    enum class Blocks { One, Of16, Of32, Of64 };

    // The widest blocks this processor has.
    explicit UpperCasedWord(std::string_view word);
    // Blocks of the given kind when the processor has them, else the widest
    // it has below them (for tests of every kind).
    UpperCasedWord(std::string_view word, Blocks blocks);

    static bool processorHas(Blocks blocks);
    Blocks blocks() const { return blocks_; }

    // Whether the word occurs in `text` (containsUpperCased).
    bool foundIn(std::string_view text) const;

    // Of `count` records of `recordLength` bytes each at `records`, the
    // first whose field of `fieldLength` bytes at `fieldOffset` holds the
    // word; `count` when none does. The field must lie inside the record.
    // The records are searched as one text, so a run of records costs about
    // what a search of its bytes costs, not a call per record.
    size_t firstRecordWith(const char* records, size_t count, size_t recordLength,
                           size_t fieldOffset, size_t fieldLength) const;

private:
    std::string word_;
    // Per byte of the word: the bits set in the text's byte before it is
    // compared (0x20 for a letter, else 0), and the byte it must then be.
    std::string fold_;
    std::string folded_;
    bool never_ = false;  // the word holds a-z
    Blocks blocks_ = Blocks::One;
};

}  // namespace tarnwell
