/*
 * Pins down how text becomes numbers, how numbers become text and how halves are rounded, mostly
 * through tables of inputs and expected results. Number reading is also compared with strtod on
 * fixed and generated texts, and rounding with a floor-based rule and std::lround. The tests share
 * no state, and SCOPED_TRACE puts the failing input into the message.
 */
#include "common/basic_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>

namespace tarnwell {
namespace {

// Blanks, tabs and line ends are skipped even between digits, so "1 2" gives 12, and reading stops
// at the first character that cannot continue the number. D works as an exponent letter like E:
// "2.5D-1" gives 0.25. Hexadecimal wraps as a signed 16-bit value, so &HFFFF is -1. A value too
// large for a double becomes the largest finite one, and text with no number gives 0.
TEST(NumericValue, ReadsTheLeadingNumberLikeBasic) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2400 BAUD", 2400},   {"1 2", 12},        {"", 0},          {"LOCAL", 0},
        {"  -3.5xyz", -3.5},   {"\t1\r\n2", 12},   {"+7", 7},        {".5", 0.5},
        {"1E3", 1000},         {"2.5D-1", 0.25},   {"1e", 1},        {"&H1F", 31},
        {"&HFFFF", -1},        {"&O17", 15},       {"&17", 15},      {"- 4", -4},
        {"2400 BAUD,N,8,1", 2400}, {"19200", 19200}, {"abc12", 0},   {"3.6", 3.6},
        {"1.2.3", 1.2},        {"-", 0},           {"1e99999", 1.7976931348623157e308}, {"12d2", 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(numericValue(c.text), c.value);
    }
}

// Integers are read by a short path and the rest by strtod: both must give
// the value strtod gives for the text with its blanks taken out, to the bit
// (-0 included), whatever follows the digits.
TEST(NumericValue, IntegersReadAsStrtodReadsThem) {
    const auto packedStrtod = [](const std::string& text) {
        std::string packed;
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') packed.push_back(c);
        }
        return std::strtod(packed.c_str(), nullptr);
    };
    // Compares the bytes because == treats -0 and 0 as equal, which would hide a lost sign in
    // "-0".
    const auto sameBits = [](double a, double b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    // The digit runs go from 15 to 16 digits and on to 20, past 2^53, where a double no longer
    // holds every integer. D with digits after it is left out, since strtod does not take D as an
    // exponent.
    const char* cases[] = {
        "0", "-0", "+0", " - 0 ", "7", "-7", "1 2", " 3\t4\r\n5", "+ 8",
        "999999999999999", "-999999999999999", "1000000000000000", "12345678901234567890",
        "00000000000000000042", "2400 BAUD", "12x", "12,5", "12-4", "12 - 4", "12.", "12.5",
        "12 .5", "12e3", "12 E-2", "12D", "1e", "--5", "-+5", "+", "x12",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(sameBits(numericValue(text), packedStrtod(text)));
    }
    // Generated texts: blanks, a sign, 1 to 18 digits with blanks among them,
    // and a tail.
    const char* tails[] = {"", "x", ",", ".5", "e3", "E-2", "-4", " 9", "  "};
    const char* blanks[] = {"", " ", "\t", " \r\n"};
    const char* signs[] = {"", "-", "+", "- "};
    unsigned seed = 12345;
    // The fixed seed repeats the same texts on every run. The shift drops the low bits, which
    // repeat after short periods in this kind of generator and would make % 4 and % 8 regular.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int round = 0; round < 20000; ++round) {
        std::string text = blanks[next() % 4];
        text += signs[next() % 4];
        const unsigned digits = 1 + next() % 18;
        for (unsigned i = 0; i < digits; ++i) {
            text += static_cast<char>('0' + next() % 10);
            if (next() % 8 == 0) text += blanks[next() % 4];
        }
        // The tail " 9" adds one more digit after a blank, so a text can reach 19 digits.
        text += tails[next() % 9];
        SCOPED_TRACE(text);
        // ASSERT ends the test at the first mismatch instead of reporting up to 20000 of them.
        ASSERT_TRUE(sameBits(numericValue(text), packedStrtod(text)));
    }
}

// The blank stands where a minus would. Fractions show seven significant digits, as 1/3 does, and
// the zero before the point is kept.
TEST(NumberText, PrintsALeadingBlankOrMinus) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1, " 1"},       {0, " 0"},       {-1, "-1"},       {2.5, " 2.5"},
        {1001, " 1001"}, {-2.25, "-2.25"}, {38400, " 38400"}, {1.0 / 3, " 0.3333333"},
        {115200, " 115200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberText(c.value), c.text);
    }
    // numberItem adds a trailing blank to the form numberText gives.
    EXPECT_EQ(numberItem(1001), " 1001 ");
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value, rounded;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
                 {3.6, 4}, {2.4, 2}, {-0.4, 0},  {18.5, 18}, {5.4, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundHalfEven(c.value), c.rounded);
    }
    // A value beyond the range of int is held at the largest int.
    EXPECT_EQ(roundToInt(1e300), 2147483647);
}

// Even and odd neighbours alike far from zero, where every double is whole.
TEST(RoundHalfEven, LargeWholeValuesStay) {
    for (const double value : {9007199254740991.0, 9007199254740992.0, -9007199254740993.0,
                               4503599627370495.5, -4503599627370496.5, 1e300, -1e300}) {
        SCOPED_TRACE(value);
        const double lower = std::floor(value);
        // Works the rule out from the floor. For 4503599627370495.5 the distance is exactly 0.5
        // and the floor is odd, so lower + 1 is expected. fmod gives -1 for a negative odd floor,
        // so comparing with 0 works for both signs.
        const double expected = value - lower > 0.5   ? lower + 1
                                : value - lower < 0.5 ? lower
                                : std::fmod(lower, 2.0) == 0 ? lower
                                                             : lower + 1;
        EXPECT_EQ(roundHalfEven(value), expected);
    }
}

// As std::lround within its range, halves and the double just below a half
// included; 0 beyond +-2^62 and for NaN.
TEST(RoundHalfAway, MatchesLroundAndGivesZeroOutsideItsRange) {
    // Adding 0.5 and taking the floor would fail here: 0.49999999999999994 + 0.5 rounds to 1.0,
    // and 4503599627370497 + 0.5 rounds to the next even integer.
    for (const double value : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                               -0.49999999999999994, 54.0, 53.999, 36.0000001, 4503599627370497.0,
                               -4503599627370497.0, 4611686018427387903.0 / 2}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(roundHalfAway(value), std::lround(value));
    }
    // This is 2^62 itself, so the limit already counts as outside.
    EXPECT_EQ(roundHalfAway(4611686018427387904.0), 0);
    EXPECT_EQ(roundHalfAway(-1e300), 0);
    EXPECT_EQ(roundHalfAway(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(roundHalfAway(std::numeric_limits<double>::infinity()), 0);
}

// The brace follows z in ASCII and catches a letter range that is one too wide, while the bytes
// above 127 must pass unchanged. A tab is not trimmed: in the second case only the last space
// goes, because the tab before it stops the trimming.
TEST(TextCase, OnlyAsciiLettersChangeAndOnlyBlanksAreTrimmed) {
    EXPECT_EQ(upperCase("abz{\x81\xe9-mcdonald"), "ABZ{\x81\xe9-MCDONALD");
    EXPECT_EQ(trimBlanks("  a b \t "), "a b \t");
    EXPECT_EQ(trimBlanks("   "), "");
    EXPECT_EQ(trimLeadingBlanks("  x "), "x ");
    EXPECT_EQ(trimTrailingBlanks("  x "), "  x");
}

}  // namespace
}  // namespace tarnwell
