// The dBASE engine on files made of the fuzzer's bytes, served from memory.
// The input starts with three lengths (two bytes each, low byte first) of the
// table, memo and index bytes that follow; the bytes after those drive a
// bounded series of seeks, steps, record and field reads and memo fetches,
// with passes over the table, walks along the index and the files closed and
// opened again (giving views or copies, the table whole or cut).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dbase/dbase_library.h"
#include "dbase/dbase_status.h"
#include "fuzz_bytes.h"
#include "support/fake_platform.h"

using namespace tarnwell;

namespace {

constexpr int kMaxOperations = 64;
constexpr int kMaxPassRecords = 64;  // records one pass reads
constexpr int kMaxWalkSteps = 256;   // index steps one walk takes

// The name the three files share; the dBASE name rules add the extensions.
constexpr const char* kBase = "T";

struct Session {
    explicit Session(tarnwell::testing::MemoryFileSystem& files) : files(files), dbase(files) {}
    tarnwell::testing::MemoryFileSystem& files;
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
    size_t recordLength = 0;  // of the records read so far, 0 before the first
};

// The index opens after the table unless `indexFirst`: a numeric index on a
// D field of an open table is a date index.
void openFiles(Session& s, const std::string& base, bool indexFirst) {
    if (indexFirst) s.dbase.OpenIndex(base, s.index, s.keyLength);
    if (s.dbase.OpenTable(base, s.table) == dbase_status::kOk) {
        if (s.dbase.TableInfo(s.table, s.recordCount, s.fieldCount) != dbase_status::kOk) {
            __builtin_trap();
        }
    }
    s.dbase.OpenMemo(base, s.memo);
    if (!indexFirst) s.dbase.OpenIndex(base, s.index, s.keyLength);
    s.recordLength = 0;
}

void closeFiles(Session& s) {
    s.dbase.CloseIndex(s.index);
    s.dbase.CloseMemo(s.memo);
    s.dbase.CloseTable(s.table);
}

void indexMove(Session& s, std::string key, int mode) {
    double recordNumber = 0;
    if (s.dbase.IndexMove(s.index, key, mode, recordNumber) != dbase_status::kOk) return;
    if (key.size() != size_t(s.keyLength)) __builtin_trap();
    s.recordNumber = recordNumber;
}

void readRecord(Session& s, double recordNumber) {
    std::string record;
    if (s.dbase.ReadRecord(s.table, recordNumber, record) != dbase_status::kOk) return;
    // Every record of a table has the same length.
    if (s.recordLength == 0) s.recordLength = record.size();
    if (record.size() != s.recordLength) __builtin_trap();
    s.record = record;
}

void getField(Session& s, int field) {
    std::string text;
    if (s.dbase.GetField(s.table, field, s.record, text) != dbase_status::kOk) return;
    if (text.size() > s.record.size()) __builtin_trap();
    s.fieldText = text;
}

// The keyword walk's way: runs of records from one end of the table; each
// run holds whole records, the first of them the one ReadRecord gives.
void runPass(Session& s, int direction) {
    constexpr uint32_t kMostInRun = 16;
    double next = direction > 0 ? 1 : s.recordCount;
    for (int i = 0; i < kMaxPassRecords && next >= 1 && next <= s.recordCount; ++i) {
        std::string_view view;
        uint32_t count = 0;
        if (s.dbase.ViewRecords(s.table, next, direction, kMostInRun, view, count) !=
            dbase_status::kOk) {
            return;
        }
        if (count < 1 || count > kMostInRun || view.size() % count != 0) __builtin_trap();
        const std::string run(view);
        const double first = direction > 0 ? next : next - count + 1;
        std::string record;
        if (s.dbase.ReadRecord(s.table, first, record) == dbase_status::kOk &&
            run.compare(0, record.size(), record) != 0) {
            __builtin_trap();
        }
        next += direction * double(count);
    }
}

// The keyword search's way through the table: every record in turn, every
// field of each; then its runs of records both ways.
void pass(Session& s) {
    for (int r = 1; r <= kMaxPassRecords && r <= s.recordCount; ++r) {
        readRecord(s, r);
        for (int field = 1; field <= s.fieldCount; ++field) getField(s, field);
    }
    runPass(s, +1);
    runPass(s, -1);
}

// Steps one way until the index ends there.
void walk(Session& s, int mode) {
    for (int i = 0; i < kMaxWalkSteps; ++i) {
        std::string key;
        double recordNumber = 0;
        if (s.dbase.IndexMove(s.index, key, mode, recordNumber) != dbase_status::kOk) return;
        if (key.size() != size_t(s.keyLength)) __builtin_trap();
    }
}

void runOperation(Session& s, const std::string& base, fuzz::FuzzBytes& in) {
    const int anyField = s.fieldCount + 2;  // one beyond each end too
    std::string text;
    switch (in.byte() % 13) {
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
        case 9:
            pass(s);
            break;
        case 10:
            walk(s, 1);
            break;
        case 11:
            walk(s, -1);
            break;
        case 12: {
            // Handles are given out again; the index's kind depends on
            // whether the table is open when the index opens. The files
            // opened again give views (as mapped files do) or only copies,
            // and the table may be cut to half its length once it is open,
            // as another program would.
            const uint8_t how = in.byte();
            closeFiles(s);
            s.files.viewsInPlace = (how & 2) == 0;
            s.files.cutAfterOpen.clear();
            if ((how & 4) != 0) s.files.cutAfterOpen["T.DBF"] = s.files.files["T.DBF"].size() / 2;
            openFiles(s, base, (how & 1) != 0);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    const uint16_t tableLength = in.word();
    const uint16_t memoLength = in.word();
    const uint16_t indexLength = in.word();
    tarnwell::testing::MemoryFileSystem files;
    files.files["T.DBF"] = in.take(tableLength);
    files.files["T.DBT"] = in.take(memoLength);
    files.files["T.NDX"] = in.take(indexLength);
    const std::string base = kBase;

    Session s(files);
    openFiles(s, base, false);
    for (int i = 0; i < kMaxOperations && !in.empty(); ++i) runOperation(s, base, in);
    closeFiles(s);
    return 0;
}
