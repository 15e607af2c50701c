// Code page 437 and UTF-8: names from boards that store UTF-8.
#include "common/cp437.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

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
        EXPECT_EQ(boardTextToCp437(c.text), c.expected);
    }
}

TEST(Utf8ToCp437, RefusesWhatHasNoFormAndCountsNearForms) {
    std::string out;
    uint64_t replaced = 0;
    std::string problem;
    EXPECT_TRUE(utf8ToCp437("a\xE2\x80\x94z \xC3\xA9", true, out, replaced, problem));
    EXPECT_EQ(out, "a--z \x82");
    EXPECT_EQ(replaced, 1u);
    EXPECT_FALSE(utf8ToCp437("a\xE2\x80\x94z", false, out, replaced, problem));
    EXPECT_EQ(problem, "the character U+2014 has no code page 437 form");
    EXPECT_FALSE(utf8ToCp437("\xE4\xB8\xAD", true, out, replaced, problem));
    EXPECT_EQ(problem, "the character U+4E2D has no code page 437 form (nor a near one)");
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
    EXPECT_EQ(utf8SequenceLength(0x41), 1u);
    EXPECT_EQ(utf8SequenceLength(0xC1), 0u);
    EXPECT_EQ(utf8SequenceLength(0xC2), 2u);
    EXPECT_EQ(utf8SequenceLength(0xF4), 4u);
    EXPECT_EQ(utf8SequenceLength(0xF5), 0u);
}

}  // namespace
}  // namespace tarnwell
