/*
 * Turns the doubles stored in numeric and date index keys into fixed-length text, and checks or
 * normalizes the keys a caller types. A stored date passes through calendarDate to eight digits,
 * while a typed one is split, checked with isValidDate and put into the same digit order, so the
 * two can be compared byte by byte from the left. Both parsers trim blanks first, so the padded
 * text of a key can be typed back. The functions share no state and need no order of calls.
 */
#include "dbase/index_keys.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

// dateKeyDigits blanks days before the first and caps those after the second, which keeps the year
// within four digits.
constexpr int64_t kFirstDay = 1721426;  // 0001-01-01
constexpr int64_t kLastDay = 5373484;   // 9999-12-31
// A two-digit year from 69 on is of the 1900s, below it of the 2000s, as
// POSIX strptime's %y takes it.
constexpr int kFirstYearOf1900s = 69;

// Empty text passes too, so callers that need a digit test for emptiness themselves.
bool allDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The caller has checked that `text` holds digits only, and few enough for an int; four is the
// longest passed here.
int digitsValue(std::string_view text) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return value;
}

std::string eightDigits(int year, int month, int day) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    return text;
}

}  // namespace

// The usual integer forms of the Gregorian calendar's day count (Fliegel and
// Van Flandern), valid for every date from year 1 on.
int64_t julianDay(int year, int month, int day) {
    // Counts the year from March, so that a leap day falls at its end: January and February get a
    // = 1 and become months 10 and 11 of the year before. 1970-01-01 gives y = 6769, m = 10 and
    // the day number 2440588.
    const int64_t a = (14 - month) / 12;
    const int64_t y = year + 4800 - a;
    const int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void calendarDate(int64_t julianDayNumber, int& year, int& month, int& day) {
    const int64_t a = julianDayNumber + 32044;
    // Peels off centuries (b), years (d) and March-based months (m) in turn. The products must be
    // formed before the division by 4, or the leap days are lost. 2440588 gives b = 67, d = 69, e
    // = 306, m = 10, hence 1970-01-01.
    const int64_t b = (4 * a + 3) / 146097;
    const int64_t c = a - 146097 * b / 4;
    const int64_t d = (4 * c + 3) / 1461;
    const int64_t e = c - 1461 * d / 4;
    const int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

bool isValidDate(int year, int month, int day) {
    // The month is checked before it indexes kDays.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string numericKeyText(double value) {
    char text[kNumericKeyTextLength + 8];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string key(text, result.ptr);
    key.resize(kNumericKeyTextLength, ' ');
    return key;
}

void dateKeyDigits(double julianDayNumber, char text[8]) {
    // Written as a negation so that a NaN, which fails every comparison, also becomes blanks.
    if (!(julianDayNumber >= double(kFirstDay))) {
        std::memset(text, ' ', 8);
        return;
    }
    // Capped while still a double: converting one too large for int64_t is undefined. A fraction
    // of a day is dropped.
    const int64_t dayNumber =
        julianDayNumber > double(kLastDay) ? kLastDay : static_cast<int64_t>(julianDayNumber);
    int year, month, day;
    calendarDate(dayNumber, year, month, day);
    const int parts[] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10,
                         month / 10,  month % 10,      day / 10,       day % 10};
    // No terminator is written: `text` has room for exactly these 8 bytes.
    for (int i = 0; i < 8; ++i) text[i] = static_cast<char>('0' + parts[i]);
}

std::string dateKeyText(double julianDayNumber) {
    std::string key(kDateKeyTextLength, ' ');
    dateKeyDigits(julianDayNumber, key.data());
    return key;
}

bool readsAsNumber(std::string_view typed) {
    const std::string text = trimBlanks(typed);
    size_t at = 0;
    const auto digitsFrom = [&text, &at] {
        const size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    size_t mantissaDigits = digitsFrom();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissaDigits += digitsFrom();
    }
    // Digits on either side of the point will do: ".5" and "5." pass, "." and "-" do not.
    if (mantissaDigits == 0) return false;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' ||
                             text[at] == 'd')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digitsFrom() == 0) return false;
    }
    return at == text.size();
}

namespace {

// Whether the leading digits of YYYYMMDD (1 to 8 of them) can begin a real
// date: the year 0001 to 9999 once it is whole, the month 01 to 12 (or a
// first digit 0 or 1), the day within the month (or a first digit some day
// of the month begins with).
bool validDatePrefix(std::string_view digits) {
    // Even "000" passes, since a fourth digit can still make it year 1.
    if (digits.size() < 4) return true;
    const int year = digitsValue(digits.substr(0, 4));
    if (year < 1) return false;
    if (digits.size() == 4) return true;
    if (digits.size() == 5) return digits[4] <= '1';
    const int month = digitsValue(digits.substr(4, 2));
    if (month < 1 || month > 12) return false;
    if (digits.size() == 6) return true;
    if (digits.size() == 7) {
        const int tens = digits[6] - '0';
        // Tests the smallest day with this first digit: "1985023" asks for February 30 and fails,
        // "1985043" for April 30 and passes.
        return isValidDate(year, month, tens == 0 ? 1 : tens * 10);
    }
    return isValidDate(year, month, digitsValue(digits.substr(6, 2)));
}

}  // namespace

std::optional<std::string> dateKeyPrefix(std::string_view typed) {
    const std::string text = trimBlanks(typed);
    // A blank key also comes here and returns an empty prefix, not nullopt.
    if (allDigits(text)) {
        if (text.size() > 8 || !validDatePrefix(text)) return std::nullopt;
        return text;
    }
    // M/D/Y with one or two digits for month and day, two or four for the year;
    // Y-M-D with four, two and two.
    const char separator = text.find('/') != std::string::npos ? '/' : '-';
    const size_t first = text.find(separator);
    const size_t second = first == std::string::npos ? first : text.find(separator, first + 1);
    // Exactly two separators are accepted.
    if (second == std::string::npos || text.find(separator, second + 1) != std::string::npos) {
        return std::nullopt;
    }
    const std::string_view parts[] = {std::string_view(text).substr(0, first),
                                      std::string_view(text).substr(first + 1, second - first - 1),
                                      std::string_view(text).substr(second + 1)};
    for (const auto part : parts) {
        if (part.empty() || !allDigits(part)) return std::nullopt;
    }
    int year, month, day;
    if (separator == '/') {
        if (parts[0].size() > 2 || parts[1].size() > 2) return std::nullopt;
        if (parts[2].size() != 2 && parts[2].size() != 4) return std::nullopt;
        month = digitsValue(parts[0]);
        day = digitsValue(parts[1]);
        year = digitsValue(parts[2]);
        // "7/4/85" has year 85, not below 69, and becomes "19850704".
        if (parts[2].size() == 2) year += year >= kFirstYearOf1900s ? 1900 : 2000;
    } else {
        if (parts[0].size() != 4 || parts[1].size() != 2 || parts[2].size() != 2) {
            return std::nullopt;
        }
        year = digitsValue(parts[0]);
        month = digitsValue(parts[1]);
        day = digitsValue(parts[2]);
    }
    if (!isValidDate(year, month, day)) return std::nullopt;
    return eightDigits(year, month, day);
}

}  // namespace tarnwell
