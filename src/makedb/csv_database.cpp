#include "makedb/csv_database.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

bool parseWhole(const std::string& text, int& value) {
    if (text.empty() || text.size() > 4) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool parseFieldHeader(const std::string& text, FieldSpec& field, std::string& problem) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        parts.push_back(trimBlanks(text.substr(start, colon - start)));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) {
        problem = "\"" + text + "\" is not NAME:TYPE[:WIDTH[:DECIMALS]]";
        return false;
    }
    field.name = parts[0];
    field.type = upperCase(parts[1])[0];
    field.width = 0;
    field.decimals = 0;
    if ((parts.size() > 2 && !parseWhole(parts[2], field.width)) ||
        (parts.size() > 3 && !parseWhole(parts[3], field.decimals))) {
        problem = "\"" + text + "\": width and decimals are whole numbers";
        return false;
    }
    if ((field.type == 'C' || field.type == 'N') && parts.size() < 3) {
        problem = "\"" + text + "\": a C or N field needs a width, such as NAME:C:25";
        return false;
    }
    return checkFieldSpec(field, problem);
}

}  // namespace

CsvReader::CsvReader(std::istream& in) : in_(in), buffer_(1 << 16) {}

int CsvReader::fill() {
    pos_ = 0;
    end_ = 0;
    if (in_) {
        in_.read(buffer_.data(), std::streamsize(buffer_.size()));
        end_ = size_t(in_.gcount());
    }
    return end_ > 0 ? static_cast<unsigned char>(buffer_[0]) : -1;
}

void CsvReader::appendPlain(std::string& value, char stop) {
    const size_t start = pos_;
    while (pos_ < end_ && buffer_[pos_] != stop && buffer_[pos_] != '\r' &&
           buffer_[pos_] != '\n') {
        ++pos_;
    }
    value.append(buffer_.data() + start, pos_ - start);
}

bool CsvReader::next(std::vector<std::string>& values, int& line, std::string& error) {
    error.clear();
    if (!started_) {
        started_ = true;
        if (peek() == 0xEF && end_ >= 3 && buffer_[1] == '\xBB' && buffer_[2] == '\xBF') pos_ = 3;
    }
    const auto tooLong = [&](int at, size_t column, const char* what) {
        error = "line " + std::to_string(at) + ", column " + std::to_string(column) + ": " + what;
        return false;
    };
    while (true) {
        if (peek() < 0) return false;
        line = line_;
        size_t count = 0;
        while (true) {
            if (count == values.size()) values.emplace_back();
            std::string& value = values[count++];
            value.clear();
            if (peek() == '"') {
                const int openedAt = line_;
                ++pos_;
                while (true) {
                    appendPlain(value, '"');
                    if (value.size() > kLongestValue) {
                        return tooLong(openedAt, count,
                                       "a quoted value runs on for more than 16 MB "
                                       "(is a quote not closed?)");
                    }
                    const int c = peek();
                    if (c < 0) return tooLong(openedAt, count, "a quote is not closed");
                    ++pos_;
                    if (c == '"') {
                        if (peek() != '"') break;
                        ++pos_;
                    } else if (c == '\n' || (c == '\r' && peek() != '\n')) {
                        ++line_;
                    }
                    value.push_back(char(c));
                }
            }
            while (true) {
                appendPlain(value, ',');
                if (value.size() > kLongestValue) {
                    return tooLong(line_, count, "a value is longer than 16 MB");
                }
                if (pos_ < end_ || fill() < 0) break;
            }
            const int c = peek();
            if (c == ',') {
                ++pos_;
                continue;
            }
            if (c == '\r') {
                ++pos_;
                if (peek() == '\n') ++pos_;
            } else if (c == '\n') {
                ++pos_;
            }
            ++line_;
            break;
        }
        values.resize(count);
        if (count == 1 && trimBlanks(values[0]).empty()) continue;
        return true;
    }
}

bool readCsvHeader(const std::vector<std::string>& names, int line,
                   std::vector<FieldSpec>& fields, std::string& error) {
    fields.clear();
    for (size_t column = 0; column < names.size(); ++column) {
        FieldSpec field;
        std::string problem;
        if (!parseFieldHeader(names[column], field, problem)) {
            error = "line " + std::to_string(line) + ", column " + std::to_string(column + 1) +
                    ": " + problem;
            return false;
        }
        fields.push_back(field);
    }
    return true;
}

bool readCsvDatabase(std::string_view csv, DatabaseSpec& plan, std::string& error) {
    std::istringstream in{std::string(csv)};
    CsvReader reader(in);
    std::vector<std::string> values;
    int line = 0;
    if (!reader.next(values, line, error)) {
        if (error.empty()) {
            error = "line 1: the first line must name the fields, such as NAME:C:25,BORN:D";
        }
        return false;
    }
    if (!readCsvHeader(values, line, plan.fields, error)) return false;
    plan.rows.clear();
    plan.rowLines.clear();
    while (reader.next(values, line, error)) {
        plan.rows.push_back(values);
        plan.rowLines.push_back(line);
    }
    return error.empty();
}

}  // namespace tarnwell
