#include "makedb/csv_database.h"

#include <algorithm>
#include <vector>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

struct CsvRow {
    int line;
    std::vector<std::string> values;
};

// Splits CSV text into rows. A row ends at CR LF, CR or LF outside quotes.
bool splitCsv(std::string_view text, std::vector<CsvRow>& rows, std::string& error) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int line = 1;
    size_t pos = 0;
    while (pos < text.size()) {
        CsvRow row{line, {}};
        std::string value;
        bool rowDone = false;
        while (!rowDone) {
            value.clear();
            if (pos < text.size() && text[pos] == '"') {
                const int openedAt = line;
                ++pos;
                while (true) {
                    if (pos >= text.size()) {
                        error = "line " + std::to_string(openedAt) + ", column " +
                                std::to_string(row.values.size() + 1) + ": a quote is not closed";
                        return false;
                    }
                    const size_t plain = std::min(text.find_first_of("\"\r\n", pos), text.size());
                    value.append(text, pos, plain - pos);
                    pos = plain;
                    if (pos >= text.size()) continue;  // the quote is not closed
                    const char c = text[pos++];
                    if (c == '"') {
                        if (pos < text.size() && text[pos] == '"') {
                            value.push_back('"');
                            ++pos;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n' || (c == '\r' && (pos >= text.size() || text[pos] != '\n'))) {
                        ++line;
                    }
                    value.push_back(c);
                }
            }
            const size_t end = std::min(text.find_first_of(",\r\n", pos), text.size());
            value.append(text, pos, end - pos);
            pos = end;
            row.values.push_back(value);
            if (pos < text.size() && text[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < text.size() && text[pos] == '\r') ++pos;
            if (pos < text.size() && text[pos] == '\n') ++pos;
            ++line;
            rowDone = true;
        }
        const bool blank = row.values.size() == 1 && trimBlanks(row.values[0]).empty();
        if (!blank) rows.push_back(std::move(row));
    }
    return true;
}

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

bool readCsvDatabase(std::string_view csv, DatabaseSpec& plan, std::string& error) {
    std::vector<CsvRow> rows;
    if (!splitCsv(csv, rows, error)) return false;
    if (rows.empty()) {
        error = "line 1: the first line must name the fields, such as NAME:C:25,BORN:D";
        return false;
    }
    plan.fields.clear();
    for (size_t column = 0; column < rows[0].values.size(); ++column) {
        FieldSpec field;
        std::string problem;
        if (!parseFieldHeader(rows[0].values[column], field, problem)) {
            error = "line " + std::to_string(rows[0].line) + ", column " +
                    std::to_string(column + 1) + ": " + problem;
            return false;
        }
        plan.fields.push_back(field);
    }
    plan.rows.clear();
    plan.rowLines.clear();
    for (size_t r = 1; r < rows.size(); ++r) {
        plan.rows.push_back(std::move(rows[r].values));
        plan.rowLines.push_back(rows[r].line);
    }
    return true;
}

}  // namespace tarnwell
