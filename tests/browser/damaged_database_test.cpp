// A database damaged under the door while a caller stands on a record, with
// its files on disk and mapped as the door maps them: whatever the caller
// does next that needs what was damaged ends the visit with run-time error
// 101 naming the file and what was wrong, and draws nothing of it. What is
// still whole is shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "browser_world.h"
#include "common/run_time_error.h"
#include "dbase/dbase_test_files.h"
#include "files/posix_file_system.h"

namespace tarnwell::browser_test {
namespace {

using dbase_test::TempFolder;

// The database files of a visit in a folder on disk; the screens and
// layouts stay in the fake platform's files.
struct DiskDatabase {
    explicit DiskDatabase(BrowserWorld& w) { w.f.fake.files.database = &files; }
    std::string path(const std::string& name) const { return folder.file(name); }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // In place, as another program writing into the file does: the file
    // the door has open (and mapped) changes.
    void overwrite(const std::string& name, const std::string& bytes) const {
        std::fstream out(path(name), std::ios::binary | std::ios::in | std::ios::out);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void cut(const std::string& name, size_t size) const {
        ASSERT_EQ(::truncate(path(name).c_str(), static_cast<off_t>(size)), 0);
    }

    TempFolder folder;
    PosixFileSystem files{folder.path()};
};

// The demo as the build makes it: its database on disk, its definition,
// title, menu and layout files in the fake files, and the door configured
// as its TARNWELL.DEF says.
void useTheDemo(BrowserWorld& w, const DiskDatabase& disk) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(fs::path(TARNWELL_BINARY_DIR) / "demo")) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        const std::string extension = entry.path().extension().string();
        if (extension == ".DBF" || extension == ".DBT" || extension == ".NDX") {
            std::ofstream(disk.path(name), std::ios::binary) << bytes;
        } else {
            w.f.fake.files.files[name] = bytes;
        }
    }
    DoorConfig& config = w.f.door.config;
    config.definitionFile = "ELEMENTS.DEF";
    config.titleScreenFile = "TITLE.TXT";
    config.topicCount = 2;
    config.menuScreenFile = "MENU.SCR";
    config.layoutFile = "LAYOUT.LAY";
}

// Runs the visit, which must end in run-time error 101: its report for the
// sysop, or "" (and a failure) when the visit ended otherwise.
std::string damageReported(BrowserWorld& w) {
    try {
        w.visit();
        ADD_FAILURE() << "the visit went on:\n" << w.screen().dump();
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.code(), ErrorCode::DamagedDatabase);
        return error.what();
    }
    return "";
}

enum class IndexDamage { CutToItsHeader, Zeros, RandomBytes };

struct IndexCase {
    const char* name;
    IndexDamage damage;
    std::vector<std::string> answers;  // from the browse menu on Helium
    const char* reported;              // the report on the sysop's side
};

void PrintTo(const IndexCase& c, std::ostream* out) {
    *out << c.name;
}

class DemoIndexDamaged : public ::testing::TestWithParam<IndexCase> {};

// The demo's name index is one page of the file system: a cut leaves the
// rest of that page reading as zeros, without a fault, as zeros written
// over it do.
TEST_P(DemoIndexDamaged, IsReportedAndNeverDrawn) {
    const IndexCase& c = GetParam();
    BrowserWorld w;
    DiskDatabase disk(w);
    useTheDemo(w, disk);
    const std::string index = disk.read("ELEM_NM.NDX");
    ASSERT_LE(index.size(), 4096u);
    size_t damagedAt = 0;
    const auto damage = [&](VtermScreen& screen) {
        ASSERT_NE(screen.dump().find("Helium"), std::string::npos) << screen.dump();
        damagedAt = w.f.sent().size();
        switch (c.damage) {
            case IndexDamage::CutToItsHeader:
                disk.cut("ELEM_NM.NDX", 512);
                break;
            case IndexDamage::Zeros:
                disk.overwrite("ELEM_NM.NDX", std::string(index.size(), '\0'));
                break;
            case IndexDamage::RandomBytes: {
                std::mt19937 random(31);
                std::string noise(index.size(), '\0');
                for (char& byte : noise) byte = static_cast<char>(random() % 256);
                disk.overwrite("ELEM_NM.NDX", noise);
                break;
            }
        }
    };
    std::vector<Step> steps = {{nullptr, ""}, {nullptr, "1"}, {nullptr, "Helium"}};
    for (size_t k = 0; k < c.answers.size(); ++k) {
        steps.push_back(
            {k == 0 ? std::function<void(VtermScreen&)>(damage) : nullptr, c.answers[k]});
    }
    w.script(steps);
    const std::string reported = damageReported(w);
    EXPECT_EQ(reported.rfind(c.reported, 0), 0u) << reported;
    EXPECT_TRUE(w.scriptDone());
    ASSERT_GT(damagedAt, 0u);
    const std::string after = w.f.sent().substr(damagedAt);
    // No record after the damage: no label of the layout, no second row of
    // a list (its first row is the record on the screen), no not-found.
    EXPECT_EQ(after.find("Name       : "), std::string::npos) << ::testing::PrintToString(after);
    EXPECT_EQ(after.find("02 "), std::string::npos) << ::testing::PrintToString(after);
    EXPECT_EQ(after.find("Sorry that record was not found."), std::string::npos);
    EXPECT_EQ(after.find("End of File encountered"), std::string::npos);
}

const std::vector<std::string> kSeek = {"S", "1", "Iron"};

INSTANTIATE_TEST_SUITE_P(
    Browse, DemoIndexDamaged,
    ::testing::Values(
        IndexCase{"CutThenNext",
                  IndexDamage::CutToItsHeader,
                  {"N"},
                  "ELEM_NM.NDX is cut short: the file is 512 bytes long now, 4096 when it was "
                  "opened"},
        IndexCase{"CutThenPrevious",
                  IndexDamage::CutToItsHeader,
                  {"P"},
                  "ELEM_NM.NDX is cut short: the file is 512 bytes long now"},
        IndexCase{"CutThenList",
                  IndexDamage::CutToItsHeader,
                  {"B"},
                  "ELEM_NM.NDX is cut short: the file is 512 bytes long now"},
        IndexCase{"CutThenSeek", IndexDamage::CutToItsHeader, kSeek,
                  "ELEM_NM.NDX is cut short: the file is 512 bytes long now"},
        IndexCase{"ZerosThenNext",
                  IndexDamage::Zeros,
                  {"N"},
                  "ELEM_NM.NDX is damaged: an entry of block "},
        IndexCase{"ZerosThenPrevious",
                  IndexDamage::Zeros,
                  {"P"},
                  "ELEM_NM.NDX is damaged: an entry of block "},
        IndexCase{"ZerosThenList",
                  IndexDamage::Zeros,
                  {"B"},
                  "ELEM_NM.NDX is damaged: an entry of block "},
        IndexCase{"ZerosThenSeek", IndexDamage::Zeros, kSeek,
                  "ELEM_NM.NDX is damaged: its root, block 7, holds no keys, where it held 5 "
                  "when the index was opened"},
        IndexCase{"RandomThenNext",
                  IndexDamage::RandomBytes,
                  {"N"},
                  "ELEM_NM.NDX is damaged: an entry names record "},
        IndexCase{"RandomThenPrevious",
                  IndexDamage::RandomBytes,
                  {"P"},
                  "ELEM_NM.NDX is damaged: an entry names record "},
        IndexCase{"RandomThenList",
                  IndexDamage::RandomBytes,
                  {"B"},
                  "ELEM_NM.NDX is damaged: an entry names record "},
        IndexCase{"RandomThenSeek", IndexDamage::RandomBytes, kSeek,
                  "ELEM_NM.NDX is damaged: block 7 counts "}),
    [](const auto& info) { return std::string(info.param.name); });

// The people table on disk; the records in name order are 1 to 5, then
// FILLER01 to FILLER20 (records 7 to 26).
void peopleOnDisk(BrowserWorld& w, const DiskDatabase& disk) {
    for (const auto& [name, bytes] : w.f.fake.files.files) {
        if (name.ends_with(".DBF") || name.ends_with(".DBT") || name.ends_with(".NDX")) {
            std::ofstream(disk.path(name), std::ios::binary) << bytes;
        }
    }
}

size_t peopleRecordEnd(const std::string& table, int record) {
    const auto word = [&](size_t at) {
        return static_cast<uint8_t>(table[at]) | static_cast<uint8_t>(table[at + 1]) << 8;
    };
    return word(8) + size_t(record) * word(10);
}

// A table cut exactly at the end of a record: that record is whole and is
// shown; only the step past it meets the cut.
TEST(TableCutAtARecordsEnd, TheWholeLastRecordIsShownAndTheStepPastItReportsTheCut) {
    for (const bool beforeTheVisit : {true, false}) {
        SCOPED_TRACE(beforeTheVisit ? "cut before the visit" : "cut while the browse walks");
        BrowserWorld w;
        DiskDatabase disk(w);
        peopleOnDisk(w, disk);
        const size_t end = peopleRecordEnd(disk.read("PEOPLE.DBF"), 11);  // FILLER05
        if (beforeTheVisit) disk.cut("PEOPLE.DBF", end);
        std::string shown;
        std::vector<Step> steps = {{nullptr, ""}, {nullptr, "1"}, {nullptr, "ADAMS"}};
        // From ADAMS (record 1) step by step to FILLER04 (record 10).
        for (int step = 0; step < 8; ++step) steps.push_back({nullptr, "N"});
        steps.push_back({[&](VtermScreen& s) {
                             expectAt(s, 3, 1, "Name:FILLER04");
                             if (!beforeTheVisit) disk.cut("PEOPLE.DBF", end);
                         },
                         "N"});
        steps.push_back({[&](VtermScreen& s) { shown = s.row(3); }, "N"});
        w.script(steps);
        const std::string reported = damageReported(w);
        EXPECT_NE(reported.find("PEOPLE.DBF is cut short: record 12,"), std::string::npos)
            << reported;
        EXPECT_TRUE(w.scriptDone());
        EXPECT_EQ(shown.rfind("Name:FILLER05", 0), 0u) << shown;
        EXPECT_EQ(w.f.sent().find('\0'), std::string::npos);
    }
}

// A keyword search walks the table through views of its mapping. Cut
// under a view the walk already holds (the whole table, after the first
// match), the records past the cut read as zeros without a fault: they are
// missing records, not records that did not match, and the walk past the
// cut is a damaged database, not "(End of database encountered)".
TEST(TableCutUnderAKeywordWalk, IsReportedNotWalkedOver) {
    BrowserWorld w;
    DiskDatabase disk(w);
    peopleOnDisk(w, disk);
    const size_t end = peopleRecordEnd(disk.read("PEOPLE.DBF"), 2);
    w.script({{nullptr, ""},
              {nullptr, "3"},
              {nullptr, "bank"},
              {nullptr, ""},
              // ADAMS (record 1) found; DAVIS (record 4) matches too.
              {[&](VtermScreen& s) {
                   expectAt(s, 3, 1, "Name:ADAMS");
                   disk.cut("PEOPLE.DBF", end);
               },
               "N"}});
    const std::string reported = damageReported(w);
    EXPECT_NE(reported.find("PEOPLE.DBF is cut short: record 3,"), std::string::npos) << reported;
    EXPECT_TRUE(w.scriptDone());
    EXPECT_EQ(w.f.sent().find("(End of database encountered)"), std::string::npos);
}

// NUL bytes in a table (the fill of some writers, a record of zeros) reach
// the caller as blanks, in the record display and in the list.
TEST(NulBytes, AreShownAsBlanks) {
    BrowserWorld w;
    std::string& table = w.f.fake.files.files["PEOPLE.DBF"];
    const size_t adams = peopleRecordEnd(table, 0);
    table.replace(adams + 1 + 30, 15, 15, '\0');  // ADAMS's city
    const size_t baker = peopleRecordEnd(table, 1);
    const size_t fromCity = peopleRecordEnd(table, 2) - baker - 31;
    table.replace(baker + 1 + 30, fromCity, fromCity, '\0');  // BAKER from CITY on
    std::string city, born, row;
    w.script({{nullptr, ""},
              {nullptr, "1"},
              {nullptr, "ADAMS"},
              {[&](VtermScreen& s) { city = s.row(4); }, "N"},
              {[&](VtermScreen& s) { born = s.row(5); }, "B"},
              {[&](VtermScreen& s) { row = s.row(1); }, "Q"}});
    EXPECT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
    EXPECT_EQ(w.f.sent().find('\0'), std::string::npos);
    EXPECT_EQ(city, "City:");  // the row's trailing blanks are not kept
    EXPECT_EQ(born, "Born:");
    EXPECT_EQ(row.rfind("01 BAKER", 0), 0u) << row;
}

}  // namespace
}  // namespace tarnwell::browser_test
