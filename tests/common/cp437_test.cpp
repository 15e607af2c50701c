// Code page 437 and UTF-8: names from boards that store UTF-8.
#include "common/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tarnwell {
namespace {

// Checks the conversion of UTF-8 text to code page 437, from single characters up to whole texts.
// decodeUtf8 and utf8SequenceLength settle what a character is, and asciiLength finds how far a
// text is plain ASCII. utf8ToCp437 is the strict form: it returns false with a problem text when a
// character cannot be converted. boardTextToCp437 reports no failure: it puts a question mark for
// a character without a form and gives text that is not UTF-8 back as it came. A slow converter
// written here on top of decodeUtf8 serves as the reference for both.
TEST(BoardTextToCp437, Utf8NamesTurnIntoCodePage437AndTheRestStaysAsItIs) {
    const struct {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"ASCII", "JOHN SMITH", "JOHN SMITH"},
        {"letters the code page has", "J\xC3\xB6rg M\xC3\xBCller", "J\x94rg M\x81ller"},
        {"a letter it lacks: its nearest form", "S\xC3\xB8ren \xC5\x81ukasz", "Soren Lukasz"},
        {"a character with no near form", "\xE4\xB8\xAD Li", "? Li"},
        {"code page 437 already (no UTF-8)", "J\x94rg M\x81ller", "J\x94rg M\x81ller"},
        {"a cut sequence", "Ren\xC3", "Ren\xC3"},
        {"an overlong form is no UTF-8", "A\xC0\xAF", "A\xC0\xAF"},
        {"a surrogate is no UTF-8", "A\xED\xA0\x80", "A\xED\xA0\x80"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All or nothing: one bad byte keeps the whole text as it was. In the second Jörg the byte
        // 94h is a continuation byte with no lead before it, so the text is taken for code page
        // 437 already.
        EXPECT_EQ(boardTextToCp437(c.text), c.expected);
    }
}

TEST(Utf8ToCp437, RefusesWhatHasNoFormAndCountsNearForms) {
    std::string out;
    uint64_t replaced = 0;
    std::string problem;
    // With near forms allowed the dash U+2014 becomes two hyphens and counts as one replacement,
    // while é has its own byte, 82h, and is not counted.
    EXPECT_TRUE(utf8ToCp437("a\xE2\x80\x94z \xC3\xA9", true, out, replaced, problem));
    EXPECT_EQ(out, "a--z \x82");
    EXPECT_EQ(replaced, 1u);
    EXPECT_FALSE(utf8ToCp437("a\xE2\x80\x94z", false, out, replaced, problem));
    EXPECT_EQ(problem, "the character U+2014 has no code page 437 form");
    EXPECT_FALSE(utf8ToCp437("\xE4\xB8\xAD", true, out, replaced, problem));
    EXPECT_EQ(problem, "the character U+4E2D has no code page 437 form (nor a near one)");
    // C1 81 would decode to (1 << 6) | 1 = 41h, the letter A, which has a one-byte form, so these
    // two bytes are refused as overlong.
    EXPECT_FALSE(utf8ToCp437("\xC1\x81", true, out, replaced, problem));
    EXPECT_EQ(problem, "not valid UTF-8");
}

}  // namespace
}  // namespace tarnwell

namespace tarnwell {
namespace {

TEST(DecodeUtf8, OneRuleForEveryLeadByte) {
    const struct {
        const char* bytes;
        char32_t codePoint;  // 0 with length 0: no character
        // The bytes the character takes, not those of the text: C3 A9 followed by x gives 2, and
        // (3 << 6) | 29h = E9h.
        size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {"\xc3\xa9x", U'\u00e9', 2},
        {"\xe2\x82\xac", U'\u20ac', 3},
        {"\xf0\x9f\x98\x80", U'\U0001F600', 4},
        {"\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4},
        {"\x80", 0, 0},              // a continuation byte begins nothing
        {"\xc0\x80", 0, 0},          // C0 and C1 could only begin overlong forms
        {"\xc1\xbf", 0, 0},
        {"\xe0\x80\x80", 0, 0},      // an overlong three-byte NUL
        {"\xed\xa0\x80", 0, 0},      // a surrogate
        {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xf5\x80\x80\x80", 0, 0},  // F5 to F7 begin nothing
        {"\xf7\xbf\xbf\xbf", 0, 0},
        {"\xe2\x82", 0, 0},          // cut short
        {"\xe2\x41\x82", 0, 0},      // a missing continuation byte
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        const std::optional<Utf8Character> character = decodeUtf8(c.bytes);
        ASSERT_EQ(character.has_value(), c.length != 0);
        if (!character) continue;
        EXPECT_EQ(character->codePoint, c.codePoint);
        EXPECT_EQ(character->length, c.length);
    }
    // This function sees the lead byte alone: F4 counts as the start of four bytes, though F4 90
    // is refused above, because only the second byte shows that the value is past U+10FFFF.
    EXPECT_EQ(utf8SequenceLength(0x41), 1u);
    EXPECT_EQ(utf8SequenceLength(0xC1), 0u);
    EXPECT_EQ(utf8SequenceLength(0xC2), 2u);
    EXPECT_EQ(utf8SequenceLength(0xF4), 4u);
    EXPECT_EQ(utf8SequenceLength(0xF5), 0u);
}

}  // namespace
}  // namespace tarnwell

namespace tarnwell {
namespace {

// Lengths up to 20 take in two whole eight-byte words and four bytes more, so the high byte meets
// each place in a word and in a shorter rest.
TEST(AsciiLength, StopsAtTheFirstByteFrom80hOnWhereverItStands) {
    for (size_t size = 0; size <= 20; ++size) {
        EXPECT_EQ(asciiLength(std::string(size, 'a')), size);
        for (size_t at = 0; at < size; ++at) {
            for (const char high : {'\x80', '\xC3', '\xFF'}) {
                // 7Fh is the highest ASCII byte, with each bit set but the top one, so a check of
                // anything but the top bit would stop too early here.
                std::string text(size, '\x7F');
                text[at] = high;
                SCOPED_TRACE(::testing::Message() << "size " << size << ", at " << at);
                EXPECT_EQ(asciiLength(text), at);
            }
        }
    }
}

// The conversion one character at a time, as it was before ASCII runs were
// copied whole: the reference the fast path must match.
bool slowUtf8ToCp437(std::string_view text, char unmapped, std::string& out,
                     uint64_t& replaced, std::string& problem) {
    // out starts afresh, while replaced goes on from the value the caller gives it.
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const std::optional<Utf8Character> character = decodeUtf8(text.substr(i));
        if (!character) {
            problem = "not valid UTF-8";
            return false;
        }
        // Near forms are not tried here, which is why the pieces compared with this reference must
        // have none.
        if (const auto byte = unicodeToCp437(character->codePoint)) {
            out.push_back(static_cast<char>(*byte));
        } else if (unmapped != 0) {
            out.push_back(unmapped);
            ++replaced;
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(character->codePoint));
            problem = std::string("the character ") + code + " has no code page 437 form";
            return false;
        }
        i += character->length;
    }
    return true;
}

TEST(Utf8ToCp437, AsciiRunsOfAnyLengthAroundOtherBytesConvertAsOneCharacterAtATime) {
    const struct {
        const char* what;
        // The sequence cut by ASCII is written as two literals because a hex escape takes in each
        // hex digit after it, and A is one.
        std::string piece;
    } pieces[] = {
        {"a letter the code page has", "\xC3\xA9"},
        {"two such letters", "\xC3\xB6\xC3\xBC"},
        {"a three-byte character it has", "\xE2\x96\x91"},
        {"a character it lacks", "\xE4\xB8\xAD"},
        {"a lone continuation byte", "\x80"},
        {"a cut sequence", "\xC3"},
        {"a sequence cut by ASCII", "\xE2\x82" "A"},
        {"an overlong form", "\xC0\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"FFh", "\xFF"},
        {"control characters and DEL", "\x01\x1F\x7F"},
        {"nothing", ""},
    };
    for (const auto& p : pieces) {
        // The piece after 0 to 17 ASCII bytes and before 0 to 9 more, so
        // that it meets every place in an eight-byte word, and once twice.
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after = 0; after <= 9; ++after) {
                const std::string text =
                    std::string(before, 'x') + p.piece + std::string(after, 'y') +
                    (after == 9 ? p.piece + "z" : "");
                SCOPED_TRACE(::testing::Message() << p.what << ", " << before << " before, "
                                                  << after << " after");
                std::string expected, out, expectedProblem, problem;
                uint64_t expectedReplaced = 0, replaced = 0;
                const bool expectedOk =
                    slowUtf8ToCp437(text, 0, expected, expectedReplaced, expectedProblem);
                ASSERT_EQ(utf8ToCp437(text, false, out, replaced, problem), expectedOk);
                if (expectedOk) {
                    EXPECT_EQ(out, expected);
                } else {
                    EXPECT_EQ(problem, expectedProblem);
                }
                EXPECT_EQ(replaced, 0u);
                // A board's text: characters without a form become "?"
                // (the piece's have no near form either); what is not
                // UTF-8 stays as it is.
                const bool valid = slowUtf8ToCp437(text, '?', expected, replaced, problem);
                // When the text is not valid, expected holds only the part before the bad bytes,
                // so the whole text is what must come back.
                EXPECT_EQ(boardTextToCp437(text), valid ? expected : text);
            }
        }
    }
}

TEST(Utf8ToCp437, NearFormsAmongAsciiRunsAreCounted) {
    for (size_t before = 0; before <= 17; ++before) {
        SCOPED_TRACE(before);
        const std::string ascii(before, 'a');
        std::string out, problem;
        uint64_t replaced = 0;
        ASSERT_TRUE(utf8ToCp437(ascii + "\xE2\x80\x9C" + ascii + "\xC3\xA9\xE2\x80\x94" + ascii,
                                true, out, replaced, problem));
        EXPECT_EQ(out, ascii + "\"" + ascii + "\x82--" + ascii);
        EXPECT_EQ(replaced, 2u);
    }
}

}  // namespace
}  // namespace tarnwell
