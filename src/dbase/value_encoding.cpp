#include "dbase/value_encoding.h"

#include <cctype>
#include <cstdio>

#include "common/basic_text.h"
#include "common/cp437.h"
#include "dbase/format.h"
#include "dbase/index_keys.h"

namespace tarnwell {

bool parseDate(std::string_view text, int& year, int& month, int& day) {
    std::string digits;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                 std::string(text.substr(8, 2));
    } else if (text.size() == 8) {
        digits = text;
    } else {
        return false;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    year = std::stoi(digits.substr(0, 4));
    month = std::stoi(digits.substr(4, 2));
    day = std::stoi(digits.substr(6, 2));
    return isValidDate(year, month, day);
}

namespace {

// Reads "A<sep>B<sep>YYYY" with A and B of one or two digits and the same
// separator twice.
bool splitDayMonthYear(std::string_view text, char separator, int& first, int& second,
                       int& year) {
    int parts[3] = {0, 0, 0};
    size_t digits[3] = {0, 0, 0};
    size_t part = 0;
    for (char c : text) {
        if (c == separator) {
            if (++part > 2) return false;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
            if (++digits[part] > 4) return false;
        } else {
            return false;
        }
    }
    if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 ||
        digits[2] != 4) {
        return false;
    }
    first = parts[0];
    second = parts[1];
    year = parts[2];
    return true;
}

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

bool parseWrittenDate(std::string_view text, DateOrder order, int& year, int& month, int& day) {
    if (parseDate(text, year, month, day)) return true;
    if (order == DateOrder::Us) {
        return splitDayMonthYear(text, '/', month, day, year) && isValidDate(year, month, day);
    }
    if (order == DateOrder::Eu) {
        return (splitDayMonthYear(text, '.', day, month, year) ||
                splitDayMonthYear(text, '/', day, month, year)) &&
               isValidDate(year, month, day);
    }
    return false;
}

namespace {

bool encodeNumber(const FieldSpec& field, const std::string& text, std::string& out,
                  std::string& problem) {
    size_t pos = 0;
    std::string sign;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        if (text[pos] == '-') sign = "-";
        ++pos;
    }
    std::string whole, fraction;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        whole += text[pos++];
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            fraction += text[pos++];
        }
    }
    if (pos != text.size() || (whole.empty() && fraction.empty())) {
        problem = "\"" + text + "\" is not a number";
        return false;
    }
    while (fraction.size() > size_t(field.decimals)) {
        if (fraction.back() != '0') {
            problem =
                "\"" + text + "\" has more than " + std::to_string(field.decimals) + " decimals";
            return false;
        }
        fraction.pop_back();
    }
    fraction.resize(field.decimals, '0');
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    std::string number = sign + whole + (field.decimals > 0 ? "." + fraction : "");
    if (number.size() > size_t(field.width)) {
        problem = "\"" + text + "\" does not fit in " + std::to_string(field.width) + " places";
        return false;
    }
    out = std::string(field.width - number.size(), ' ') + number;
    return true;
}

bool encodeLogical(const std::string& text, std::string& out, std::string& problem) {
    const std::string upper = upperCase(text);
    if (upper.size() == 1 && std::string_view("YNTF?").find(upper[0]) != std::string::npos) {
        out = upper;
    } else if (upper == "TRUE" || upper == "YES") {
        out = "T";
    } else if (upper == "FALSE" || upper == "NO") {
        out = "F";
    } else {
        problem = "\"" + text + "\" is not a logical value (T, F, Y, N, ?)";
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The stored form of `text`, already in code page 437.
bool encodeConverted(const FieldSpec& field, const std::string& text, const ValueOptions& options,
                     std::string& out, std::string& memo, std::string& problem) {
    switch (field.type) {
        case 'C':
            for (char c : text) {
                if (static_cast<unsigned char>(c) < 32) {
                    problem = "a control character or line break in a character field";
                    return false;
                }
            }
            if (text.size() > size_t(field.width)) {
                problem = "the text is " + std::to_string(text.size()) + " characters long, " +
                          "the field holds " + std::to_string(field.width);
                return false;
            }
            out.assign(text);
            out.append(field.width - text.size(), ' ');
            return true;
        case 'M':
            memo.clear();
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == dbt::kMemoEnd) {
                    problem = "the byte 1Ah ends a memo and cannot stand in one";
                    return false;
                }
                if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) memo.push_back('\r');
                memo.push_back(text[i]);
            }
            out.assign(field.width, ' ');
            return true;
        default:
            break;
    }
    const std::string trimmed = trimBlanks(text);
    if (trimmed.empty()) {
        out.assign(field.width, ' ');
        return true;
    }
    switch (field.type) {
        case 'N':
            return encodeNumber(field, trimmed, out, problem);
        case 'D': {
            int year, month, day;
            if (!parseWrittenDate(trimmed, options.dates, year, month, day)) {
                problem = "\"" + trimmed + "\" is not a date (" + dateForms(options.dates) + ")";
                return false;
            }
            char digits[40];
            std::snprintf(digits, sizeof digits, "%04d%02d%02d", year, month, day);
            out = digits;
            return true;
        }
        case 'L':
            return encodeLogical(trimmed, out, problem);
    }
    problem = "unknown field type";
    return false;
}

}  // namespace

bool encodeValue(const FieldSpec& field, std::string_view value, const ValueOptions& options,
                 std::string& out, std::string& memo, std::string& problem,
                 uint64_t* replaced) {
    thread_local std::string text;
    uint64_t nearForms = 0;
    if (!utf8ToCp437(value, options.transliterate, text, nearForms, problem)) return false;
    if (!encodeConverted(field, text, options, out, memo, problem)) return false;
    if (replaced) *replaced += nearForms;
    return true;
}

bool checkFieldSpec(FieldSpec& field, std::string& error) {
    field.name = upperCase(field.name);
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
