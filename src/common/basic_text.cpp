/*
 * Turns BASIC-style number texts into doubles and back, rounds doubles to integers, and trims or
 * upper-cases byte strings. Reading first tries plainIntegerValue on the raw text; what it
 * declines is stripped of blanks and goes to radixValue or through strtod. The bounded integer
 * conversions build on one another: roundToInt calls roundToInteger, which calls roundHalfEven and
 * then clamps. No state is kept between calls, so the functions can be called in any order.
 */
#include "common/basic_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tarnwell {

namespace {

// Both reading paths use this one test, so they agree on what a blank is. The trim functions strip
// only ' '.
bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text with blanks, tabs, CR and LF taken out, as the number reader sees it.
std::string withoutBlanks(std::string_view text) {
    std::string packed;
    packed.reserve(text.size());
    for (char c : text) {
        if (!isSkipped(c)) packed.push_back(c);
    }
    return packed;
}

// 99 is above both radixes, so one comparison with the radix ends the number at a foreign
// character and also at an 8 or 9 in octal.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// "&H1F", "&O17" or "&17": BASIC's radix forms. Values up to FFFFh are 16-bit
// integers, so &HFFFF is -1 as it was in BASIC.
double radixValue(std::string_view text) {
    // Starts after the '&', which the caller has already checked. With no digits behind it the
    // value stays 0.
    size_t pos = 1;
    int radix = 8;
    if (pos < text.size() && (text[pos] == 'H' || text[pos] == 'h')) {
        radix = 16;
        ++pos;
    } else if (pos < text.size() && (text[pos] == 'O' || text[pos] == 'o')) {
        ++pos;
    }
    double value = 0;
    for (; pos < text.size() && digitValue(text[pos]) < radix; ++pos) {
        value = value * radix + digitValue(text[pos]);
        // Stops before a long run of digits can reach infinity; one more step from 1e300 still
        // fits in a double.
        if (value > 1e300) break;
    }
    // &H8000 is 32768 - 65536 = -32768, while &H7FFF and &H10000 keep their values.
    if (value >= 32768 && value <= 65535) value -= 65536;
    return value;
}

// A plain integer (blanks anywhere, a sign, at most 15 digits, then nothing
// that could go on as a number) read at once: every such value is exact in a
// double, as strtod gives it. False for anything else.
bool plainIntegerValue(std::string_view text, double& value) {
    size_t pos = 0;
    const auto skip = [&] {
        while (pos < text.size() && isSkipped(text[pos])) ++pos;
    };
    skip();
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos++] == '-';
        skip();
    }
    long long whole = 0;
    int digits = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            // Leading zeros count too. A 16th digit hands the text to the strtod path, so `whole`
            // cannot overflow.
            if (++digits > 15) return false;
            whole = whole * 10 + (c - '0');
        } else if (!isSkipped(c)) {
            break;
        }
    }
    // No digit yet, as in "", "-", ".5" or "&H1F": the slower path decides.
    if (digits == 0) return false;
    if (pos < text.size()) {
        const char c = text[pos];
        // "1.5" and "2E3" go on as numbers, whereas "12abc" is finished here as 12.
        if (c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd') return false;
    }
    const double magnitude = static_cast<double>(whole);
    // The double is negated, not the integer, so "-0" gives negative zero as strtod does.
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

double numericValue(std::string_view text) {
    double plain = 0;
    if (plainIntegerValue(text, plain)) return plain;
    const std::string packed = withoutBlanks(text);
    if (!packed.empty() && packed[0] == '&') return radixValue(packed);

    // Collect the longest prefix that forms a decimal number, then convert it.
    std::string number;
    size_t pos = 0;
    if (pos < packed.size() && (packed[pos] == '+' || packed[pos] == '-')) {
        number.push_back(packed[pos++]);
    }
    bool digits = false;
    while (pos < packed.size() && packed[pos] >= '0' && packed[pos] <= '9') {
        number.push_back(packed[pos++]);
        digits = true;
    }
    if (pos < packed.size() && packed[pos] == '.') {
        number.push_back(packed[pos++]);
        while (pos < packed.size() && packed[pos] >= '0' && packed[pos] <= '9') {
            number.push_back(packed[pos++]);
            digits = true;
        }
    }
    // "5." and ".5" pass; "." or "-" alone is 0.
    if (!digits) return 0;
    if (pos < packed.size() && (packed[pos] == 'E' || packed[pos] == 'e' || packed[pos] == 'D' ||
                                packed[pos] == 'd')) {
        // The exponent is built apart and joined only once it has a digit, so "2E+" reads as 2.
        // Writing 'e' also turns BASIC's D into a form strtod knows: "1D3" becomes "1e3".
        std::string exponent = "e";
        size_t epos = pos + 1;
        if (epos < packed.size() && (packed[epos] == '+' || packed[epos] == '-')) {
            exponent.push_back(packed[epos++]);
        }
        bool exponentDigits = false;
        while (epos < packed.size() && packed[epos] >= '0' && packed[epos] <= '9' &&
               exponent.size() < 8) {
            exponent.push_back(packed[epos++]);
            exponentDigits = true;
        }
        if (exponentDigits) number += exponent;
    }
    double value = std::strtod(number.c_str(), nullptr);
    // "1E999" overflows to infinity and becomes the largest finite double, with its sign kept.
    if (!std::isfinite(value)) {
        value = std::signbit(value) ? -std::numeric_limits<double>::max()
                                    : std::numeric_limits<double>::max();
    }
    return value;
}

std::string numberText(double value) {
    if (std::isnan(value)) value = 0;
    // Negative zero is not below 0, so it gets the blank.
    const std::string sign = value < 0 ? "-" : " ";
    const double magnitude = std::fabs(value);
    // Whole numbers below 1e15 keep all their digits: 123456789 is not cut to seven.
    if (magnitude == std::floor(magnitude) && magnitude < 1e15) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.0f", magnitude);
        return sign + digits;
    }
    // Single precision: 7 significant digits, trailing zeros dropped.
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.7G", magnitude);
    std::string text = digits;
    // The exponent is set aside so that trimming zeros cannot touch it: the last 0 of "1.5E+20"
    // must stay.
    const size_t exponent = text.find('E');
    std::string mantissa = text.substr(0, exponent);
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    if (exponent != std::string::npos) mantissa += text.substr(exponent);
    return sign + mantissa;
}

std::string numberItem(double value) { return numberText(value) + " "; }

std::string hexByte(unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 15], 'h'};
}

std::string countOf(int64_t count, std::string_view one, std::string_view many) {
    std::string text = std::to_string(count);
    text += ' ';
    // Only exactly 1 takes `one`; 0 and negative counts take `many`.
    text += count == 1 ? one : many;
    return text;
}

double roundHalfEven(double value) {
    // Infinity minus infinity would make the fraction NaN, so non-finite values leave unchanged;
    // roundToInteger clamps the infinities afterwards.
    if (!std::isfinite(value)) return value;
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5) return lower + 1;
    if (fraction < 0.5) return lower;
    // lower is whole, so half of it is exact: even when that half is whole
    // (std::trunc is inlined; std::fmod would be libm's).
    return std::trunc(lower / 2) * 2 == lower ? lower : lower + 1;
}

long roundHalfAway(double value) {
    constexpr double kBound = 4611686018427387904.0;  // 2^62
    // Written as a negated "less than" so that NaN, which fails every comparison, also returns 0.
    if (!(std::fabs(value) < kBound)) return 0;
    const double whole = std::trunc(value);
    // The fraction carries the sign of the value: -2.5 splits into -2 and -0.5 and gives -3.
    const double fraction = value - whole;  // exact
    if (fraction >= 0.5) return static_cast<long>(whole) + 1;
    if (fraction <= -0.5) return static_cast<long>(whole) - 1;
    return static_cast<long>(whole);
}

int64_t roundToInteger(double value, int64_t lowest, int64_t highest) {
    // NaN would pass both clamps below and reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    const double rounded = roundHalfEven(value);
    if (rounded <= static_cast<double>(lowest)) return lowest;
    // The largest int64_t becomes 2^63 as a double, so ">=" is needed to keep that value from the
    // cast.
    if (rounded >= static_cast<double>(highest)) return highest;
    return static_cast<int64_t>(rounded);
}

int roundToInt(double value) {
    return static_cast<int>(roundToInteger(value, std::numeric_limits<int>::min(),
                                           std::numeric_limits<int>::max()));
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // A plain range test does not depend on the locale, as std::toupper would.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::string trimLeadingBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    // An all-blank or empty text finds nothing, and substr at npos would throw.
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trimTrailingBlanks(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// The inner result is a temporary that lives until the outer call has made its own copy, so the
// view onto it stays valid.
std::string trimBlanks(std::string_view text) { return trimTrailingBlanks(trimLeadingBlanks(text)); }

}  // namespace tarnwell
