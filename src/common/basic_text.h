// Texts and numbers as the door's configuration and drop files use them.
//
// The door's files come from DOS-era tools: numbers are read the way BASIC's
// VAL read them and printed the way its PRINT and STR$ printed them. Texts are
// byte strings in code page 437; only the ASCII letters a-z change case.
//
// The ground floor: pure helpers (these, code page 437, the text reader, the
// time of day) and the run-time error type. It uses nothing of ours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

// The numeric value of a text: blanks, tabs, CR and LF are skipped wherever
// they stand; then an optional sign, digits, a decimal point and an exponent
// (E or D), or "&H"/"&O" with hexadecimal/octal digits. Reading stops at the
// first character that cannot continue the number. A text that does not begin
// with a number is 0. Never fails.
double numericValue(std::string_view text);

// The numeric print form: a blank for values not below 0, else a minus sign,
// then the digits. Whole numbers have no decimal point; other values show up
// to 7 significant digits, as single-precision values do.
std::string numberText(double value);

// A number printed as an item of its own: the print form followed by a blank.
std::string numberItem(double value);

// Rounds to the nearest whole number; a half goes to the even one.
double roundHalfEven(double value);

// The nearest whole number, a half away from zero (as std::lround); 0 for
// NaN and for values beyond +-2^62. Here rather than std::lround so that the
// door needs nothing of libm, which it would otherwise load at every start.
long roundHalfAway(double value);

// roundHalfEven, then clamped into the range of T (NaN gives 0), for storing
// a value read from a file in an integer field.
int64_t roundToInteger(double value, int64_t lowest, int64_t highest);
int roundToInt(double value);

// A count and the noun that goes with it: "1 field", "2 fields", "0 fields".
std::string countOf(int64_t count, std::string_view one, std::string_view many);

// A byte in hexadecimal as messages write it: "81h", "0Dh".
std::string hexByte(unsigned char byte);

// Only a-z change; every other byte stays as it is.
std::string upperCase(std::string_view text);

// Removes blanks (and only blanks) at both ends, at the start, or at the end.
std::string trimBlanks(std::string_view text);
std::string trimLeadingBlanks(std::string_view text);
std::string trimTrailingBlanks(std::string_view text);

}  // namespace tarnwell
