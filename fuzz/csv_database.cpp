// tarnwell-makedb's CSV reader: the fuzzer's bytes after the first are the
// CSV file. What the reader accepts is made into the database files in
// memory (bits of the first byte: 0 with an index on the first field, 1-2
// the date order ISO, US, European, ISO, 3 nearest forms for characters code
// page 437 lacks), and what the writer accepts opens with the door's own
// engine and holds one record per row, every field readable. With bit 4 the
// file is repeated until it holds 4 MB (long lines, many rows) and only read
// row by row, as tarnwell-makedb streams it: every row within the bounds of
// 128 values and 16 MB.
#include "makedb/csv_database.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dbase/dbase_library.h"
#include "dbase/dbase_status.h"
#include "dbase/dbase_writer.h"
#include "fuzz_bytes.h"
#include "support/fake_platform.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint8_t mode = in.byte();
    std::string csv = in.rest();
    if (mode & 16) {
        if (csv.empty()) return 0;
        const std::string piece = csv;
        while (csv.size() < (4u << 20)) csv += piece;
        std::istringstream text(csv);
        CsvReader reader(text);
        std::vector<std::string> values;
        int line = 0, lastLine = 0;
        std::string error;
        for (CsvReader::Read got; (got = reader.read(values, line, error)) != CsvReader::Read::End;) {
            if (line <= lastLine || values.size() > CsvReader::kMostValues) __builtin_trap();
            if (got == CsvReader::Read::Fault && (error.empty() || !values.empty())) __builtin_trap();
            size_t bytes = 0;
            for (const std::string& value : values) bytes += value.size();
            if (bytes > CsvReader::kLongestValue) __builtin_trap();
            lastLine = line;
        }
        return 0;
    }
    DatabaseSpec plan;
    plan.tablePath = "T.DBF";
    const int order = (mode >> 1) & 3;
    plan.options.dates = order == 1 ? DateOrder::Us : order == 2 ? DateOrder::Eu : DateOrder::Iso;
    plan.options.transliterate = (mode & 8) != 0;
    std::string error;
    if (!readCsvDatabase(csv, plan, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (plan.fields.empty() || plan.rows.size() != plan.rowLines.size()) __builtin_trap();
    if ((mode & 1) && plan.fields[0].type != 'M' && plan.fields[0].type != 'L') {
        plan.indexes.push_back({plan.fields[0].name, "T.NDX"});
    }
    std::vector<DatabaseFile> made;
    if (!makeDatabaseFiles(plan, made, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    testing::MemoryFileSystem files;
    for (const DatabaseFile& file : made) files.files[file.path] = file.bytes;
    DbaseLibrary dbase(files);
    int table = 0;
    double records = 0;
    int fieldCount = 0;
    if (dbase.OpenTable("T", table) != dbase_status::kOk) __builtin_trap();
    if (dbase.TableInfo(table, records, fieldCount) != dbase_status::kOk) __builtin_trap();
    if (records != static_cast<double>(plan.rows.size())) __builtin_trap();
    if (fieldCount != static_cast<int>(plan.fields.size())) __builtin_trap();
    for (double r = 1; r <= records; ++r) {
        std::string record, text;
        if (dbase.ReadRecord(table, r, record) != dbase_status::kOk) __builtin_trap();
        for (int field = 1; field <= fieldCount; ++field) {
            if (dbase.GetField(table, field, record, text) != dbase_status::kOk) __builtin_trap();
        }
    }
    if (!plan.indexes.empty()) {
        int index = 0, keyLength = 0;
        if (dbase.OpenIndex("T", index, keyLength) != dbase_status::kOk) __builtin_trap();
        std::string key;
        double recordNumber = 0;
        double entries = 0;
        if (dbase.IndexMove(index, key, 0, recordNumber) == dbase_status::kOk) {
            entries = 1;
            while (entries <= records &&
                   dbase.IndexMove(index, key, 1, recordNumber) == dbase_status::kOk) {
                ++entries;
            }
        }
        if (entries != records) __builtin_trap();
    }
    return 0;
}
