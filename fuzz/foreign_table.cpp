// The reader of other writers' tables behind tarnwell-makedb's table input:
// byte 0 bits 0-1 the memo file beside the table (0 none, 1 T.DBT, 2 T.FPT,
// 3 both), bit 2 code page 850 given on the command line; then the table's
// length (16 bits, low byte first), the table (T.DBF) and the memo file.
// What the reader opens yields one value per field for each record it
// reads, each of which encodeValue takes or refuses with a message.
#include "dbase/foreign_table.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dbase/value_encoding.h"
#include "fuzz_bytes.h"
#include "support/fake_platform.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint8_t mode = in.byte();
    const uint16_t tableLength = in.word();
    testing::MemoryFileSystem files;
    files.files["T.DBF"] = in.take(tableLength);
    const std::string memo = in.rest();
    if (mode & 1) files.files["T.DBT"] = memo;
    if (mode & 2) files.files["T.FPT"] = memo;
    ForeignTable table;
    std::string error;
    if (!table.open(files, "T.DBF", (mode & 4) ? "CP850" : "", error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::vector<FieldSpec> fields = table.fields();
    if (fields.empty()) __builtin_trap();
    for (FieldSpec& field : fields) {
        std::string problem;
        if (!checkFieldSpec(field, problem) && problem.empty()) __builtin_trap();
    }
    ValueOptions options;
    options.transliterate = true;
    std::vector<std::string> values;
    uint64_t record = 0, previous = 0, rows = 0;
    std::string problem, stored, memoText;
    while (true) {
        problem.clear();
        const ForeignTable::Next next = table.next(values, record, problem);
        if (next == ForeignTable::Next::End) break;
        if (record <= previous || ++rows > table.recordCount()) __builtin_trap();
        previous = record;
        if (next == ForeignTable::Next::Fault) {
            if (problem.empty()) __builtin_trap();
            continue;
        }
        if (values.size() != fields.size()) __builtin_trap();
        for (size_t k = 0; k < values.size(); ++k) {
            if (!encodeValue(fields[k], values[k], options, stored, memoText, problem)) {
                if (problem.empty()) __builtin_trap();
            } else if (stored.size() != size_t(fields[k].width)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
