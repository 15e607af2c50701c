// Tables, fields and memos: the operations' contracts on small files made here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbase_library.h"
#include "dbase/dbase_test_files.h"
#include "dbase/dbase_writer.h"
#include "dbase/format.h"
#include "files/posix_file_system.h"
#include "support/fake_platform.h"

namespace tarnwell {
namespace {

using dbase_test::RawField;
using dbase_test::tableBytes;
using dbase_test::TempFolder;

class TableTest : public ::testing::Test {
protected:
    int openTable(const std::string& name) {
        int handle = 0;
        EXPECT_EQ(library.OpenTable(folder.file(name), handle), 0);
        return handle;
    }
    TempFolder folder;
    PosixFileSystem files;
    DbaseLibrary library{files};
};

TEST_F(TableTest, FieldInfoGivesTheLetterAsStored) {
    folder.write("TYPES.DBF", tableBytes({{"A", 'C', 3},
                                          {"B", 'N', 4},
                                          {"C", 'D', 8},
                                          {"D", 'L', 1},
                                          {"E", 'M', 10},
                                          {"F", 'F', 5},
                                          {"G", 'c', 2}},
                                         {"abc"}));
    const int table = openTable("TYPES.DBF");
    struct Case {
        int field;
        int status;
        std::string letter;
    };
    const Case cases[] = {{1, 0, "C"},    {2, 0, "N"},   {3, 0, "D"},     {4, 0, "L"},
                          {5, 0, "M"},    {6, 0, "F"},   {7, 0, "c"},     {0, 119, "?"},
                          {-1, 119, "?"}, {8, 119, "?"}, {1000, 119, "?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string letter = "?";
        EXPECT_EQ(library.FieldInfo(table, c.field, letter), c.status);
        EXPECT_EQ(letter, c.letter);
    }
    std::string letter = "?";
    EXPECT_EQ(library.FieldInfo(table + 1, 1, letter), 104);
    EXPECT_EQ(letter, "?");
}

TEST_F(TableTest, RecordsAndFieldsAreGivenExactlyAsStored) {
    folder.write("PEOPLE.DBF",
                 tableBytes({{"NAME", 'C', 6}, {"BORN", 'D', 8}, {"SCORE", 'N', 5}},
                            {"Ann   19850216 12.5", "Bob              -3", "Cy    19991231    0"}));
    const int table = openTable("PEOPLE.DBF");
    double count = 0;
    int fields = 0;
    ASSERT_EQ(library.TableInfo(table, count, fields), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(fields, 3);

    std::string record;
    ASSERT_EQ(library.ReadRecord(table, 2, record), 0);
    EXPECT_EQ(record, " Bob              -3");
    struct Case {
        int field;
        int status;
        std::string text;
    };
    const Case cases[] = {
        {1, 0, "Bob   "}, {2, 0, "        "}, {3, 0, "   -3"}, {0, 119, "old"}, {4, 119, "old"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string text = "old";
        EXPECT_EQ(library.GetField(table, c.field, record, text), c.status);
        EXPECT_EQ(text, c.text);
    }
    std::string text = "old";
    EXPECT_EQ(library.GetField(table, 3, " Bob", text), 113);  // buffer too short
    EXPECT_EQ(text, "old");

    for (const double number : {0.0, -1.0, 1.5, 4.0, 1e12}) {
        SCOPED_TRACE(number);
        std::string unchanged = "old";
        EXPECT_EQ(library.ReadRecord(table, number, unchanged), 113);
        EXPECT_EQ(unchanged, "old");
    }
    ASSERT_EQ(library.ReadRecord(table, 3, record), 0);
    EXPECT_EQ(record, " Cy    19991231    0");
    ASSERT_EQ(library.ReadRecord(table, 1, record), 0);
    EXPECT_EQ(record, " Ann   19850216 12.5");
}

TEST_F(TableTest, NamesFollowTheDosRules) {
    folder.write("notes.dbf", tableBytes({{"A", 'C', 1}}, {"x"}));
    folder.write("PLAIN", tableBytes({{"A", 'C', 1}}, {"y"}));
    ::mkdir(folder.file("SUB.DBF").c_str(), 0700);
    struct Case {
        std::string name;
        int status;
    };
    const Case cases[] = {
        {folder.file("NOTES"), 0},   // default extension, case ignored
        {folder.file("No tes"), 0},  // blanks dropped
        {folder.file("notes.DBF"), 0},
        {folder.file("PLAIN."), 2},  // a "." stops the default extension
        {folder.file("MISSING"), 2},
        {folder.file("NOFOLDER/NOTES"), 3},
        {folder.file("SUB.DBF"), 5},  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int handle = 99;
        EXPECT_EQ(library.OpenTable(c.name, handle), c.status);
        EXPECT_EQ(handle == 0, c.status != 0);
    }
}

TEST_F(TableTest, HandlesAreCheckedAndClosedOnce) {
    folder.write("T.DBF", tableBytes({{"A", 'C', 1}}, {"x"}));
    folder.write("T.DBT", std::string(512, '\0'));
    int table = openTable("T.DBF");
    int memo = 0;
    ASSERT_EQ(library.OpenMemo(folder.file("T"), memo), 0);
    EXPECT_GT(table, 0);
    EXPECT_NE(memo, table);

    double count = -1;
    int fields = -1;
    std::string text = "old";
    int wrong = memo;
    EXPECT_EQ(library.TableInfo(memo, count, fields), 104);  // a memo handle is no table
    EXPECT_EQ(library.CloseTable(wrong), 104);
    EXPECT_EQ(wrong, memo);
    double record = -1;
    EXPECT_EQ(library.IndexMove(table, text, 0, record), 104);
    EXPECT_EQ(library.GetMemo(table, "1", text), 104);
    EXPECT_EQ(library.ReadRecord(0, 1, text), 104);
    EXPECT_EQ(library.GetField(-3, 1, text, text), 104);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(text, "old");

    const int closedTable = table;
    EXPECT_EQ(library.CloseTable(table), 0);
    EXPECT_EQ(table, 0);
    int again = closedTable;
    EXPECT_EQ(library.CloseTable(again), 104);
    EXPECT_EQ(library.ReadRecord(closedTable, 1, text), 104);
    EXPECT_EQ(library.CloseMemo(memo), 0);
    EXPECT_EQ(memo, 0);
    EXPECT_EQ(library.CloseMemo(memo), 104);
    int index = 0;
    EXPECT_EQ(library.CloseIndex(index), 104);
}

TEST_F(TableTest, GetMemo) {
    std::string memo(512, '\0');
    write32(memo, 0, 7);
    auto block = [](std::string text) {
        text.resize((text.size() + 511) / 512 * 512, '\0');
        return text;
    };
    memo += block("Hello\r\nworld\x1A\x1A");            // block 1
    memo += block(std::string(600, 'x') + "\x1A\x1A");  // blocks 2 and 3
    memo += block("\x1A\x1A");                          // block 4: empty
    memo += block(
        "single\x1A"
        "after");                // block 5
    memo += "tail without end";  // block 6, short
    folder.write("M.DBT", memo);
    int handle = 0;
    ASSERT_EQ(library.OpenMemo(folder.file("M.DBT"), handle), 0);
    struct Case {
        std::string field;
        int status;
        std::string text;
    };
    const Case cases[] = {
        {"         1", 0, "Hello\r\nworld"},
        {"1", 0, "Hello\r\nworld"},
        {"         2", 0, std::string(600, 'x')},  // spanning blocks
        {"         4", 0, ""},
        {"         5", 0, "single"},            // one 1Ah ends it
        {"         6", 0, "tail without end"},  // up to the end of the file
        {"          ", 113, "old"},             // blank
        {"", 113, "old"},
        {"         0", 113, "old"},
        {"         7", 114, "old"},  // beyond the file: cut short
        {"4294967296", 113, "old"},
        {"        -1", 113, "old"},
        {"       1.5", 113, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string text = "old";
        EXPECT_EQ(library.GetMemo(handle, c.field, text), c.status);
        EXPECT_EQ(text, c.text);
    }
}

// A file system that counts the reads reaching its files and the bytes they
// ask for.
class CountingFileSystem : public tarnwell::testing::MemoryFileSystem {
public:
    int openForReading(std::string_view name, std::unique_ptr<RandomAccessFile>& file) override {
        const int status = MemoryFileSystem::openForReading(name, file);
        if (status == 0) {
            file = std::make_unique<Counted>(std::move(file), readCalls, bytesAsked);
        }
        return status;
    }
    int readCalls = 0;
    size_t bytesAsked = 0;

private:
    class Counted : public RandomAccessFile {
    public:
        Counted(std::unique_ptr<RandomAccessFile> file, int& calls, size_t& bytes)
            : file_(std::move(file)), calls_(calls), bytes_(bytes) {}
        uint64_t size() const override { return file_->size(); }
        size_t readAt(uint64_t offset, void* buffer, size_t length) const override {
            ++calls_;
            bytes_ += length;
            return file_->readAt(offset, buffer, length);
        }
        const char* view(uint64_t offset, size_t length) const override {
            return file_->view(offset, length);
        }
        const std::atomic<bool>* viewsStopped() const override { return file_->viewsStopped(); }

    private:
        std::unique_ptr<RandomAccessFile> file_;
        int& calls_;
        size_t& bytes_;
    };
};

// Index blocks are read in place when the file gives views: seeks and steps
// then make no read at all, and find what reading the blocks finds.
TEST(IndexScan, SeeksAndStepsReadTheBlocksInPlace) {
    DatabaseSpec plan;
    plan.tablePath = "KEYS.DBF";
    plan.fields = {{"KEY", 'C', 6, 0}};
    for (int r = 1; r <= 3000; ++r) plan.rows.push_back({"K" + std::to_string(10000 + r * 7 % 3000)});
    plan.indexes = {{"KEY", "KEYS.NDX"}};
    std::vector<DatabaseFile> made;
    std::string error;
    ASSERT_TRUE(makeDatabaseFiles(plan, made, error)) << error;
    std::vector<double> found[2];
    int reads[2] = {0, 0};
    for (const bool views : {true, false}) {
        SCOPED_TRACE(views ? "views" : "copies");
        CountingFileSystem files;
        files.viewsInPlace = views;
        for (DatabaseFile& file : made) files.files[file.path] = file.bytes;
        DbaseLibrary library(files);
        int index = 0, keyLength = 0;
        ASSERT_EQ(library.OpenIndex("KEYS", index, keyLength), 0);
        const int opening = files.readCalls;
        std::vector<double>& records = found[views ? 0 : 1];
        for (int probe = 0; probe < 300; ++probe) {
            std::string key = "K" + std::to_string(10000 + probe * 11 % 3000);
            double record = 0;
            ASSERT_EQ(library.IndexMove(index, key, 0, record), 0) << key;
            records.push_back(record);
            for (int step = 0; step < 40; ++step) {
                if (library.IndexMove(index, key, step < 20 ? +1 : -1, record) != 0) break;
                records.push_back(record);
            }
        }
        reads[views ? 0 : 1] = files.readCalls - opening;
    }
    EXPECT_EQ(found[0], found[1]);
    EXPECT_EQ(reads[0], 0);
    EXPECT_GT(reads[1], 0);
}

// The keyword search reads every record in turn: that must cost a read per
// large block of the file, not one per record.
TEST(TableScan, APassReadsTheFileInLargeBlocks) {
    const int records = 50000;
    const std::vector<std::string> rows(records, "some text of the record");
    CountingFileSystem files;
    files.files["BIG.DBF"] = tableBytes({{"TEXT", 'C', 40}}, rows);  // 2 MB
    DbaseLibrary library(files);
    int table = 0;
    ASSERT_EQ(library.OpenTable("BIG", table), 0);
    const int opening = files.readCalls;
    std::string record;
    for (int r = 1; r <= records; ++r) ASSERT_EQ(library.ReadRecord(table, r, record), 0);
    EXPECT_LE(files.readCalls - opening, 10);
}

// Records read in any order are the bytes the file holds, copied or viewed;
// a walk either way reads large blocks, and a read at a random place reads
// that record alone.
TEST(TableScan, RecordsReadInAnyOrderAreTheFilesBytes) {
    const int records = 50000;
    const size_t headerLength = 32 + 32 + 1, recordLength = 41;
    std::vector<std::string> rows;
    for (int r = 1; r <= records; ++r) rows.push_back("record " + std::to_string(r));
    const std::string bytes = tableBytes({{"TEXT", 'C', 40}}, rows);
    std::vector<int> forwards, backwards, apart, zigzag;
    for (int r = 1; r <= records; ++r) forwards.push_back(r);
    for (int r = records; r >= 1; --r) backwards.push_back(r);
    for (int k = 1; k <= 2000; ++k) apart.push_back(int(int64_t(k) * 7919 % records) + 1);
    for (int start = 3; start < records; start += 4999) {
        for (int r = start; r < std::min(records, start + 700); ++r) zigzag.push_back(r);
        for (int r = start - 1; r >= std::max(1, start - 700); --r) zigzag.push_back(r);
    }
    struct Case {
        const char* name;
        const std::vector<int>& order;
        int mostReads;
        size_t mostBytes;
    };
    const Case cases[] = {
        {"forwards", forwards, 10, bytes.size()},
        {"backwards", backwards, 12, bytes.size()},
        {"apart", apart, 2000, 2000 * recordLength},
        {"zigzag", zigzag, int(zigzag.size()), SIZE_MAX},  // the records, whatever it reads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingFileSystem files;
        files.files["BIG.DBF"] = bytes;
        DbaseLibrary library(files);
        int table = 0;
        ASSERT_EQ(library.OpenTable("BIG", table), 0);
        const int openingReads = files.readCalls;
        const size_t openingBytes = files.bytesAsked;
        std::string record;
        for (int r : c.order) {
            const std::string expected =
                bytes.substr(headerLength + (r - 1) * recordLength, recordLength);
            std::string_view view, field;
            ASSERT_EQ(library.ViewRecord(table, r, view), 0) << r;
            ASSERT_EQ(view, expected) << r;
            ASSERT_EQ(library.ViewField(table, 1, view, field), 0);
            ASSERT_EQ(field, expected.substr(1)) << r;
            ASSERT_EQ(library.ReadRecord(table, r, record), 0);
            ASSERT_EQ(record, expected) << r;
        }
        EXPECT_LE(files.readCalls - openingReads, c.mostReads);
        EXPECT_LE(files.bytesAsked - openingBytes, c.mostBytes);
    }
}

// A table cut short while open, in the middle of record 51: the records from
// 51 on fail with 114 however they are reached, and the ones before the cut
// still read.
TEST(TableScan, RecordsPastACutFailHoweverTheyAreReached) {
    const int records = 100;
    const size_t headerLength = 32 + 32 + 1, recordLength = 41;
    std::vector<std::string> rows;
    for (int r = 1; r <= records; ++r) rows.push_back("record " + std::to_string(r));
    const std::string bytes = tableBytes({{"TEXT", 'C', 40}}, rows);
    std::vector<int> forwards, backwards, apart;
    for (int r = 1; r <= records; ++r) forwards.push_back(r);
    for (int r = records; r >= 1; --r) backwards.push_back(r);
    for (int k = 1; k <= records; ++k) apart.push_back(k * 37 % records + 1);
    for (const bool views : {true, false})
    for (const std::vector<int>* order : {&forwards, &backwards, &apart}) {
        SCOPED_TRACE(views ? "views" : "copies");
        tarnwell::testing::MemoryFileSystem files;
        files.viewsInPlace = views;
        files.files["CUT.DBF"] = bytes;
        files.cutAfterOpen["CUT.DBF"] = headerLength + 50 * recordLength + 20;
        DbaseLibrary library(files);
        int table = 0;
        ASSERT_EQ(library.OpenTable("CUT", table), 0);
        for (int r : *order) {
            std::string_view view;
            const int status = library.ViewRecord(table, r, view);
            ASSERT_EQ(status, r <= 50 ? 0 : 114) << r;
            if (status == 0) {
                ASSERT_EQ(view, bytes.substr(headerLength + (r - 1) * recordLength, recordLength));
            }
        }
    }
}

// Runs of records, as the keyword walk takes them: forwards and backwards,
// viewed or copied, each run is the file's bytes of 1 to `most` whole
// records next to the ones before, no run reaches past either end of the
// table, and a walk costs a call per window, not per record. In a table cut
// in the middle of record 51 the runs hold records up to 50 and the walk
// then meets 114, whichever way it comes.
TEST(TableScan, RunsOfRecordsAreTheFilesBytes) {
    const size_t headerLength = 32 + 32 + 1, recordLength = 41;
    for (const int records : {20000, 100}) {
        std::vector<std::string> rows;
        for (int r = 1; r <= records; ++r) rows.push_back("record " + std::to_string(r));
        const std::string bytes = tableBytes({{"TEXT", 'C', 40}}, rows);
        const bool cut = records == 100;
        for (const bool views : {true, false})
        for (const int direction : {+1, -1})
        for (const uint32_t most : {1u, 77u, 4096u}) {
            SCOPED_TRACE(std::string(cut ? "cut, " : "") + (views ? "views, " : "copies, ") +
                         (direction > 0 ? "forwards, " : "backwards, ") + "at most " +
                         std::to_string(most));
            tarnwell::testing::MemoryFileSystem files;
            files.viewsInPlace = views;
            files.files["RUNS.DBF"] = bytes;
            if (cut) files.cutAfterOpen["RUNS.DBF"] = headerLength + 50 * recordLength + 20;
            DbaseLibrary library(files);
            int table = 0;
            ASSERT_EQ(library.OpenTable("RUNS", table), 0);
            int calls = 0;
            int status = 0;
            double next = direction > 0 ? 1 : records;
            while (next >= 1 && next <= records) {
                std::string_view run;
                uint32_t count = 0;
                status = library.ViewRecords(table, next, direction, most, run, count);
                if (status != 0) break;
                ++calls;
                ASSERT_GE(count, 1u);
                ASSERT_LE(count, most);
                const double first = direction > 0 ? next : next - count + 1;
                ASSERT_GE(first, 1);
                ASSERT_LE(first + count - 1, records);
                ASSERT_EQ(run, std::string_view(bytes).substr(
                                   headerLength + size_t(first - 1) * recordLength,
                                   count * recordLength));
                next += direction * double(count);
            }
            if (cut) {
                // Forwards the walk stops at the cut; backwards the cut is
                // the first thing it meets.
                EXPECT_EQ(status, 114);
                EXPECT_EQ(next, direction > 0 ? 51 : records);
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(next, direction > 0 ? records + 1 : 0);
                // Runs as long as asked, but for the windows' first records.
                EXPECT_LE(calls, records / int(std::min<uint32_t>(most, 400)) + 12);
            }
        }
    }
}

// A table already cut short when it is opened: the records the header counts
// past those the file holds are cut (114), not out of range; the count given
// is what the file holds.
TEST(TableScan, RecordsTheHeaderCountsButTheFileLacksAreCut) {
    const size_t headerLength = 32 + 32 + 1, recordLength = 41;
    std::vector<std::string> rows;
    for (int r = 1; r <= 100; ++r) rows.push_back("record " + std::to_string(r));
    tarnwell::testing::MemoryFileSystem files;
    files.files["SHORT.DBF"] = tableBytes({{"TEXT", 'C', 40}}, rows)
                                   .substr(0, headerLength + 60 * recordLength + 7);
    DbaseLibrary library(files);
    int table = 0;
    ASSERT_EQ(library.OpenTable("SHORT", table), 0);
    double count = 0;
    int fields = 0;
    ASSERT_EQ(library.TableInfo(table, count, fields), 0);
    EXPECT_EQ(count, 60);
    std::string_view view;
    EXPECT_EQ(library.ViewRecord(table, 60, view), 0);
    EXPECT_EQ(library.ViewRecord(table, 61, view), 114);
    EXPECT_EQ(library.ViewRecord(table, 100, view), 114);
    EXPECT_EQ(library.ViewRecord(table, 101, view), 113);
}

// A file whose views keep the bytes it had at the open (as a mapping can
// keep pages another program cut off) while its reads see the cut.
class StaleViewFile : public RandomAccessFile {
public:
    StaleViewFile(std::string bytes, uint64_t cut) : bytes_(std::move(bytes)), cut_(cut) {}
    uint64_t size() const override { return bytes_.size(); }
    size_t readAt(uint64_t offset, void* buffer, size_t length) const override {
        if (offset >= cut_) return 0;
        const size_t got = size_t(std::min<uint64_t>(length, cut_ - offset));
        std::memcpy(buffer, bytes_.data() + offset, got);
        return got;
    }
    const char* view(uint64_t offset, size_t length) const override {
        return offset + length <= bytes_.size() ? bytes_.data() + offset : nullptr;
    }
    // As a mapping: pages past the cut cannot be mapped.
    bool prepareView(uint64_t offset, size_t length) const override {
        return offset + length <= cut_;
    }

private:
    std::string bytes_;
    uint64_t cut_;
};

class StaleViewFileSystem : public FileSystem {
public:
    StaleViewFileSystem(std::string bytes, uint64_t cut) : bytes_(std::move(bytes)), cut_(cut) {}
    std::string readFile(std::string_view) override { return {}; }
    void appendFile(std::string_view, std::string_view) override {}
    int openForReading(std::string_view, std::unique_ptr<RandomAccessFile>& file) override {
        file = std::make_unique<StaleViewFile>(bytes_, cut_);
        return 0;
    }

private:
    std::string bytes_;
    uint64_t cut_;
};

// Once a read found the table cut, no record is taken from a view any more:
// a record past the cut is cut, whatever an old view would still show.
TEST(TableScan, OnceAReadMetTheCutRecordsAreReadNotViewed) {
    const size_t headerLength = 32 + 32 + 1, recordLength = 41;
    std::vector<std::string> rows;
    for (int r = 1; r <= 100; ++r) rows.push_back("record " + std::to_string(r));
    StaleViewFileSystem files(tableBytes({{"TEXT", 'C', 40}}, rows),
                              headerLength + 50 * recordLength);
    DbaseLibrary library(files);
    int table = 0;
    ASSERT_EQ(library.OpenTable("CUT", table), 0);
    std::string_view view;
    // A walk's window: past the cut it cannot be mapped, so it is read, short.
    EXPECT_EQ(library.ViewRecord(table, 1, view), 0);
    EXPECT_EQ(library.ViewRecord(table, 80, view), 114);
}

// A walk views its windows in the table's mapping, each mapped at once as
// the walk reaches it: a window that a cut took fails to map (no fault) and
// is read instead, so the records before the cut read as they are and every
// record past it fails with 114, never as zeros.
TEST(TableScan, AWalkOverTheMappingFindsACutAheadOfIt) {
    const int records = 150000;  // 6 MB: six windows of the mapping
    const size_t headerLength = 32 + 32 + 1, recordLength = 41;
    std::vector<std::string> rows;
    for (int r = 1; r <= records; ++r) rows.push_back("record " + std::to_string(r));
    const std::string bytes = tableBytes({{"TEXT", 'C', 40}}, rows);
    const int kept = 110000;  // past the first window
    TempFolder folder;
    folder.write("CUT.DBF", bytes);
    PosixFileSystem files(folder.path());
    DbaseLibrary library(files);
    int table = 0;
    ASSERT_EQ(library.OpenTable("CUT", table), 0);
    std::string_view view;
    for (int r = 1; r <= 1000; ++r) ASSERT_EQ(library.ViewRecord(table, r, view), 0);
    ASSERT_EQ(::truncate((folder.path() + "/CUT.DBF").c_str(),
                         off_t(headerLength + kept * recordLength)),
              0);
    for (int r = 1001; r <= records; ++r) {
        const int status = library.ViewRecord(table, r, view);
        if (r <= kept) {
            ASSERT_EQ(status, 0) << r;
            ASSERT_EQ(view, bytes.substr(headerLength + (r - 1) * recordLength, recordLength)) << r;
        } else {
            ASSERT_EQ(status, 114) << r;
        }
    }
}

// A table on disk cut by another program while it is open: no read ends
// the door. Until a read meets the cut, a record past it may still read as
// it was (copied before) or as zeros (in the page the file now ends in);
// after that every record past the cut fails with 114, and the ones before
// it still read.
TEST(TableScan, ATableCutOnDiskWhileOpenNeverEndsTheReader) {
    const int records = 20000;  // 820 KB: many pages, more than one walk window
    const size_t headerLength = 32 + 32 + 1, recordLength = 41;
    std::vector<std::string> rows;
    for (int r = 1; r <= records; ++r) rows.push_back("record " + std::to_string(r));
    const std::string bytes = tableBytes({{"TEXT", 'C', 40}}, rows);
    const int kept = 500;
    for (const bool walkFirst : {true, false}) {
        SCOPED_TRACE(walkFirst ? "walked before the cut" : "cut before any read");
        TempFolder folder;
        folder.write("CUT.DBF", bytes);
        PosixFileSystem files(folder.path());
        DbaseLibrary library(files);
        int table = 0;
        ASSERT_EQ(library.OpenTable("CUT", table), 0);
        std::string_view view;
        if (walkFirst) {
            for (int r = 1; r <= records; ++r) ASSERT_EQ(library.ViewRecord(table, r, view), 0);
        }
        ASSERT_EQ(library.ViewRecord(table, 2, view), 0);
        ASSERT_EQ(::truncate((folder.path() + "/CUT.DBF").c_str(),
                             off_t(headerLength + kept * recordLength)), 0);
        // A lone record far past the cut: its page is gone, and faults.
        EXPECT_EQ(library.ViewRecord(table, records / 2, view), 114);
        bool failed = false;
        for (int r = 1; r <= records; ++r) {
            const int status = library.ViewRecord(table, r, view);
            const std::string expected = bytes.substr(headerLength + (r - 1) * recordLength,
                                                      recordLength);
            if (status == 0 && r > kept) {
                EXPECT_FALSE(failed) << r;  // once failed, the records past the cut stay so
                EXPECT_TRUE(view == expected || view == std::string(recordLength, '\0')) << r;
            } else if (status == 0) {
                EXPECT_EQ(view, expected) << r;
            } else {
                EXPECT_EQ(status, 114) << r;
                EXPECT_GT(r, kept);
                failed = true;
            }
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(library.ViewRecord(table, records, view), 114);
        ASSERT_EQ(library.ViewRecord(table, kept, view), 0);
        EXPECT_EQ(view, bytes.substr(headerLength + (kept - 1) * recordLength, recordLength));
    }
}

}  // namespace
}  // namespace tarnwell
