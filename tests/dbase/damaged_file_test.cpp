// Damaged files: each defect gives its status, never a crash, a hang or a
// read outside the file. Every file that opens is then walked completely.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase_library.h"
#include "dbase/dbase_test_files.h"
#include "dbase/dbase_writer.h"
#include "dbase/format.h"
#include "files/posix_file_system.h"
#include "support/fake_platform.h"

namespace tarnwell {
namespace {

using dbase_test::tableBytes;
using dbase_test::TempFolder;

using Damage = std::function<void(std::string&)>;

// Every operation on every record and field; only the statuses a damaged
// table may give are allowed. The walk is bounded by the file's size, so that
// a record count taken from a damaged header fails the test instead of
// running it for billions of records.
void walkTable(DbaseLibrary& library, int table, size_t fileSize) {
    double count = 0;
    int fields = 0;
    ASSERT_EQ(library.TableInfo(table, count, fields), 0);
    ASSERT_LE(count, static_cast<double>(fileSize)) << "more records than the file has bytes";
    ASSERT_LE(fields, static_cast<int>(fileSize / 32)) << "more fields than descriptors fit";
    std::string record, text;
    for (double r = 0; r <= count + 1; ++r) {
        const int status = library.ReadRecord(table, r, record);
        // Past the records the file holds: 114 where the header counts more
        // (the file is cut short), else 113.
        if (r >= 1 && r <= count) {
            EXPECT_EQ(status, 0) << r;
        } else {
            EXPECT_TRUE(status == 113 || (r >= 1 && status == 114)) << r << ": " << status;
        }
        for (int f = 0; f <= fields + 1 && status == 0; ++f) {
            const int fieldStatus = library.GetField(table, f, record, text);
            EXPECT_TRUE(fieldStatus == 0 || fieldStatus == 119) << fieldStatus;
        }
    }
}

// Seeks and steps through the whole index both ways, with a bound.
void walkIndex(DbaseLibrary& library, int index) {
    std::string key;
    double record = 0;
    for (const char* seek : {"", "K", "K00500", "\xFF"}) {
        key = seek;
        const int status = library.IndexMove(index, key, 0, record);
        EXPECT_TRUE(status == 0 || status == 114 || status == 120 || status == 122 ||
                    status == 125)
            << status;
    }
    for (int direction : {+1, -1}) {
        for (int i = 0; i < 5000; ++i) {
            const int status = library.IndexMove(index, key, direction, record);
            EXPECT_TRUE(status == 0 || status == 114 || status == 120 || status == 123) << status;
            if (status != 0) break;
        }
    }
}

class DamagedFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    PosixFileSystem files;
    DbaseLibrary library{files};
};

TEST_F(DamagedFileTest, Tables) {
    const std::string good =
        tableBytes({{"NAME", 'C', 6}, {"BORN", 'D', 8}, {"SCORE", 'N', 5}},
                   {"Ann   19850216 12.5", "Bob              -3", "Cy    19991231    0"});
    struct Case {
        const char* defect;
        Damage damage;
        int status;
        double records;  // when it opens
    };
    const Case cases[] = {
        {"sound", [](std::string&) {}, 0, 3},
        {"empty file", [](std::string& b) { b.clear(); }, 115, 0},
        {"shorter than a header", [](std::string& b) { b.resize(31); }, 115, 0},
        {"header only, cut in the descriptors", [](std::string& b) { b.resize(80); }, 115, 0},
        {"FoxPro version", [](std::string& b) { b[0] = 0x30; }, 115, 0},
        {"zero-filled", [](std::string& b) { b.assign(4096, '\0'); }, 115, 0},
        {"header length beyond the file", [](std::string& b) { write16(b, 8, 0xFFFF); }, 115, 0},
        {"header length too small", [](std::string& b) { write16(b, 8, 40); }, 115, 0},
        {"fields overrun the record", [](std::string& b) { write16(b, 10, 12); }, 115, 0},
        {"record length 0", [](std::string& b) { write16(b, 10, 0); }, 115, 0},
        {"no field descriptors", [](std::string& b) { b[32] = 0x0D; }, 115, 0},
        {"field length 255 overruns", [](std::string& b) { b[32 + 16] = char(255); }, 115, 0},
        {"record count beyond the file", [](std::string& b) { write32(b, 4, 1000000); }, 0, 3},
        {"record count 4 billion", [](std::string& b) { write32(b, 4, 0xFFFFFFFF); }, 0, 3},
        {"last record cut short", [](std::string& b) { b.resize(b.size() - 10); }, 0, 2},
        {"no end-of-file byte", [](std::string& b) { b.pop_back(); }, 0, 3},
        {"record count 0", [](std::string& b) { write32(b, 4, 0); }, 0, 0},
        {"all field lengths 0",
         [](std::string& b) {
             for (int f = 0; f < 3; ++f) b[32 + 32 * f + 16] = 0;
         },
         0, 3},
        {"terminator missing", [](std::string& b) { b[32 + 96] = 'X'; }, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defect);
        std::string bytes = good;
        c.damage(bytes);
        folder.write("T.DBF", bytes);
        int table = 7;
        ASSERT_EQ(library.OpenTable(folder.file("T.DBF"), table), c.status);
        if (c.status != 0) {
            EXPECT_EQ(table, 0);
            continue;
        }
        double count = 0;
        int fields = 0;
        ASSERT_EQ(library.TableInfo(table, count, fields), 0);
        EXPECT_EQ(count, c.records);
        walkTable(library, table, bytes.size());
        EXPECT_EQ(library.CloseTable(table), 0);
    }
}

// The six-byte keys K00000, K00001, ... of records 1, 2, ...
std::vector<IndexEntry> numberedKeys(int count) {
    std::vector<IndexEntry> entries;
    char key[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(key, sizeof key, "K%05d", i);
        entries.push_back({key, uint32_t(i + 1)});
    }
    return entries;
}

// A sound index of numberedKeys(count): 16-byte entries, 31 to a leaf.
std::string indexOfKeys(const TempFolder& folder, int count) {
    std::string error;
    if (!writeIndexFile(folder.file("GOOD.NDX"), 6, false, "KEY", numberedKeys(count), error)) {
        return error;
    }
    std::ifstream in(folder.file("GOOD.NDX"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 2000 keys: leaves in blocks 1-65, interior nodes 66-68, root 69.
std::string threeLevelIndex(const TempFolder& folder) {
    return indexOfKeys(folder, 2000);
}

TEST_F(DamagedFileTest, Indexes) {
    const std::string good = threeLevelIndex(folder);
    ASSERT_EQ(good.size(), 70u * 512);
    const auto block = [](int n) { return size_t(n) * 512; };
    const auto child = [&](int n, int slot) { return block(n) + 4 + size_t(slot) * 16; };
    // The root's first key: the greatest key under block 66, in its last child.
    const std::string lastUnder66 = good.substr(block(69) + 4 + 8, 6);

    struct Case {
        const char* defect;
        Damage damage;
        int openStatus;
        std::string seek;
        int seekStatus;
        const char* found = "";  // what the index reader says it found wrong
    };
    const Case cases[] = {
        {"sound", [](std::string&) {}, 0, "K01999", 0},
        {"empty file", [](std::string& b) { b.clear(); }, 120, "", 0},
        {"header only", [](std::string& b) { b.resize(512); }, 120, "", 0},
        {"zero-filled", [](std::string& b) { b.assign(b.size(), '\0'); }, 120, "", 0},
        {"key length 0", [](std::string& b) { write16(b, 12, 0); }, 120, "", 0},
        {"key length 600", [](std::string& b) { write16(b, 12, 600); }, 120, "", 0},
        {"entry size below the key", [](std::string& b) { write16(b, 18, 10); }, 120, "", 0},
        {"entry size 600", [](std::string& b) { write16(b, 18, 600); }, 120, "", 0},
        {"key type 7", [](std::string& b) { write16(b, 16, 7); }, 120, "", 0},
        {"numeric with a 6-byte key", [](std::string& b) { write16(b, 16, 1); }, 120, "", 0},
        {"root 0, the header", [](std::string& b) { write32(b, 0, 0); }, 120, "", 0},
        {"root beyond the file", [](std::string& b) { write32(b, 0, 5000); }, 120, "", 0},
        {"cut before the root", [&](std::string& b) { b.resize(block(60)); }, 120, "", 0},
        {"root child beyond the file", [&](std::string& b) { write32(b, child(69, 1), 999); }, 120,
         "", 0},
        {"interior child beyond the file: cut short",
         [&](std::string& b) { write32(b, child(66, 0), 999); }, 0, "", 114,
         "block 999 lies past the end of the file, which holds 70 blocks"},
        {"interior child one past the last block",
         [&](std::string& b) { write32(b, child(66, 0), 70); }, 0, "", 114,
         "block 70 lies past the end of the file, which holds 70 blocks"},
        {"interior child is itself", [&](std::string& b) { write32(b, child(66, 0), 66); }, 0, "",
         120, "block 66 leads to itself"},
        {"interior child is the root: a cycle",
         [&](std::string& b) { write32(b, child(66, 0), 69); }, 0, "", 120,
         "its tree is more than 32 levels deep (its blocks lead in a circle)"},
        // Its first child 0 makes block 66 a leaf, whose entries name record 0.
        {"interior child is the header", [&](std::string& b) { write32(b, child(66, 0), 0); }, 0,
         "", 120, "an entry of block 66 names record 0"},
        {"last interior child is the header",
         [&](std::string& b) { write32(b, child(66, int(read32(b.data() + block(66)))), 0); }, 0,
         lastUnder66, 120, "an entry leads to block 0, its header"},
        {"a leaf entry names record 0", [&](std::string& b) { write32(b, block(1) + 4 + 4, 0); }, 0,
         "K00000", 120, "an entry of block 1 names record 0"},
        {"leaves zeroed", [&](std::string& b) { b.replace(block(30), block(6), block(6), '\0'); },
         0, "K01999", 0},
        // 16-byte entries: 31 fit in a leaf, 31 and the child after them in
        // an interior block.
        {"key count 4 billion in a leaf", [&](std::string& b) { write32(b, block(1), 0xFFFFFFFF); },
         0, "K00000", 120, "block 1 counts 4294967295 keys, more than a block holds (31)"},
        {"a leaf counting one key more than fit", [&](std::string& b) { write32(b, block(1), 32); },
         0, "K00000", 120, "block 1 counts 32 keys, more than a block holds (31)"},
        {"an interior block counting all the keys that fit",
         [&](std::string& b) { write32(b, block(66), 31); }, 0, "K00000", 0},
        {"an interior block counting one key more than fit",
         [&](std::string& b) { write32(b, block(66), 32); }, 0, "K00000", 120,
         "block 66 counts 32 keys, more than a block holds (31)"},

        {"empty leaves",
         [&](std::string& b) {
             for (int n = 2; n <= 40; ++n) write32(b, block(n), 0);
         },
         0, "K00000", 0},
        {"header block count wrong", [](std::string& b) { write32(b, 4, 3); }, 0, "K01999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defect);
        std::string bytes = good;
        c.damage(bytes);
        folder.write("BAD.NDX", bytes);
        int index = 7, keyLength = -1;
        ASSERT_EQ(library.OpenIndex(folder.file("BAD.NDX"), index, keyLength), c.openStatus);
        if (c.openStatus != 0) {
            EXPECT_EQ(index, 0);
            EXPECT_EQ(keyLength, -1);
            continue;
        }
        std::string key = c.seek;
        double record = 0;
        EXPECT_EQ(library.IndexMove(index, key, 0, record), c.seekStatus);
        std::string found;
        EXPECT_EQ(library.IndexDamage(index, found), 0);
        EXPECT_EQ(found.rfind(c.found, 0), 0u) << found;
        walkIndex(library, index);
        EXPECT_EQ(library.CloseIndex(index), 0);
    }
}

// A memo file or an index that another program cuts after the open: what
// the file held at the open and no longer gives is reported cut (114), not
// taken for an empty memo or a damaged index; what is still there reads.
TEST_F(DamagedFileTest, MemoAndIndexCutAfterTheOpenAreReportedCut) {
    std::string memo(512, '\0');
    memo += "First memo\x1A" + std::string(512 - 11, '\0');  // block 1
    memo += std::string(700, 'y') + "\x1A";                    // blocks 2 and 3
    folder.write("CUT.DBT", memo);
    int handle = 0;
    ASSERT_EQ(library.OpenMemo(folder.file("CUT.DBT"), handle), 0);
    ASSERT_EQ(::truncate(folder.file("CUT.DBT").c_str(), 1024 + 100), 0);
    std::string text = "old";
    EXPECT_EQ(library.GetMemo(handle, "1", text), 0);
    EXPECT_EQ(text, "First memo");
    EXPECT_EQ(library.GetMemo(handle, "2", text), 114);  // runs past the cut
    EXPECT_EQ(library.GetMemo(handle, "3", text), 114);  // starts past it
    EXPECT_EQ(library.GetMemo(handle, "9", text), 114);  // past the end at the open too
    EXPECT_EQ(library.GetMemo(handle, "  ", text), 113);  // no memo: not a cut
    EXPECT_EQ(text, "First memo");

    folder.write("CUT.NDX", threeLevelIndex(folder));
    int index = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex(folder.file("CUT.NDX"), index, keyLength), 0);
    std::string key = "K00000";
    double record = 0;
    ASSERT_EQ(library.IndexMove(index, key, 0, record), 0);
    ASSERT_EQ(::truncate(folder.file("CUT.NDX").c_str(), 30 * 512 + 100), 0);
    key = "K01999";  // its leaf, block 65, is gone
    EXPECT_EQ(library.IndexMove(index, key, 0, record), 114);
    EXPECT_EQ(key, "K01999");
    // The root, block 69, is cut off too: the index is read in place, so no
    // key can be sought any more, not even one of a leaf read before the cut.
    key = "K00001";
    EXPECT_EQ(library.IndexMove(index, key, 0, record), 114);
    EXPECT_EQ(library.IndexMove(index, key, +1, record), 114);
}

// An index of one page (header, four leaves and the root in 3072 bytes)
// that another program cuts or overwrites while it is open and mapped: the
// rest of the page reads as zeros without a fault. No step or seek takes
// those zeros for entries: the file cut is 114, zeros written in its place
// are damage (120); the results stay as they were.
TEST_F(DamagedFileTest, AnIndexCutOrZeroedInsideItsPageIsNeverRead) {
    const std::string good = indexOfKeys(folder, 100);
    ASSERT_EQ(good.size(), 6u * 512);
    struct Case {
        const char* damage;
        bool cut;  // else zeros over the whole file
        int stepStatus, seekStatus;
        const char* foundBySeek;
    };
    const Case cases[] = {
        {"cut to its header", true, 114, 114,
         "the file is 512 bytes long now, 3072 when it was opened"},
        {"zeros", false, 120, 120, "its root, block 5, holds no keys, where it held 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        folder.write("PAGE.NDX", good);
        int index = 0, keyLength = 0;
        ASSERT_EQ(library.OpenIndex(folder.file("PAGE.NDX"), index, keyLength), 0);
        std::string found = "K00050";
        double record = 0;
        ASSERT_EQ(library.IndexMove(index, found, 0, record), 0);
        ASSERT_EQ(record, 51);
        if (c.cut) {
            ASSERT_EQ(::truncate(folder.file("PAGE.NDX").c_str(), 512), 0);
        } else {
            std::fstream out(folder.file("PAGE.NDX"),
                             std::ios::binary | std::ios::in | std::ios::out);
            out.write(std::string(good.size(), '\0').data(), std::streamsize(good.size()));
        }
        std::string what;
        for (const int direction : {+1, -1}) {
            EXPECT_EQ(library.IndexMove(index, found, direction, record), c.stepStatus)
                << direction;
            library.IndexDamage(index, what);
            // Zeros: the next entry in its leaf names record 0; the one before
            // lies in the previous leaf, to which the zeroed root leads as
            // block 0.
            EXPECT_EQ(what, c.cut ? "the file is 512 bytes long now, 3072 when it was opened"
                            : direction > 0 ? "an entry of block 3 names record 0"
                                            : "an entry leads to block 0, its header");
        }
        found = "K00070";
        EXPECT_EQ(library.IndexMove(index, found, 0, record), c.seekStatus);
        library.IndexDamage(index, what);
        EXPECT_EQ(what.rfind(c.foundBySeek, 0), 0u) << what;
        EXPECT_EQ(found, "K00070");
        EXPECT_EQ(record, 51);
        EXPECT_EQ(library.CloseIndex(index), 0);
    }
}

// An index read block by block (a file that gives no views) that another
// program cuts after the open: a block that the file held whole at the open
// and reads short now is cut (114), even where the entry sought lies in
// the part still there.
TEST(DamagedIndexRead, ABlockThatReadsShortSinceTheOpenIsCut) {
    std::vector<DatabaseFile> made;
    std::string error;
    DatabaseSpec plan;
    plan.tablePath = "T.DBF";
    plan.fields = {{"KEY", 'C', 6, 0}};
    for (const IndexEntry& entry : numberedKeys(2000)) plan.rows.push_back({entry.key});
    plan.indexes = {{"KEY", "T.NDX"}};
    ASSERT_TRUE(makeDatabaseFiles(plan, made, error)) << error;
    testing::MemoryFileSystem files;
    files.viewsInPlace = false;
    for (DatabaseFile& file : made) files.files[file.path] = file.bytes;
    DbaseLibrary library(files);
    int index = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex("T.NDX", index, keyLength), 0);
    // Leaves in blocks 1-65 (31 keys each), interior blocks 66-68, root 69:
    // a seek into leaf 2 reads (and keeps) the root and block 66.
    std::string found = "K00040";
    double record = 0;
    ASSERT_EQ(library.IndexMove(index, found, 0, record), 0);
    // Leaf 1 keeps its first six entries (4 + 6 * 16 bytes).
    files.cutAfterOpen["T.NDX"] = 512 + 100;
    found = "K00000";
    EXPECT_EQ(library.IndexMove(index, found, 0, record), 114);
    EXPECT_EQ(found, "K00000");
    EXPECT_EQ(record, 41);
}

// A child pointer that leads back to the root from the last slot of an
// interior node: a step into it must not wander into another level and give
// records out of order.
TEST_F(DamagedFileTest, StepsIntoACycleStopWithAStatus) {
    std::string bytes = threeLevelIndex(folder);
    ASSERT_EQ(bytes.size(), 70u * 512);
    // Block 66, the first interior node under the root (69): its last child
    // pointer, in slot `count`, now names the root.
    const size_t node = 66 * 512;
    const uint32_t count = read32(bytes.data() + node);
    write32(bytes, node + 4 + count * 16, 69);
    folder.write("CYCLE.NDX", bytes);

    int index = 0, keyLength = 0;
    ASSERT_EQ(library.OpenIndex(folder.file("CYCLE.NDX"), index, keyLength), 0);
    std::string found = "K01999";
    double record = 0;
    ASSERT_EQ(library.IndexMove(index, found, 0, record), 0);
    int status = 0;
    for (int steps = 0; steps < 2100 && status == 0; ++steps) {
        std::string previous = found;
        status = library.IndexMove(index, found, -1, record);
        if (status == 0) {
            ASSERT_LT(found, previous) << "after " << steps << " steps back";
        }
    }
    EXPECT_EQ(status, 120);
}

// Random bytes, alone or behind a sound header: whatever opens is walked.
TEST_F(DamagedFileTest, RandomBytes) {
    std::mt19937 random(1989);
    const std::string table = tableBytes({{"A", 'C', 5}, {"B", 'N', 4}}, {"x", "y", "z"});
    std::string indexHeader(512, '\0');
    write32(indexHeader, 0, 1);
    write32(indexHeader, 4, 4);
    write16(indexHeader, 12, 6);
    write16(indexHeader, 18, 16);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::string noise(random() % 3000, '\0');
        for (char& c : noise) c = char(random() % 256);
        // Small counts and block numbers make the noise reach the deeper code.
        if (round % 2 == 0) {
            for (size_t at = 0; at + 4 <= noise.size(); at += 4 + random() % 28) {
                write32(noise, at, random() % 6);
            }
        }
        const int kind = round % 3;
        std::string bytes = kind == 0 ? noise
                            : kind == 1
                                ? table.substr(0, 32 + random() % (table.size() - 32)) + noise
                                : indexHeader + noise;
        folder.write("R.DBF", bytes);
        folder.write("R.NDX", bytes);
        folder.write("R.DBT", bytes);
        int handle = 0, keyLength = 0;
        if (library.OpenTable(folder.file("R.DBF"), handle) == 0) {
            walkTable(library, handle, bytes.size());
            library.CloseTable(handle);
        }
        if (library.OpenIndex(folder.file("R.NDX"), handle, keyLength) == 0) {
            walkIndex(library, handle);
            library.CloseIndex(handle);
        }
        ASSERT_EQ(library.OpenMemo(folder.file("R.DBT"), handle), 0);
        std::string memo;
        for (const char* field : {"1", "2", "5", "99999999"}) library.GetMemo(handle, field, memo);
        library.CloseMemo(handle);
    }
}

}  // namespace
}  // namespace tarnwell
