// The dBASE engine on files made of the fuzzer's bytes. The input starts
// with three lengths (two bytes each, low byte first) of the table, memo and
// index bytes that follow; the bytes after those drive a bounded series of
// seeks, steps, record and field reads and memo fetches.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "browser/dbase/dbase_library.h"
#include "browser/dbase/dbase_status.h"
#include "fuzz_bytes.h"

using namespace tarnwell;

namespace {

constexpr int kMaxOperations = 64;

// One folder for the life of the process. Its name is upper-case already, so
// the DOS name rules find the files without searching the folder.
const std::string& folder() {
    static const std::string path = [] {
        std::string p = "/tmp/TARNWELL-FUZZ-" + std::to_string(::getpid());
        ::mkdir(p.c_str(), 0700);
        return p;
    }();
    return path;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Session {
    DbaseLibrary dbase;
    int table = 0;
    int memo = 0;
    int index = 0;
    int keyLength = 0;
    double recordCount = 0;
    int fieldCount = 0;
    double recordNumber = 1;
    std::string record;
    std::string fieldText;
};

void indexMove(Session& s, std::string key, int mode) {
    double recordNumber = 0;
    if (s.dbase.IndexMove(s.index, key, mode, recordNumber) != dbase_status::kOk) return;
    if (key.size() != size_t(s.keyLength)) __builtin_trap();
    s.recordNumber = recordNumber;
}

void readRecord(Session& s, double recordNumber) {
    std::string record;
    if (s.dbase.ReadRecord(s.table, recordNumber, record) != dbase_status::kOk) return;
    s.record = record;
}

void getField(Session& s, int field) {
    std::string text;
    if (s.dbase.GetField(s.table, field, s.record, text) != dbase_status::kOk) return;
    if (text.size() > s.record.size()) __builtin_trap();
    s.fieldText = text;
}

void runOperation(Session& s, fuzz::FuzzBytes& in) {
    const int anyField = s.fieldCount + 2;  // one beyond each end too
    std::string text;
    switch (in.byte() % 9) {
        case 0:
            indexMove(s, in.shortText(), 0);
            break;
        case 1:
            indexMove(s, {}, 1);
            break;
        case 2:
            indexMove(s, {}, -1);
            break;
        case 3:
            readRecord(s, s.recordNumber);
            break;
        case 4:
            readRecord(s, in.word());
            break;
        case 5:
            getField(s, in.byte() % anyField);
            break;
        case 6:
            s.dbase.GetMemo(s.memo, s.fieldText, text);
            break;
        case 7:
            s.dbase.GetMemo(s.memo, in.shortText(), text);
            break;
        case 8:
            s.dbase.FieldInfo(s.table, in.byte() % anyField, text);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint16_t tableLength = in.word();
    const uint16_t memoLength = in.word();
    const uint16_t indexLength = in.word();
    const std::string base = folder() + "/T";
    writeFile(base + ".DBF", in.take(tableLength));
    writeFile(base + ".DBT", in.take(memoLength));
    writeFile(base + ".NDX", in.take(indexLength));

    Session s;
    // The table first: a numeric index on a D field of an open table is a
    // date index.
    if (s.dbase.OpenTable(base, s.table) == dbase_status::kOk) {
        if (s.dbase.TableInfo(s.table, s.recordCount, s.fieldCount) != dbase_status::kOk) {
            __builtin_trap();
        }
    }
    s.dbase.OpenMemo(base, s.memo);
    s.dbase.OpenIndex(base, s.index, s.keyLength);
    for (int i = 0; i < kMaxOperations && !in.empty(); ++i) runOperation(s, in);
    s.dbase.CloseIndex(s.index);
    s.dbase.CloseMemo(s.memo);
    s.dbase.CloseTable(s.table);
    return 0;
}
