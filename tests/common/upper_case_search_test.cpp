// The upper-cased search against an upper-cased copy, with every kind of
// block the processor has, on texts long enough for each block search and
// short enough for the byte loop, and on runs of records.
#include "common/upper_case_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/basic_text.h"

namespace tarnwell {
namespace {

using Blocks = UpperCasedWord::Blocks;

const Blocks kAllBlocks[] = {Blocks::One, Blocks::Of16, Blocks::Of32, Blocks::Of64};

std::string blocksName(Blocks blocks) {
    return std::to_string(int(blocks)) + (UpperCasedWord::processorHas(blocks) ? "" : " (absent)");
}

// The answer of a search of an upper-cased copy.
bool inUpperCasedCopy(const std::string& text, std::string_view word) {
    return word.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos &&
           upperCase(text).find(word) != std::string::npos;
}

TEST(ContainsUpperCased, AgreesWithAnUpperCasedCopy) {
    // Letters in both cases, the bytes beside the letters' cases (@ [ ` {),
    // bytes from 0x80 (0xC1 | 0x20 is 0xE1, neither is a letter), a blank.
    const char* words[] = {"",
                           "A",
                           "NEW",
                           "YORK",
                           "Y",
                           "ZZ",
                           "new",
                           "K K",
                           "@",
                           "[`{",
                           "\x82T\xe9",
                           "\xc1",
                           "NEW YORK \x82T\xe9 K K@[`{ ZZ",
                           "XNEW"};
    const std::string piece = "new yOrk \x82t\xe9 k k@[`{ zz";
    for (const size_t length :
         {0u, 1u, 5u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        for (const size_t at : {0u, 1u, 7u, 15u, 31u, 40u, 63u, 95u, 120u, 170u}) {
            std::string text(length, 'x');
            if (at < length) text.replace(at, std::min(piece.size(), length - at), piece);
            for (const char* word : words) {
                const bool copy = inUpperCasedCopy(text, word);
                for (const Blocks blocks : kAllBlocks) {
                    SCOPED_TRACE(std::to_string(length) + " bytes, piece at " + std::to_string(at) +
                                 ", word '" + word + "', blocks " + blocksName(blocks));
                    EXPECT_EQ(UpperCasedWord(word, blocks).foundIn(text), copy);
                }
                EXPECT_EQ(containsUpperCased(text, word), copy);
            }
        }
    }
}

TEST(ContainsUpperCased, EveryPlaceOfALongText) {
    // One word at every place of texts around each block's size: the first
    // and last place of a block, the overlapping last block, a word cut off
    // by the text's end.
    for (const size_t length : {20u, 40u, 70u, 140u, 300u}) {
        for (size_t at = 0; at < length; ++at) {
            std::string text(length, '.');
            text.replace(at, std::min<size_t>(3, length - at),
                         std::string("kEy").substr(0, length - at));
            for (const Blocks blocks : kAllBlocks) {
                SCOPED_TRACE(std::to_string(length) + " bytes, word at " + std::to_string(at) +
                             ", blocks " + blocksName(blocks));
                EXPECT_EQ(UpperCasedWord("KEY", blocks).foundIn(text), at + 3 <= length);
                EXPECT_FALSE(UpperCasedWord("KEYS", blocks).foundIn(text));
            }
        }
    }
}

TEST(UpperCasedWord, FirstRecordWithTheWordInItsField) {
    // Records of 23 bytes (an odd length, so that blocks fall across records
    // everywhere) whose field is bytes 5 to 16. The word placed in or next
    // to one record's field, and in the other fields of all records, which
    // must not count.
    constexpr size_t kLength = 23, kOffset = 5, kField = 12;
    struct Case {
        const char* name;
        size_t count;
        size_t record;       // the record given `placed`
        size_t place;        // where in it
        const char* placed;  // cut off at the record's end
        const char* word;    // the word searched for
        size_t expected;     // the first record found; count for none
    };
    const Case cases[] = {
        {"at the field's start", 40, 9, kOffset, "kEy", "KEY", 9},
        {"at the field's end", 40, 9, kOffset + kField - 3, "Key", "KEY", 9},
        {"one past the field's end", 40, 9, kOffset + kField - 2, "key", "KEY", 40},
        {"one before the field", 40, 9, kOffset - 1, "key", "KEY", 40},
        {"in the first record", 40, 0, kOffset + 2, "KEY", "KEY", 0},
        {"in the last record", 40, 39, kOffset + 4, "kEY", "KEY", 39},
        {"in the last of a short run", 3, 2, kOffset, "key", "KEY", 2},
        {"the one record of a run", 1, 0, kOffset + 1, "key", "KEY", 0},
        {"a one-byte word", 60, 33, kOffset + kField - 1, "q", "Q", 33},
        {"the whole field", 60, 30, kOffset, "keykeykeykey", "KEYKEYKEYKEY", 30},
        {"a word longer than the field", 60, 30, kOffset, "keykeykeykeyk", "KEYKEYKEYKEYK", 60},
        {"a word with a-z", 40, 9, kOffset, "key", "KeY", 40},
        {"the empty word", 40, 9, kOffset, "", "", 0},
        {"bytes from 0x80", 70, 65, kOffset + 3, "\xc1\xe9", "\xc1\xe9", 65},
        {"0x80 and up is no letter", 70, 65, kOffset + 3, "\xe1\xe9", "\xc1\xe9", 70},
        {"no record", 0, 0, kOffset, "key", "KEY", 0},
    };
    for (const Case& c : cases) {
        std::string records;
        for (size_t r = 0; r < c.count; ++r) {
            // The word in the other fields of every record, which do not
            // count.
            std::string record = "KEY." + std::string(kField + 2, '-') + "..KEY";
            if (r == c.record) {
                const std::string placed = c.placed;
                record.replace(c.place, std::min(placed.size(), kLength - c.place), placed);
                record.resize(kLength, '-');
            }
            ASSERT_EQ(record.size(), kLength);
            records += record;
        }
        for (const Blocks blocks : kAllBlocks) {
            SCOPED_TRACE(std::string(c.name) + ", blocks " + blocksName(blocks));
            EXPECT_EQ(UpperCasedWord(c.word, blocks)
                          .firstRecordWith(records.data(), c.count, kLength, kOffset, kField),
                      c.expected);
        }
    }
}

}  // namespace
}  // namespace tarnwell
