/*
 * Measures numbers and dates written as text, and rewrites them to the form to be stored. The
 * number readers walk the text once with a shared position, and accept it only when that position
 * reaches the end; they yield the places needed before and after the decimal mark, a minus sign
 * included in the former. The date functions leave the validity of a date to the parsers, and
 * choose which forms to try by the first character that is not a digit.
 */
#include "makedb/value_forms.h"

#include <algorithm>

namespace tarnwell {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The places a number's sign takes when stored (1 for a minus, 0 for a plus
// or none), reading past it.
int readSign(std::string_view text, size_t& pos) {
    if (pos >= text.size() || (text[pos] != '-' && text[pos] != '+')) return 0;
    // A plus is read past but takes no place: "+12" needs two places, "-12" three.
    return text[pos++] == '-' ? 1 : 0;
}

// The digits that follow the decimal mark at `pos` (none there: 0); reads
// past them.
size_t readFraction(std::string_view text, size_t& pos) {
    const size_t start = ++pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos - start;
}

}  // namespace

// Returns false without setting `whole` or `decimals`. A point is accepted as the decimal mark
// even with `decimalComma`. For "-007.50" with `leadingZeros`, two zeros are dropped, which gives
// `whole` 2 (the sign and the 7) and `decimals` 2.
bool readPlainNumber(std::string_view text, bool decimalComma, bool leadingZeros, int& whole,
                     int& decimals) {
    size_t pos = 0;
    const int sign = readSign(text, pos);
    const size_t wholeStart = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    size_t wholeDigits = pos - wholeStart;
    // Noted before zeros are dropped, to tell ".5" and "5.", which are numbers, from "." or a lone
    // sign, which are not.
    const bool wholeWritten = wholeDigits > 0;
    if (wholeDigits > 1 && text[wholeStart] == '0') {
        if (!leadingZeros) return false;
        size_t zeros = 0;
        while (zeros + 1 < wholeDigits && text[wholeStart + zeros] == '0') ++zeros;
        wholeDigits -= zeros;
    }
    size_t fraction = 0;
    if (pos < text.size() && (text[pos] == '.' || (decimalComma && text[pos] == ','))) {
        fraction = readFraction(text, pos);
    }
    if (pos != text.size() || (!wholeWritten && fraction == 0)) return false;
    // Beyond the places a field has, the exact count does not matter.
    whole = sign + int(std::min<size_t>(std::max<size_t>(wholeDigits, 1), 64));
    decimals = int(std::min<size_t>(fraction, 64));
    return true;
}

bool readGroupedNumber(std::string_view text, NumberMarks marks, bool& marked, int& whole,
                       int& decimals) {
    size_t pos = 0;
    const int sign = readSign(text, pos);
    const size_t groupStart = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    const size_t first = pos - groupStart;
    // The first group has one to three digits, so "1234" is refused here. A zero may only stand
    // alone, as in "0.50".
    if (first < 1 || first > 3 || (first > 1 && text[groupStart] == '0')) return false;
    size_t wholeDigits = first;
    marked = false;
    while (pos < text.size() && text[pos] == marks.thousands) {
        // A lone zero cannot lead further groups: "0,123" is refused when the comma marks
        // thousands.
        if (text[groupStart] == '0') return false;
        size_t digits = 0;
        // Counts up to four digits, so that a group too long, as in "1,2345", is told from one of
        // exactly three.
        while (pos + 1 + digits < text.size() && digits < 4 && isDigit(text[pos + 1 + digits])) {
            ++digits;
        }
        if (digits != 3) return false;
        // Past the mark and its three digits. "-1,234,567.50" comes to seven whole digits, so
        // `whole` is 8 with the sign and `decimals` 2.
        pos += 4;
        wholeDigits += 3;
        marked = true;
    }
    if (!marked && wholeDigits > 3) return false;
    size_t fraction = 0;
    if (pos < text.size() && text[pos] == marks.decimal) {
        fraction = readFraction(text, pos);
        // Stricter than readPlainNumber(): a decimal mark must have digits after it, so "1,234."
        // is refused.
        if (fraction == 0) return false;
    }
    if (pos != text.size()) return false;
    whole = sign + int(std::min<size_t>(wholeDigits, 64));
    decimals = int(std::min<size_t>(fraction, 64));
    return true;
}

std::string withoutThousandsMarks(std::string_view text, NumberMarks marks) {
    bool marked = false;
    int whole = 0, decimals = 0;
    std::string plain(text);
    // Text that is no grouped number, or has no thousands mark, comes back unchanged.
    if (!readGroupedNumber(text, marks, marked, whole, decimals) || !marked) return plain;
    // The text has passed the reader, so the marks removed stood between groups. The decimal mark
    // stays: "1.234,50" becomes "1234,50" when the point marks thousands.
    plain.erase(std::remove(plain.begin(), plain.end(), marks.thousands), plain.end());
    return plain;
}

DateForms dateFormsOf(std::string_view text, DateOrder order) {
    DateForms forms;
    int year, month, day;
    // The first mark after the digits tells the forms the date may be in.
    // Eight digits alone may as well be a number: the guess leaves them.
    const size_t mark = text.find_first_not_of("0123456789");
    if (mark == std::string_view::npos) return forms;
    if (text[mark] == '-') {
        forms.underOrder = parseDate(text, year, month, day);
    } else if (text[mark] == '/' && mark == 4) {
        // Four digits before the slash can only be a year, so the order of day and month is not
        // asked.
        forms.yearSlashed = parseDateAs(text, DateForm::YearFirst, year, month, day);
        forms.underOrder = forms.yearSlashed;
    } else if (text[mark] == '/') {
        // Both readings are tried whatever the order, since "03/04/2024" fits either. `order` only
        // decides which of them counts for `underOrder`, and an order other than Us or Eu accepts
        // neither.
        forms.dayFirst = parseDateAs(text, DateForm::DayFirstSlashed, year, month, day);
        forms.monthFirst = parseDateAs(text, DateForm::MonthFirstSlashed, year, month, day);
        forms.underOrder = order == DateOrder::Us   ? forms.monthFirst
                           : order == DateOrder::Eu ? forms.dayFirst
                                                    : false;
    } else if (text[mark] == '.') {
        forms.dayDotted = parseDateAs(text, DateForm::DayFirstDotted, year, month, day);
        // `dayDotted` is reported under any order, but the date counts as readable only under Eu.
        forms.underOrder = order == DateOrder::Eu && forms.dayDotted;
    }
    return forms;
}

std::string storedDateOf(std::string_view text, DateForm form) {
    int year, month, day;
    // Empty text tells the caller that the date does not parse in this form.
    if (!parseDateAs(text, form, year, month, day)) return {};
    // Year, month and day as eight digits, padded with zeros: 7 March 2024 gives "20240307". The
    // year's first digit is year / 1000, which needs a year of at most 9999.
    return {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
            char('0' + year % 10),   char('0' + month / 10),      char('0' + month % 10),
            char('0' + day / 10),    char('0' + day % 10)};
}

}  // namespace tarnwell
