// tarnwell-makedb's guess of the fields under a header of plain column
// names: the fuzzer's bytes after the first are the CSV file (bits of the
// first byte: 0-1 the date order ISO, US, European, ISO; 2 nearest forms
// for characters code page 437 lacks; 3 "?" for those with none; 4 the
// file repeated until it holds 4 MB, for long lines and many rows). Under a
// header with no typed column, every guessed field must take every value of
// its column: the writer may refuse only text that is no UTF-8 or that code
// page 437 cannot hold, a memo holding the byte 1Ah, and a row with more
// values than columns.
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

bool allPlainNames(const std::string& csv) {
    std::istringstream probe(csv);
    const char separator = guessSeparator(readFirstLine(probe));
    std::istringstream in(csv);
    CsvReader header(in, separator);
    std::vector<std::string> names;
    int line = 0;
    std::string error;
    if (header.read(names, line, error) != CsvReader::Read::Row) return false;
    for (const std::string& name : names) {
        if (looksLikeTypedField(name)) return false;
    }
    return true;
}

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
    DatabaseSpec plan;
    plan.tablePath = "T.DBF";
    const int order = mode & 3;
    plan.options.dates = order == 1 ? DateOrder::Us : order == 2 ? DateOrder::Eu : DateOrder::Iso;
    plan.options.transliterate = (mode & 4) != 0;
    std::string error;
    if (!readCsvDatabase(csv, plan, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (plan.fields.empty() || plan.fields.size() > CsvReader::kMostValues) __builtin_trap();
    for (FieldSpec field : plan.fields) {
        std::string problem;
        if (!checkFieldSpec(field, problem)) __builtin_trap();
    }
    if (!allPlainNames(csv)) return 0;
    // The writer's checks, without its files: every value of every row.
    std::string stored, memo, problem;
    for (size_t r = 0; r < plan.rows.size(); ++r) {
        std::vector<std::string>& row = plan.rows[r];
        if (row.size() != plan.fields.size()) continue;  // more values than columns
        if (mode & 8) {
            for (std::string& value : row) replaceUnmappable(value, plan.options, '?');
        }
        for (size_t c = 0; c < row.size(); ++c) {
            if (!encodeValue(plan.fields[c], row[c], plan.options, stored, memo, problem) &&
                !isAllowedRefusal(problem)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
