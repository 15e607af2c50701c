// IndexMove: seeks, prefix seeks, misses, steps over both ends, duplicates,
// one-block and three-level trees, numeric and date keys.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "dbase/dbase_library.h"
#include "dbase/dbase_test_files.h"
#include "dbase/dbase_writer.h"
#include "dbase/index_keys.h"
#include "files/posix_file_system.h"

namespace tarnwell {
namespace {

using dbase_test::TempFolder;

struct Move {
    int mode;
    std::string key;  // given
    int status;
    std::string foundKey;  // expected key after the call (the given key when it failed)
    double record;         // expected record after the call (unchanged when it failed)
};

// Runs the moves in order on one handle, so that each starts where the last
// one left the index.
void runMoves(DbaseLibrary& library, int index, const std::vector<Move>& moves) {
    double record = -1;
    for (size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        SCOPED_TRACE("move " + std::to_string(i) + ": mode " + std::to_string(m.mode) + " key \"" +
                     m.key + "\"");
        std::string key = m.key;
        const double before = record;
        const int status = library.IndexMove(index, key, m.mode, record);
        EXPECT_EQ(status, m.status);
        if (m.status == 0) {
            EXPECT_EQ(key, m.foundKey);
            EXPECT_EQ(record, m.record);
        } else {
            EXPECT_EQ(key, m.key);
            EXPECT_EQ(record, before);
        }
    }
}

IndexEntry entry(const std::string& key, uint32_t record) {
    return {key, record};
}
IndexEntry numberEntry(double value, uint32_t record) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return {bytes, record};
}

class IndexMoveTest : public ::testing::Test {
protected:
    int open(const std::string& name, std::vector<IndexEntry> entries, int keyLength = 6,
             bool numeric = false, int* reportedLength = nullptr) {
        std::string error;
        EXPECT_TRUE(
            writeIndexFile(folder.file(name), keyLength, numeric, "KEY", std::move(entries), error))
            << error;
        int handle = 0, length = 0;
        EXPECT_EQ(library.OpenIndex(folder.file(name), handle, length), 0);
        if (reportedLength) *reportedLength = length;
        return handle;
    }

    TempFolder folder;
    PosixFileSystem files;
    DbaseLibrary library{files};
};

TEST_F(IndexMoveTest, OneBlockTree) {
    int keyLength = 0;
    const int index =
        open("ONE.NDX",
             {entry("CHERRY", 4), entry("APPLE ", 7), entry("BAND  ", 1), entry("APPLE ", 3),
              entry("BANANA", 2), entry("APRIL ", 10), entry("APPLE ", 5)},
             6, false, &keyLength);
    EXPECT_EQ(keyLength, 6);
    runMoves(library, index,
             {
                 {0, "", 0, "APPLE ", 3},     // empty key: the first entry
                 {0, "BAN", 0, "BANANA", 2},  // prefix
                 {+1, "", 0, "BAND  ", 1},
                 {0, "APRIL ", 0, "APRIL ", 10},  // the whole key
                 {0, "apple", 122, "", 0},        // bytewise: case counts
                 {0, "BANDIT", 122, "", 0},
                 {0, "CHERRYX", 125, "", 0},    // longer than the key
                 {0, "APPLE", 0, "APPLE ", 3},  // duplicates in record order
                 {+1, "", 0, "APPLE ", 5},
                 {+1, "", 0, "APPLE ", 7},
                 {+1, "", 0, "APRIL ", 10},
                 {-1, "", 0, "APPLE ", 7},
                 {0, "CH", 0, "CHERRY", 4},
                 {+1, "", 123, "", 0},  // beyond the last
                 {+1, "", 123, "", 0},
                 {-1, "", 0, "CHERRY", 4},  // back from there: the last
                 {0, "", 0, "APPLE ", 3},
                 {-1, "", 123, "", 0},  // before the first
                 {-1, "", 123, "", 0},
                 {+1, "", 0, "APPLE ", 3},  // forwards from there: the first
                 {0, "BAND", 0, "BAND  ", 1},
                 {0, "Q", 122, "", 0},  // a miss keeps the position
                 {+1, "", 0, "CHERRY", 4},
                 {0, " ", 122, "", 0},
             });
}

TEST_F(IndexMoveTest, ThreeLevelTree) {
    // 31 keys fit a block of 6-byte keys: 2000 keys make 65 leaves, 3 interior
    // nodes and a root.
    std::vector<IndexEntry> entries;
    char key[8];
    for (int i = 1999; i >= 0; --i) {
        std::snprintf(key, sizeof key, "K%05d", i);
        entries.push_back(entry(key, uint32_t(i + 1)));
    }
    const int index = open("THREE.NDX", entries);
    runMoves(library, index,
             {
                 {0, "", 0, "K00000", 1},
                 {-1, "", 123, "", 0},
                 {+1, "", 0, "K00000", 1},
                 {0, "K01999", 0, "K01999", 2000},
                 {+1, "", 123, "", 0},
                 {-1, "", 0, "K01999", 2000},
                 {0, "K0100", 0, "K01000", 1001},
                 {0, "K00030", 0, "K00030", 31},  // last key of the first leaf
                 {+1, "", 0, "K00031", 32},       // across a leaf boundary
                 {-1, "", 0, "K00030", 31},
                 {0, "K00960", 0, "K00960", 961},  // across an interior boundary
                 {+1, "", 0, "K00961", 962},
                 {0, "K02", 122, "", 0},
                 {0, "K019995", 125, "", 0},
             });
    // The whole order both ways.
    std::string found;
    double record = 0;
    ASSERT_EQ(library.IndexMove(index, found, 0, record), 0);
    for (int i = 2; i <= 2000; ++i) {
        ASSERT_EQ(library.IndexMove(index, found, +1, record), 0);
        ASSERT_EQ(record, i);
    }
    EXPECT_EQ(library.IndexMove(index, found, +1, record), 123);
    for (int i = 2000; i >= 1; --i) {
        ASSERT_EQ(library.IndexMove(index, found, -1, record), 0);
        ASSERT_EQ(record, i);
    }
    EXPECT_EQ(library.IndexMove(index, found, -1, record), 123);
}

// A character seek finds the first entry, in the index's own order, whose
// first key.size() bytes are not below the key as unsigned bytes, and only
// an equal one matches. Checked against a scan of the order the steps give,
// for keys shorter than, as long as and longer than the 8 bytes a seek
// compares at once, with bytes above 0x7F, keys that differ only after their
// eighth byte, and every prefix of every key and its neighbours.
TEST_F(IndexMoveTest, CharacterSeeksMatchAScanOfTheOrder) {
    for (const int keyLength : {5, 8, 12}) {
        SCOPED_TRACE("key length " + std::to_string(keyLength));
        std::vector<IndexEntry> entries;
        const std::string alphabet = std::string("A Zaz09") + "\x7F\x80\x8E\xE1\xFF";
        for (int i = 0; i < 700; ++i) {
            std::string key(size_t(keyLength), ' ');
            for (int at = 0, rest = i * 7919; at < keyLength; ++at, rest /= 5) {
                // Most keys share their first bytes, so that they differ late.
                key[size_t(at)] = at < keyLength - 3 && i % 3 != 0
                                      ? alphabet[size_t(at) % 2]
                                      : alphabet[size_t(rest) % alphabet.size()];
            }
            entries.push_back(entry(key, uint32_t(i + 1)));
        }
        const std::string name = "SCAN" + std::to_string(keyLength) + ".NDX";
        const int index = open(name, entries, keyLength);

        std::vector<std::pair<std::string, double>> order;
        std::string key;
        double record = 0;
        for (int status = library.IndexMove(index, key, 0, record); status == 0;
             status = library.IndexMove(index, key, +1, record)) {
            order.emplace_back(key, record);
        }
        ASSERT_EQ(order.size(), entries.size());

        std::vector<std::string> probes = {"\x01", "\xFF", std::string(size_t(keyLength), '\xFF')};
        for (const auto& stored : order) {
            for (size_t length = 1; length <= stored.first.size(); ++length) {
                std::string probe = stored.first.substr(0, length);
                probes.push_back(probe);
                probe.back() = char(static_cast<unsigned char>(probe.back()) + 1);
                probes.push_back(probe);
                probe.back() = char(static_cast<unsigned char>(probe.back()) - 2);
                probes.push_back(probe);
            }
        }
        for (const std::string& probe : probes) {
            size_t first = 0;
            while (first < order.size() &&
                   std::memcmp(order[first].first.data(), probe.data(), probe.size()) < 0) {
                ++first;
            }
            const bool matches = first < order.size() &&
                                 order[first].first.compare(0, probe.size(), probe) == 0;
            key = probe;
            record = -1;
            const int status = library.IndexMove(index, key, 0, record);
            ASSERT_EQ(status, matches ? 0 : 122) << "key \"" << probe << "\"";
            if (matches) {
                ASSERT_EQ(key, order[first].first) << "key \"" << probe << "\"";
                ASSERT_EQ(record, order[first].second) << "key \"" << probe << "\"";
            }
        }
    }
}

TEST_F(IndexMoveTest, EmptyIndex) {
    const int index = open("EMPTY.NDX", {});
    runMoves(library, index, {{0, "", 122, "", 0}, {+1, "", 123, "", 0}, {-1, "", 123, "", 0}});
}

TEST_F(IndexMoveTest, BeforeAnySeekStepsStartAtTheEnds) {
    const int index = open("ENDS.NDX", {entry("B     ", 2), entry("A     ", 1)});
    runMoves(library, index, {{-1, "", 0, "B     ", 2}});
    int again = 0, length = 0;
    ASSERT_EQ(library.OpenIndex(folder.file("ENDS.NDX"), again, length), 0);
    runMoves(library, again, {{+1, "", 0, "A     ", 1}});
}

TEST_F(IndexMoveTest, NumericKeysAreSoughtByValue) {
    int keyLength = 0;
    const int index = open("NUM.NDX",
                           {numberEntry(12.25, 5), numberEntry(3, 4), numberEntry(-5.5, 1),
                            numberEntry(0, 2), numberEntry(3, 3)},
                           8, true, &keyLength);
    EXPECT_EQ(keyLength, kNumericKeyTextLength);
    const auto text = [](const char* number) {
        std::string key = number;
        key.resize(kNumericKeyTextLength, ' ');
        return key;
    };
    runMoves(library, index,
             {
                 {0, "", 0, text("-5.5"), 1},
                 {+1, "", 0, text("0"), 2},
                 {0, "3", 0, text("3"), 3},  // duplicates in record order
                 {+1, "", 0, text("3"), 4},
                 {0, " 12.25 ", 0, text("12.25"), 5},
                 {0, "12.2", 0, text("12.25"), 5},  // the first entry at or above
                 {0, "2.5", 0, text("3"), 3},
                 {0, "-100", 0, text("-5.5"), 1},
                 {0, "12.26", 122, "", 0},  // past the last entry
                 {0, "3.000", 0, text("3"), 3},
                 {0, text("-5.5"), 0, text("-5.5"), 1},  // a returned key finds its entry
                 {0, "   ", 0, text("-5.5"), 1},         // blank: the first entry
                 {0, std::string(kNumericKeyTextLength + 1, '1'), 125, "", 0},
                 {0, "12.25", 0, text("12.25"), 5},
                 {+1, "", 123, "", 0},
                 // A key is sought only when the whole of it reads as a number.
                 {0, "abc", 122, "", 0},
                 {0, "12abc", 122, "", 0},
                 {0, "1 2", 122, "", 0},
                 {0, ".", 122, "", 0},
                 {0, "1e", 122, "", 0},
                 {0, "-5", 0, text("0"), 2},
                 {0, "+3", 0, text("3"), 3},
                 {0, "1e1", 0, text("12.25"), 5},
                 {0, "1.2D1", 0, text("12.25"), 5},
                 {0, " .5 ", 0, text("3"), 3},
             });
}

// A stored NaN (no numeric field gives one) counts as below every number: a
// seek never finds it nor lets it hide the numbers beside it, a step passes
// it in its place, and a typed "NAN" is no number and finds nothing.
TEST_F(IndexMoveTest, NaNKeysAreNeverSoughtAndStepsPassThem) {
    const auto text = [](const char* number) {
        std::string key = number;
        key.resize(kNumericKeyTextLength, ' ');
        return key;
    };
    const struct {
        const char* what;
        double madeNaN;  // the key of 1, 2, 5 (records 1, 2, 3) turned into NaN
        std::vector<Move> moves;
    } cases[] = {
        {"NaN last",
         5,
         {
             {0, "5", 122, "", 0},
             {0, "3", 122, "", 0},
             {0, "1", 0, text("1"), 1},
             {0, "2", 0, text("2"), 2},
             {+1, "", 0, text("nan"), 3},
             {+1, "", 123, "", 0},
             {-1, "", 0, text("nan"), 3},
             {0, "NAN", 122, "", 0},
             {0, "", 0, text("1"), 1},
         }},
        {"NaN first",
         1,
         {
             {0, "2", 0, text("2"), 2},
             {-1, "", 0, text("nan"), 1},
             {-1, "", 123, "", 0},
             {0, "5", 0, text("5"), 3},
             {0, "1", 0, text("2"), 2},
             {0, "6", 122, "", 0},
             {0, "", 0, text("nan"), 1},
             {+1, "", 0, text("2"), 2},
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(writeIndexFile(folder.file("NAN.NDX"), 8, true, "KEY",
                                   {numberEntry(1, 1), numberEntry(2, 2), numberEntry(5, 3)},
                                   error))
            << error;
        std::ifstream in(folder.file("NAN.NDX"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string key = numberEntry(c.madeNaN, 0).key;
        const size_t at = bytes.find(key, 512);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 8, numberEntry(std::numeric_limits<double>::quiet_NaN(), 0).key);
        folder.write("NAN.NDX", bytes);
        int index = 0, keyLength = 0;
        ASSERT_EQ(library.OpenIndex(folder.file("NAN.NDX"), index, keyLength), 0);
        runMoves(library, index, c.moves);
        library.CloseIndex(index);
    }
}

// A date typed MM/DD/YY, as the door shows dates, takes its century as
// POSIX strptime's %y does; four digits give any year.
TEST(DateKeyPrefix, ATwoDigitYearTakesTheCenturyOfStrptimesPercentY) {
    const struct {
        const char* typed;
        const char* digits;
    } cases[] = {
        {"06/10/23", "20230610"},   {"6/10/23", "20230610"},    {"12/31/68", "20681231"},
        {"01/01/69", "19690101"},   {"02/16/85", "19850216"},   {"12/31/99", "19991231"},
        {"01/01/00", "20000101"},   {"06/10/1923", "19230610"}, {"06/10/2023", "20230610"},
        {"1923-06-10", "19230610"}, {"02/29/00", "20000229"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(dateKeyPrefix(c.typed).value_or("none"), c.digits);
    }
    EXPECT_FALSE(dateKeyPrefix("02/29/01").has_value());  // 2001 is no leap year
}

TEST_F(IndexMoveTest, DateKeysOfAnIndexOnADateFieldOfAnOpenTable) {
    DatabaseSpec plan;
    plan.tablePath = folder.file("DATES.DBF");
    plan.fields = {{"BORN", 'D', 0, 0}};
    plan.rows = {{"1985-02-16"}, {"1970-03-23"}, {""}, {"1985-12-01"}, {"1985-02-16"}};
    plan.indexes = {{"BORN", folder.file("BORN.NDX")}};
    std::string error;
    ASSERT_TRUE(writeDatabase(plan, error)) << error;

    // Without its table the index is plain numeric: Julian day numbers.
    int plain = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex(folder.file("BORN.NDX"), plain, keyLength), 0);
    EXPECT_EQ(keyLength, kNumericKeyTextLength);
    std::string key = "2446113";
    double record = 0;
    EXPECT_EQ(library.IndexMove(plain, key, 0, record), 0);
    EXPECT_EQ(record, 1);

    int table = 0, index = 0;
    ASSERT_EQ(library.OpenTable(plan.tablePath, table), 0);
    ASSERT_EQ(library.OpenIndex(folder.file("BORN.NDX"), index, keyLength), 0);
    EXPECT_EQ(keyLength, kDateKeyTextLength);
    runMoves(library, index,
             {
                 {0, "", 0, "          ", 3},  // the blank date sorts first
                 {+1, "", 0, "19700323  ", 2},
                 {0, "02/16/85", 0, "19850216  ", 1},
                 {+1, "", 0, "19850216  ", 5},
                 {0, "02/16/1985", 0, "19850216  ", 1},
                 {0, "1985-12-01", 0, "19851201  ", 4},
                 {0, "19850216", 0, "19850216  ", 1},
                 {0, "19850216  ", 0, "19850216  ", 1},  // a returned key finds its entry
                 {0, "1985", 0, "19850216  ", 1},        // leading digits: the first of 1985
                 {0, "198512", 0, "19851201  ", 4},
                 {0, "3/23/70", 0, "19700323  ", 2},
                 {0, "02/30/85", 122, "", 0},  // no such day
                 {0, "02/17/85", 0, "19851201  ", 4},  // the first date after it
                 {0, "1971", 0, "19850216  ", 1},
                 {0, "1900", 0, "19700323  ", 2},
                 {0, "19851202", 122, "", 0},  // past the last date
                 {0, "1986", 122, "", 0},
                 {0, "yesterday", 122, "", 0},
                 // Digits are a prefix of YYYYMMDD only when each part they
                 // hold can be one of a real date.
                 {0, "19850230", 122, "", 0},
                 {0, "19851399", 122, "", 0},
                 {0, "198513", 122, "", 0},
                 {0, "19852", 122, "", 0},
                 {0, "1985023", 122, "", 0},
                 {0, "0000", 122, "", 0},
                 {0, "1985021", 0, "19850216  ", 1},
                 {0, "19851", 0, "19851201  ", 4},
                 {0, "198", 0, "19850216  ", 1},
                 {0, "02/16/19850", 125, "", 0},
             });
}

}  // namespace
}  // namespace tarnwell
