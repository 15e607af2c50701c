#include "dbase/value_encoding.h"

#include <cctype>
#include <cstdio>

#include "common/basic_text.h"
#include "common/cp437.h"
#include "dbase/format.h"
#include "dbase/index_keys.h"

namespace tarnwell {

namespace {

// Decodes UTF-8 into code page 437. False with `problem` for malformed UTF-8
// or a character the code page lacks.
bool toCp437(std::string_view text, std::string& out, std::string& problem) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {  // ASCII is its own code page 437 form
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size()) {
            problem = "not valid UTF-8";
            return false;
        }
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                problem = "not valid UTF-8";
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        const auto byte = unicodeToCp437(point);
        if (!byte) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(point));
            problem = std::string("the character ") + code + " has no code page 437 form";
            return false;
        }
        out.push_back(static_cast<char>(*byte));
        i += length;
    }
    return true;
}

}  // namespace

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

bool encodeValue(const FieldSpec& field, std::string_view value, const ValueOptions& options,
                 std::string& out, std::string& memo, std::string& problem) {
    (void)options;
    std::string text;
    if (!toCp437(value, text, problem)) return false;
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
            out = text + std::string(field.width - text.size(), ' ');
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
            if (!parseDate(trimmed, year, month, day)) {
                problem = "\"" + trimmed + "\" is not a date (YYYY-MM-DD or YYYYMMDD)";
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
