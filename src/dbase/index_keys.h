// The text forms of numeric and date index keys, and the calendar they use.
//
// Numeric and date indexes store 8-byte doubles; callers type and see keys as
// text. Each key has one text form of a fixed length that, sought again,
// finds the same entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

enum class IndexKeyKind { Character, Numeric, Date };

// The length of the text form of a numeric key: the longest shortest
// round-trip form of a double ("-2.2250738585072014e-308").
inline constexpr int kNumericKeyTextLength = 24;
// The length of the text form of a date key: YYYYMMDD and two blanks, so that
// a typed MM/DD/YYYY is not cut by callers that cut keys to this length.
inline constexpr int kDateKeyTextLength = 10;

// The Julian day number of a date of the Gregorian calendar (1970-01-01 is
// 2440588), and back.
int64_t julianDay(int year, int month, int day);
void calendarDate(int64_t julianDayNumber, int& year, int& month, int& day);

// True when year/month/day is a real date from 0001-01-01 to 9999-12-31.
bool isValidDate(int year, int month, int day);

// The shortest text that reads back as `value`, padded with blanks to
// kNumericKeyTextLength.
std::string numericKeyText(double value);

// Writes the YYYYMMDD form of a Julian-day key into `text` (8 bytes): eight
// blanks for 0 and other values before year 1 (an empty date), 99991231 for
// values beyond year 9999.
void dateKeyDigits(double julianDayNumber, char text[8]);

// `dateKeyDigits` padded with blanks to kDateKeyTextLength.
std::string dateKeyText(double julianDayNumber);

// True when the whole of a typed key, blanks at both ends aside, reads as one
// number: a sign, digits with at most one decimal point, and an exponent (E
// or D, a sign, digits) ("-5", "12.5", "1e3"; not "12abc", "abc" or "1 2").
bool readsAsNumber(std::string_view typed);

// What a typed date key seeks, as the leading digits of YYYYMMDD: a key typed
// MM/DD/YY, MM/DD/YYYY or YYYY-MM-DD becomes its eight digits (YY as POSIX
// strptime's %y reads it: 69 to 99 are 1969 to 1999, 00 to 68 2000 to 2068,
// so a date shown MM/DD/YY is found as typed; earlier years take four digits);
// a key of digits only is taken as it is when each part it holds can be part
// of a real date (a prefix such as "1985" finds the first date of 1985,
// "198512" the first of December 1985; "198513" and "19850230" nothing).
// Blanks at both ends are ignored. Empty when nothing can match: an
// impossible date or other characters.
std::optional<std::string> dateKeyPrefix(std::string_view typed);

}  // namespace tarnwell
