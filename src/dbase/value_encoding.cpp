/*
 * Turns a value's UTF-8 text into the bytes of a dBASE III field, padded to the field's width.
 * appendEncodedValue is the way in: printable ASCII for a character field is copied at once, other
 * ASCII goes straight to appendConverted, and the rest is brought to code page 437 first.
 * appendConverted then picks the encoder by field type. A refusal returns false with a message and
 * leaves the output bytes as they were. Widths are cast to size_t without a check, so a field must
 * have passed checkFieldSpec before a value is encoded for it.
 */
#include "dbase/value_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "common/basic_text.h"
#include "common/byte_words.h"
#include "common/cp437.h"
#include "dbase/format.h"
#include "dbase/index_keys.h"

namespace tarnwell {

namespace {

// The most a thread's conversion buffer keeps between values.
constexpr size_t kKeptConversionBytes = 1u << 20;

}  // namespace

// The three results are written before the calendar check, so after a false return they may hold a
// date that does not exist. Callers may use them only when the result is true.
bool parseDate(std::string_view text, int& year, int& month, int& day) {
    // The places of the eight digits: YYYY-MM-DD or YYYYMMDD.
    static constexpr size_t kDashed[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    // Only the dashed form has separators to step over: "1985-02-01" is read at places 0 to 3, 5,
    // 6, 8 and 9, which gives the same eight digits as "19850201".
    static constexpr size_t kPlain[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const size_t* places;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        places = kDashed;
    } else if (text.size() == 8) {
        places = kPlain;
    } else {
        return false;
    }
    int digits[8];
    for (size_t k = 0; k < 8; ++k) {
        const char c = text[places[k]];
        if (c < '0' || c > '9') return false;
        digits[k] = c - '0';
    }
    year = ((digits[0] * 10 + digits[1]) * 10 + digits[2]) * 10 + digits[3];
    month = digits[4] * 10 + digits[5];
    day = digits[6] * 10 + digits[7];
    return isValidDate(year, month, day);
}

namespace {

// Reads "A<sep>B<sep>C", three parts of digits and the same separator
// twice; the part of four digits comes last (`yearFirst` false: A and B of
// one or two digits) or first (`yearFirst`: B and C of one or two).
bool splitDateParts(std::string_view text, char separator, bool yearFirst, int (&parts)[3]) {
    size_t digits[3] = {0, 0, 0};
    size_t part = 0;
    parts[0] = parts[1] = parts[2] = 0;
    for (char c : text) {
        if (c == separator) {
            // A third separator must end the scan here, because `part` is the index into both
            // three-element arrays.
            if (++part > 2) return false;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
            // Stopping at a part's fifth digit also keeps the sum small: it can reach 99999 at
            // most, so a long run of digits cannot overflow the int.
            if (++digits[part] > 4) return false;
        } else {
            return false;
        }
    }
    const size_t year = yearFirst ? 0 : 2;
    if (part != 2 || digits[year] != 4) return false;
    for (size_t k = 0; k < 3; ++k) {
        // A part left empty has a digit count of 0 and fails here, as in "1//1985".
        if (k != year && (digits[k] < 1 || digits[k] > 2)) return false;
    }
    return true;
}

// The forms named in the message for a refused date. Iso leaves the switch for the last return, so
// the function has a result on every path.
const char* dateForms(DateOrder order) {
    switch (order) {
        case DateOrder::Us:
            return "YYYY-MM-DD, YYYYMMDD or MM/DD/YYYY";
        case DateOrder::Eu:
            return "YYYY-MM-DD, YYYYMMDD, DD.MM.YYYY or DD/MM/YYYY";
        case DateOrder::Iso:
            break;
    }
    return "YYYY-MM-DD or YYYYMMDD";
}

}  // namespace

bool parseDateAs(std::string_view text, DateForm form, int& year, int& month, int& day) {
    int parts[3];
    switch (form) {
        case DateForm::YearFirst:
            // parseDate takes the two forms of fixed length, and what it refuses may still be a
            // slashed date. "2012/1/5" has eight characters and is tried as YYYYMMDD, fails at the
            // slash in place 4, and is then split into 2012, 1 and 5.
            if (parseDate(text, year, month, day)) return true;
            if (!splitDateParts(text, '/', true, parts)) return false;
            year = parts[0], month = parts[1], day = parts[2];
            break;
        case DateForm::DayFirstDotted:
        case DateForm::DayFirstSlashed:
            if (!splitDateParts(text, form == DateForm::DayFirstDotted ? '.' : '/', false, parts)) {
                return false;
            }
            day = parts[0], month = parts[1], year = parts[2];
            break;
        case DateForm::MonthFirstSlashed:
            if (!splitDateParts(text, '/', false, parts)) return false;
            month = parts[0], day = parts[1], year = parts[2];
            break;
    }
    return isValidDate(year, month, day);
}

// The order of the attempts cannot change the result: the year-first forms need four digits in
// front, the others need them at the end, and the two Eu forms differ in their separator. Only
// `order` settles what "1/2/1985" means: January 2 for Us, 1 February for Eu, and a refusal for
// Iso. A failed attempt may leave its numbers in the results.
bool parseWrittenDate(std::string_view text, DateOrder order, int& year, int& month, int& day) {
    if (parseDateAs(text, DateForm::YearFirst, year, month, day)) return true;
    if (order == DateOrder::Us) {
        return parseDateAs(text, DateForm::MonthFirstSlashed, year, month, day);
    }
    if (order == DateOrder::Eu) {
        return parseDateAs(text, DateForm::DayFirstDotted, year, month, day) ||
               parseDateAs(text, DateForm::DayFirstSlashed, year, month, day);
    }
    return false;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `text` without its leading and trailing blanks.
std::string_view withoutBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    // Text of blanks alone has no first character to keep, and substr would throw if it were given
    // npos as its start.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whether `text` holds a byte below 20h: a control character or line break.
bool holdsControl(std::string_view text) {
    // Whole words of eight bytes are tested first, then the up to seven bytes left over one by
    // one, so that no word is read past the end of the text.
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        if (holdsByteBelow(wordAt(text.data() + at), 0x20)) return true;
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) < 0x20) return true;
    }
    return false;
}

// Whether every byte of `text` is from 20h to 7Fh: ASCII without control
// characters, which a character field stores as it is.
bool isPrintableAscii(std::string_view text) {
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        const uint64_t word = wordAt(text.data() + at);
        if (holdsHighByte(word) || holdsByteBelow(word, 0x20)) return false;
    }
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte >= 0x80) return false;
    }
    return true;
}

// `text` in double quotes, for a message.
std::string quoted(std::string_view text) {
    std::string result(1, '"');
    result.append(text);
    result.push_back('"');
    return result;
}

// Works on the digits as text, never through a floating-point value, so nothing is rounded. The
// result is right-aligned with exactly the field's decimals: "007.5" for N:8:2 becomes whole "7"
// and fraction "5", a length of 1 + 1 + 2 = 4, and is stored as four blanks and "7.50". `out` is
// touched only after all checks have passed.
bool encodeNumber(const FieldSpec& field, std::string_view text, std::string& out,
                  std::string& problem) {
    size_t pos = 0;
    bool negative = false;
    // A plus sign is accepted but not stored, so it takes no place in the width.
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const size_t wholeStart = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    std::string_view whole = text.substr(wholeStart, pos - wholeStart);
    std::string_view fraction;
    if (pos < text.size() && text[pos] == '.') {
        const size_t fractionStart = ++pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos;
        fraction = text.substr(fractionStart, pos - fractionStart);
    }
    // Anything left after the digits refuses the text, so "1e5" and "1,5" are not numbers. One
    // side of the point may be empty (".5" or "5."), but not both, which rules out a lone sign or
    // point.
    if (pos != text.size() || (whole.empty() && fraction.empty())) {
        problem = quoted(text) + " is not a number";
        return false;
    }
    const size_t decimals = size_t(field.decimals);
    // Surplus decimals are dropped only while they are zeros. With two decimals "1.500" becomes
    // "1.50", while "1.505" is refused rather than rounded.
    while (fraction.size() > decimals) {
        if (fraction.back() != '0') {
            problem = quoted(text) + " has more than " +
                      std::to_string(field.decimals) + " decimals";
            return false;
        }
        fraction.remove_suffix(1);
    }
    // For an empty part or one of zeros alone the search gives npos, which min cuts to the size,
    // so everything is removed. The single "0" put back makes ".5" into "0.5" and "000" into "0".
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    const size_t length = (negative ? 1 : 0) + whole.size() + (decimals > 0 ? 1 + decimals : 0);
    if (length > size_t(field.width)) {
        // The width counts every place: the sign, the digits, the point.
        const std::string width = std::to_string(field.width);
        problem = quoted(text) + " does not fit N:" + width;
        if (field.decimals > 0) {
            const std::string decimalCount = std::to_string(field.decimals);
            problem += ":" + decimalCount + ": " + width + " places including the point and " +
                       decimalCount + (field.decimals == 1 ? " decimal" : " decimals");
        } else {
            problem += ": " + width + (field.width == 1 ? " place" : " places") +
                       (negative ? " including the minus sign" : "");
        }
        return false;
    }
    // The checks above keep both subtractions here from wrapping below zero: `length` is at most
    // the width, and the fraction is at most `decimals` long.
    out.append(size_t(field.width) - length, ' ');
    if (negative) out.push_back('-');
    out.append(whole);
    if (decimals > 0) {
        out.push_back('.');
        out.append(fraction);
        out.append(decimals - fraction.size(), '0');
    }
    return true;
}

// A single letter is stored as itself in upper case, so "y" stays Y, while the whole words are
// reduced to T or F, so "yes" becomes T.
bool encodeLogical(std::string_view text, std::string& out, std::string& problem) {
    const std::string upper = upperCase(text);
    if (upper.size() == 1 && std::string_view("YNTF?").find(upper[0]) != std::string::npos) {
        out += upper;
    } else if (upper == "TRUE" || upper == "YES") {
        out += 'T';
    } else if (upper == "FALSE" || upper == "NO") {
        out += 'F';
    } else {
        problem = quoted(text) + " is not a logical value (T, F, Y, N, ?)";
        return false;
    }
    return true;
}

// A memo's text with CR LF line ends (a lone LF gets its CR) in `memo`.
bool encodeMemo(std::string_view text, std::string& memo, std::string& problem) {
    // Cleared before the check, so a refused memo leaves this empty and not holding an earlier
    // value's text.
    memo.clear();
    if (text.find(dbt::kMemoEnd) != std::string_view::npos) {
        problem = "the byte 1Ah ends a memo and cannot stand in one";
        return false;
    }
    // Room for a CR before each line feed: a long memo is held once, not
    // in a buffer grown twice over.
    memo.reserve(text.size() + size_t(std::count(text.begin(), text.end(), '\n')));
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string_view::npos; from = end + 1) {
        // Copies the line without its line feed, then adds a CR only if the line does not already
        // end in one: "a\nb\r\nc" becomes "a\r\nb\r\nc". The test for `end == 0` keeps a text that
        // starts with a line feed from being read before its first byte.
        memo.append(text, from, end - from);
        if (end == 0 || text[end - 1] != '\r') memo.push_back('\r');
        memo.push_back('\n');
    }
    memo.append(text, from, text.size() - from);
    return true;
}

// Appends the stored form of `text`, already in code page 437, to `out`
// (nothing when it is refused).
bool appendConverted(const FieldSpec& field, std::string_view text, const ValueOptions& options,
                     std::string& out, std::string& memo, std::string& problem) {
    const size_t width = size_t(field.width);
    // Character and memo fields are handled before the trimming below, because blanks around their
    // text are part of the value.
    switch (field.type) {
        case 'C': {
            if (holdsControl(text)) {
                problem = "a control character or line break in a character field";
                return false;
            }
            // In code page 437 a character is one byte, so the size is the number of characters:
            // "é" counts once here, though it takes two bytes in UTF-8.
            if (text.size() > width) {
                problem = "the text is " + std::to_string(text.size()) + " characters long, " +
                          "the field holds " + std::to_string(field.width);
                return false;
            }
            out.append(text);
            out.append(width - text.size(), ' ');
            return true;
        }
        case 'M':
            if (!encodeMemo(text, memo, problem)) return false;
            // The field's own bytes are only blanks; the text goes back to the caller in `memo`.
            out.append(width, ' ');
            return true;
        default:
            break;
    }
    const std::string_view trimmed = withoutBlanks(text);
    // A blank number, date or logical value is not an error: it is stored as blanks over the whole
    // width.
    if (trimmed.empty()) {
        out.append(width, ' ');
        return true;
    }
    switch (field.type) {
        case 'N':
            return encodeNumber(field, trimmed, out, problem);
        case 'D': {
            int year, month, day;
            if (!parseWrittenDate(trimmed, options.dates, year, month, day)) {
                problem = quoted(trimmed) + " is not a date (" +
                          dateForms(options.dates) + ")";
                return false;
            }
            // YYYYMMDD; a valid year has four digits at most.
            const char digits[8] = {char('0' + year / 1000),     char('0' + year / 100 % 10),
                                    char('0' + year / 10 % 10),  char('0' + year % 10),
                                    char('0' + month / 10),      char('0' + month % 10),
                                    char('0' + day / 10),        char('0' + day % 10)};
            // Eight bytes go out without a look at field.width, and encodeLogical likewise adds
            // just one. The record keeps its layout because checkFieldSpec sets exactly these
            // widths for D and L.
            out.append(digits, 8);
            return true;
        }
        case 'L':
            return encodeLogical(trimmed, out, problem);
    }
    problem = "unknown field type";
    return false;
}

}  // namespace

bool appendEncodedValue(const FieldSpec& field, std::string_view value,
                        const ValueOptions& options, std::string& out, std::string& memo,
                        std::string& problem, uint64_t* replaced) {
    // Most character values are ASCII without control characters, and fit:
    // they are stored as they are.
    if (field.type == 'C' && value.size() <= size_t(field.width) && isPrintableAscii(value)) {
        out.append(value);
        out.append(size_t(field.width) - value.size(), ' ');
        return true;
    }
    // ASCII is its own code page 437 form: most values need no conversion.
    if (asciiLength(value) == value.size()) {
        return appendConverted(field, value, options, out, memo, problem);
    }
    thread_local std::string text;
    uint64_t nearForms = 0;
    // A failed conversion skips the encoding and keeps its own message in `problem`. The encoder
    // reads a view of `text`, so the buffer may be released only after this statement.
    const bool converted = utf8ToCp437(value, options.transliterate, text, nearForms, problem) &&
                           appendConverted(field, text, options, out, memo, problem);
    // A long value's buffer is not kept for the thread's life.
    if (text.capacity() > kKeptConversionBytes) std::string().swap(text);
    if (!converted) return false;
    // The count is gathered in a local and added only here, since a value can convert well and
    // still be refused, for being too long, say.
    if (replaced) *replaced += nearForms;
    return true;
}

// Encodes into a buffer of its own first, so `out` keeps its old content when the value is
// refused. `memo` has no such protection, as encodeMemo clears it at once. The result is copied,
// not moved, so that the buffer's memory serves the thread's next value.
bool encodeValue(const FieldSpec& field, std::string_view value, const ValueOptions& options,
                 std::string& out, std::string& memo, std::string& problem,
                 uint64_t* replaced) {
    thread_local std::string stored;
    stored.clear();
    const bool encoded = appendEncodedValue(field, value, options, stored, memo, problem, replaced);
    if (encoded) out.assign(stored);
    if (stored.capacity() > kKeptConversionBytes) std::string().swap(stored);
    return encoded;
}

// Changes `field` as it goes: the name is in upper case even when the check then fails, and widths
// and decimals are filled in by type.
bool checkFieldSpec(FieldSpec& field, std::string& error) {
    field.name = upperCase(field.name);
    // The test for an empty name must come before the look at its first character. The cast is
    // needed because isalpha is undefined for negative char values.
    bool nameOk = !field.name.empty() && field.name.size() <= 10 &&
                  std::isalpha(static_cast<unsigned char>(field.name[0]));
    for (char c : field.name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') nameOk = false;
    }
    if (!nameOk) {
        error = "field name \"" + field.name +
                "\": 1 to 10 letters, digits or _, starting with a letter";
        return false;
    }
    const std::string what = "field " + field.name + ": ";
    switch (field.type) {
        case 'C':
            if (field.width < 1 || field.width > 254) {
                error = what + "a character field is 1 to 254 wide";
                return false;
            }
            field.decimals = 0;
            return true;
        case 'N':
            // Decimals need two more places, for the point and one digit before it: width 5 allows
            // 3, as in "9.999". The limit applies only when there are decimals; for width 1 it
            // would be -1 and refuse even a plain one-digit field.
            if (field.width < 1 || field.width > 19 || field.decimals < 0 ||
                (field.decimals > 0 && field.decimals > field.width - 2)) {
                error = what + "a numeric field is 1 to 19 wide, with at most width - 2 decimals";
                return false;
            }
            return true;
        case 'D':
        case 'L':
        case 'M': {
            const int fixed = field.type == 'D' ? 8 : field.type == 'L' ? 1 : 10;
            // A width of 0 stands for one not given and is filled in below; any other must already
            // be the type's own.
            if (field.width != 0 && field.width != fixed) {
                error = what + "this type is always " + std::to_string(fixed) + " wide";
                return false;
            }
            field.width = fixed;
            field.decimals = 0;
            return true;
        }
    }
    error = what + "unknown type \"" + std::string(1, field.type) + "\" (C, N, D, L or M)";
    return false;
}

}  // namespace tarnwell
