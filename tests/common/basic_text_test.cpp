#include "common/basic_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarnwell {
namespace {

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
        {"1.2.3", 1.2},        {"-", 0},           {"1e99999", 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(numericValue(c.text), c.value);
    }
}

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
    EXPECT_EQ(roundToInt(1e300), 2147483647);
}

// Even and odd neighbours alike far from zero, where every double is whole.
TEST(RoundHalfEven, LargeWholeValuesStay) {
    for (const double value : {9007199254740991.0, 9007199254740992.0, -9007199254740993.0,
                               4503599627370495.5, -4503599627370496.5, 1e300, -1e300}) {
        SCOPED_TRACE(value);
        const double lower = std::floor(value);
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
    for (const double value : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                               -0.49999999999999994, 54.0, 53.999, 36.0000001, 4503599627370497.0,
                               -4503599627370497.0, 4611686018427387903.0 / 2}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(roundHalfAway(value), std::lround(value));
    }
    EXPECT_EQ(roundHalfAway(4611686018427387904.0), 0);
    EXPECT_EQ(roundHalfAway(-1e300), 0);
    EXPECT_EQ(roundHalfAway(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(roundHalfAway(std::numeric_limits<double>::infinity()), 0);
}

TEST(TextCase, OnlyAsciiLettersChangeAndOnlyBlanksAreTrimmed) {
    EXPECT_EQ(upperCase("abz{\x81\xe9-mcdonald"), "ABZ{\x81\xe9-MCDONALD");
    EXPECT_EQ(trimBlanks("  a b \t "), "a b \t");
    EXPECT_EQ(trimBlanks("   "), "");
    EXPECT_EQ(trimLeadingBlanks("  x "), "x ");
    EXPECT_EQ(trimTrailingBlanks("  x "), "  x");
}

}  // namespace
}  // namespace tarnwell
