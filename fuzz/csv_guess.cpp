// tarnwell-makedb's guess of the fields under a header of plain column
// names: the fuzzer's bytes after the first are the CSV file (bits of the
// first byte: 0-1 the date order ISO, US, European, ISO; 2 nearest forms
// for characters code page 437 lacks; 3 "?" for those with none; 4 the
// file repeated until it holds 4 MB, for long lines and many rows). Under a
// header with no typed column, every guessed field must take every value of
// its column: the writer may refuse only text that is no UTF-8 or that code
// page 437 cannot hold, a memo holding the byte 1Ah, and a row with more
// values than columns.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/dbase_writer.h"
#include "fuzz_bytes.h"
#include "makedb/cp437_text.h"
#include "makedb/csv_columns.h"
#include "makedb/csv_database.h"

using namespace tarnwell;

namespace {

constexpr size_t kRepeatedSize = 4u << 20;

bool isAllowedRefusal(const std::string& error) {
    for (const char* allowed : {"not valid UTF-8", "has no code page 437 form", "the byte 1Ah"}) {
        if (error.find(allowed) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint8_t mode = in.byte();
    std::string csv = in.rest();
    if ((mode & 16) && !csv.empty()) {
        const std::string piece = csv;
        while (csv.size() < kRepeatedSize) csv += piece;
    }
    ValueOptions options;
    const int order = mode & 3;
    options.dates = order == 1 ? DateOrder::Us : order == 2 ? DateOrder::Eu : DateOrder::Iso;
    options.transliterate = (mode & 4) != 0;
    // As tarnwell-makedb reads it: the header, the data once to guess, once
    // more to check every value against its field.
    std::istringstream probe(csv);
    const char separator = guessSeparator(readFirstLine(probe));
    std::istringstream first(csv);
    CsvReader header(first, separator);
    std::vector<std::string> values;
    int line = 0;
    std::string error;
    if (header.read(values, line, error) != CsvReader::Read::Row) return 0;
    const bool plainNames = std::none_of(values.begin(), values.end(), looksLikeTypedField);
    CsvColumns columns;
    if (!columns.readHeader(values, line, separator, options, {}, error)) {
        if (error.empty() || plainNames) __builtin_trap();  // plain names are always fields
        return 0;
    }
    if (columns.needsData()) {
        while (header.read(values, line, error) != CsvReader::Read::End) {
            if (error.empty()) columns.look(values);
        }
    }
    columns.decide();
    const std::vector<FieldSpec>& fields = columns.fields();
    if (fields.empty() || fields.size() > CsvReader::kMostValues) __builtin_trap();
    for (FieldSpec field : fields) {
        std::string problem;
        if (!checkFieldSpec(field, problem)) __builtin_trap();
    }
    if (!plainNames) return 0;
    std::istringstream second(csv);
    CsvReader rows(second, separator);
    rows.read(values, line, error);  // the header
    std::string stored, memo, problem;
    while (rows.read(values, line, error) == CsvReader::Read::Row) {
        columns.prepare(values);
        if (values.size() != fields.size()) continue;  // more values than columns
        if (mode & 8) {
            for (std::string& value : values) replaceUnmappable(value, options, '?');
        }
        for (size_t c = 0; c < values.size(); ++c) {
            if (!encodeValue(fields[c], values[c], options, stored, memo, problem) &&
                !isAllowedRefusal(problem)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
