// DatabaseBuilder, the streaming writer behind tarnwell-makedb: its files
// must be byte for byte those makeDatabaseFiles makes in memory, however
// many sorted runs and merge passes a small sort memory forces, and it must
// leave nothing behind when it does not finish.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dbase/dbase_test_files.h"
#include "dbase/dbase_writer.h"
#include "dbase/format.h"
#include "dbase/key_sorter.h"

namespace tarnwell {
namespace {

using dbase_test::TempFolder;

const std::string kStamp("\x11\x22\x33\x44\x55\x66\x77\x88", 8);

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Build {
    bool ok = false;
    std::string error;
};

Build buildStreaming(const DatabaseSpec& plan) {
    Build result;
    DatabaseBuilder builder;
    if (!builder.begin(plan, result.error)) return result;
    for (const auto& row : plan.rows) {
        std::string problem;
        if (!builder.addRow(row, problem)) {
            result.error = problem;
            return result;
        }
    }
    result.ok = builder.finish(result.error);
    return result;
}

// Rows with many equal keys (names from a short list, numbers and dates
// that repeat, blank ones), negative and zero numbers, memos on some rows.
std::vector<std::vector<std::string>> mixedRows(int count, unsigned seed) {
    static const char* const names[] = {"ADAMS", "BAKER", "", "CLARK", "adams", "Zed", "BAKER J"};
    std::mt19937 random(seed);
    std::vector<std::vector<std::string>> rows;
    for (int k = 0; k < count; ++k) {
        const unsigned r = random();
        std::string number = r % 11 == 0 ? "" : std::to_string(int(r % 401) - 200);
        if (r % 13 == 0) number = "-0";
        if (r % 7 == 0) number += ".25";
        std::string date = r % 9 == 0 ? "" : std::to_string(1900 + r % 150) + "-0" +
                                                  std::to_string(1 + r % 9) + "-1" +
                                                  std::to_string(r % 10);
        std::string memo;
        if (r % 3 != 0) memo = std::string(r % 900, char('a' + k % 26)) + "\nline two";
        rows.push_back({names[r % 7], number, date, r % 2 ? "T" : "F", memo,
                        std::string(r % 30, char('A' + r % 5))});
    }
    return rows;
}

// Cuts to nothing every scratch file of the sort (files without a name,
// open for reading and writing) that this process has open in `folder`, as
// a failing disk could lose them: the sort's reads of them then come short.
int cutScratchFilesIn(const std::string& folder) {
    int cut = 0;
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (descriptors == nullptr) return 0;
    while (const dirent* entry = ::readdir(descriptors)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == ::dirfd(descriptors)) continue;
        char target[4096];
        const ssize_t length =
            ::readlink(("/proc/self/fd/" + std::string(entry->d_name)).c_str(), target,
                       sizeof target - 1);
        if (length <= 0) continue;
        const std::string path(target, size_t(length));
        const int flags = ::fcntl(fd, F_GETFL);
        if (path.rfind(folder + "/", 0) == 0 && path.find("(deleted)") != std::string::npos &&
            flags >= 0 && (flags & O_ACCMODE) == O_RDWR && ::ftruncate(fd, 0) == 0) {
            ++cut;
        }
    }
    ::closedir(descriptors);
    return cut;
}

TEST(DatabaseBuilder, WritesTheFilesOfTheInMemoryWriter) {
    struct Case {
        const char* name;
        int rows;
        size_t sortMemory;  // 0: the default
        bool wideKey;       // the index on the 100-character field too
        bool longMemo = false;  // one memo longer than the writer's 1 MB buffer
    };
    const Case cases[] = {
        {"no rows", 0, 0, true},
        {"one row", 1, 0, true},
        {"in memory", 700, 0, true},
        {"many runs, many merge passes", 3000, 3000, false},
        {"a run per few entries, wide keys", 1500, 6000, true},
        {"runs of two entries", 300, 1, true},
        {"a memo of 1.5 MB among short ones", 40, 0, false, true},
    };
    for (const Case& c : cases) {
        // One thread, and as many as the build runs with the files on
        // threads of their own and the sorts beside the adding.
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            TempFolder folder;
            DatabaseSpec plan;
            plan.threads = threads;
            plan.tablePath = folder.file("MIXED.DBF");
            plan.fields = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"DAY", 'D', 0, 0},
                           {"FLAG", 'L', 0, 0},  {"NOTES", 'M', 0, 0},  {"WIDE", 'C', 100, 0}};
            plan.indexes = {{"NAME", ""},
                            {"AMOUNT", ""},
                            {"DAY", folder.file("BYDAY.NDX")},
                            {"NAME", folder.file("ANYCASE.NDX"), true}};
            if (c.wideKey) plan.indexes.push_back({"WIDE", ""});
            plan.rows = mixedRows(c.rows, 7);
            if (c.longMemo) plan.rows[20][4] = std::string(1500000, 'm');
            plan.buildStamp = kStamp;
            plan.sortMemoryBytes = c.sortMemory;

            std::vector<DatabaseFile> expected;
            std::string error;
            ASSERT_TRUE(makeDatabaseFiles(plan, expected, error)) << error;
            const Build built = buildStreaming(plan);
            ASSERT_TRUE(built.ok) << built.error;
            for (const DatabaseFile& file : expected) {
                SCOPED_TRACE(file.path);
                const std::string bytes = readWhole(file.path);
                ASSERT_EQ(bytes.size(), file.bytes.size());
                EXPECT_TRUE(bytes == file.bytes);
                EXPECT_EQ(bytes.substr(file.path.ends_with(".DBF") ? dbf::kBuildStamp : 504, 8),
                          kStamp);
            }
            EXPECT_EQ(folder.files().size(), expected.size()) << "a temporary file was left behind";
        }
    }
}

TEST(DatabaseBuilder, RowsEncodedOnManyThreadsAndAddedInTheirOrderAreTheRowsAddedOneByOne) {
    // Batches of every size, each encoded on a thread of its own, all at
    // once; refused rows are left out of their batch; the last batch keeps
    // only its first rows (their memos with them). The files are those of
    // addRow given the rows taken, one after another.
    TempFolder folder, oneByOne;
    DatabaseSpec plan;
    plan.fields = {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"DAY", 'D', 0, 0},
                   {"FLAG", 'L', 0, 0},  {"NOTES", 'M', 0, 0},  {"WIDE", 'C', 100, 0}};
    plan.indexes = {{"NAME", ""}, {"AMOUNT", ""}, {"DAY", ""}, {"NAME", "", true}};
    plan.indexes.back().path = "ANYCASE.NDX";
    plan.buildStamp = kStamp;
    plan.sortMemoryBytes = 20000;
    std::vector<std::vector<std::string>> rows = mixedRows(4000, 11);
    for (size_t k = 13; k < rows.size(); k += 97) rows[k][0] = "far too long a name";
    const size_t sizes[] = {1, 700, 2, 333, 1024, 5, 0, 64};
    std::vector<size_t> starts{0};
    for (size_t k = 0; starts.back() < rows.size(); ++k) {
        starts.push_back(std::min(rows.size(), starts.back() + sizes[k % std::size(sizes)]));
    }
    const uint32_t lastKept = 3;

    plan.tablePath = folder.file("T.DBF");
    plan.indexes.back().path = folder.file("ANYCASE.NDX");
    DatabaseBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.begin(plan, error)) << error;
    std::vector<EncodedRows> batches(starts.size() - 1);
    std::vector<std::vector<bool>> taken(batches.size());
    std::vector<std::thread> encoders;
    for (size_t b = 0; b < batches.size(); ++b) {
        encoders.emplace_back([&, b] {
            std::string problem;
            for (size_t k = starts[b]; k < starts[b + 1]; ++k) {
                const std::vector<std::string_view> values(rows[k].begin(), rows[k].end());
                taken[b].push_back(builder.encodeRow(values, batches[b], problem));
            }
        });
    }
    for (std::thread& encoder : encoders) encoder.join();
    batches.back().keepFirst(lastKept);
    for (EncodedRows& batch : batches) builder.addEncoded(batch);
    ASSERT_TRUE(builder.finish(error)) << error;

    plan.tablePath = oneByOne.file("T.DBF");
    plan.indexes.back().path = oneByOne.file("ANYCASE.NDX");
    plan.threads = 1;
    DatabaseBuilder reference;
    ASSERT_TRUE(reference.begin(plan, error)) << error;
    uint64_t refused = 0, kept = 0;
    for (size_t b = 0; b < batches.size(); ++b) {
        for (size_t k = starts[b]; k < starts[b + 1]; ++k) {
            std::string problem;
            if (!taken[b][k - starts[b]]) {
                EXPECT_FALSE(reference.addRow(rows[k], problem));
                ++refused;
            } else if (b + 1 < batches.size() || kept++ < lastKept) {
                EXPECT_TRUE(reference.addRow(rows[k], problem)) << problem;
            }
        }
    }
    ASSERT_TRUE(reference.finish(error)) << error;
    EXPECT_EQ(refused, 42u);
    EXPECT_EQ(builder.rowCount(), reference.rowCount());
    for (const std::string name :
         {"T.DBF", "T.DBT", "NAME.NDX", "AMOUNT.NDX", "DAY.NDX", "ANYCASE.NDX"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readWhole(folder.file(name)) == readWhole(oneByOne.file(name)));
    }
}

TEST(DatabaseBuilder, IndexTreesOfEveryShape) {
    // A 100-byte key leaves 4 entries a block: these counts give trees of
    // one leaf up to four levels, with full, uneven and nearly empty nodes.
    for (const int rows : {2, 4, 5, 8, 16, 17, 20, 21, 64, 65, 81, 257, 300}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        TempFolder folder;
        DatabaseSpec plan;
        plan.tablePath = folder.file("T.DBF");
        plan.fields = {{"KEY", 'C', 100, 0}};
        plan.indexes = {{"KEY", ""}};
        for (int k = 0; k < rows; ++k) plan.rows.push_back({std::to_string(k * 7919 % 101)});
        plan.buildStamp = kStamp;
        plan.sortMemoryBytes = 500;
        std::vector<DatabaseFile> expected;
        std::string error;
        ASSERT_TRUE(makeDatabaseFiles(plan, expected, error)) << error;
        ASSERT_TRUE(buildStreaming(plan).ok);
        EXPECT_TRUE(readWhole(folder.file("KEY.NDX")) == expected[1].bytes);
    }
}

TEST(KeySorter, SmallMemoryForcesRunsAndMergePasses) {
    // The order of std::sort on (key, record), for character and numeric
    // keys, through several passes of two-way merges.
    for (const bool numeric : {false, true})
        for (const bool background : {false, true}) {
            SCOPED_TRACE(std::string(numeric ? "numeric" : "character") +
                         (background ? ", runs written on a thread of their own" : ""));
            const int keyLength = numeric ? 8 : 3;
            KeySorter sorter(keyLength, numeric, 4096 / 16, "", background);
            std::vector<std::pair<std::string, uint32_t>> expected;
            std::mt19937 random(3);
            std::string error;
            for (uint32_t record = 1; record <= 5000; ++record) {
                std::string key(size_t(keyLength), '\0');
                if (numeric) {
                    const double value = double(int(random() % 300) - 150) / 4;
                    std::memcpy(key.data(), &value, 8);
                } else {
                    for (char& ch : key) ch = char('A' + random() % 4);
                }
                ASSERT_TRUE(sorter.add(key, record, error)) << error;
                expected.emplace_back(key, record);
            }
            std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
                if (numeric) {
                    double x, y;
                    std::memcpy(&x, a.first.data(), 8);
                    std::memcpy(&y, b.first.data(), 8);
                    if (x != y) return x < y;
                } else if (a.first != b.first) {
                    return a.first < b.first;
                }
                return a.second < b.second;
            });
            ASSERT_TRUE(sorter.startReading(error)) << error;
            EXPECT_GT(sorter.mergePasses(), 2u);
            std::vector<std::pair<std::string, uint32_t>> got;
            const char* key;
            uint32_t record;
            while (sorter.next(key, record)) got.emplace_back(std::string(key, keyLength), record);
            EXPECT_FALSE(sorter.failed());
            EXPECT_TRUE(got == expected);
        }
}

TEST(KeySorter, ARunFileThatReadsShortFailsTheSort) {
    // Two runs, each read through a buffer smaller than itself: the reads
    // after the cut come short, and the sort must say so rather than give
    // what its buffers held before.
    TempFolder folder;
    KeySorter sorter(6, false, 1 << 20, folder.path());
    std::string error;
    for (uint32_t record = 1; record <= 61680; ++record) {
        char key[8];
        std::snprintf(key, sizeof key, "K%05u", record % 99991);
        ASSERT_TRUE(sorter.add(std::string_view(key, 6), record, error)) << error;
    }
    ASSERT_TRUE(sorter.startReading(error)) << error;
    ASSERT_EQ(sorter.runsWritten(), 2u);
    ASSERT_EQ(cutScratchFilesIn(folder.path()), 1);
    const char* key;
    uint32_t record;
    uint64_t read = 0;
    while (sorter.next(key, record) && read < 100000) ++read;
    EXPECT_TRUE(sorter.failed());
    EXPECT_LT(read, 61680u);
}

TEST(DatabaseBuilder, ASortThatCannotReadItsRunsBackFailsTheBuild) {
    TempFolder folder;
    const std::string stale = "the table of an earlier build";
    folder.write("SORT.DBF", stale);
    DatabaseSpec plan;
    plan.tablePath = folder.file("SORT.DBF");
    plan.fields = {{"NAME", 'C', 6, 0}};
    plan.indexes = {{"NAME", ""}};
    plan.sortMemoryBytes = 1 << 20;
    plan.syncFiles = false;
    for (int k = 0; k < 60000; ++k) plan.rows.push_back({"N" + std::to_string(k % 99991)});
    plan.atStep = [&](DatabaseSpec::Step step, const std::string&) {
        if (step == DatabaseSpec::Step::IndexSorted) cutScratchFilesIn(folder.path());
    };
    const Build built = buildStreaming(plan);
    EXPECT_FALSE(built.ok);
    EXPECT_NE(built.error.find("NAME.NDX: cannot read back a temporary file"), std::string::npos)
        << built.error;
    EXPECT_EQ(folder.files(), std::vector<std::string>{"SORT.DBF"});
    EXPECT_EQ(readWhole(folder.file("SORT.DBF")), stale);
}

TEST(DatabaseBuilder, ARunThatCannotBeWrittenFailsTheBuildWithItsReason) {
    // The first run of the sort cannot be made (no descriptor is left while
    // rows are added); the build fails with that reason, whatever the steps
    // after it would say.
    TempFolder folder;
    DatabaseSpec plan;
    plan.tablePath = folder.file("RUNS.DBF");
    plan.fields = {{"NAME", 'C', 6, 0}};
    plan.indexes = {{"NAME", ""}};
    plan.sortMemoryBytes = 4096;
    plan.syncFiles = false;
    DatabaseBuilder builder;
    std::string error, problem;
    ASSERT_TRUE(builder.begin(plan, error)) << error;
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowestFree);
    ::setrlimit(RLIMIT_NOFILE, &none);
    for (int k = 0; k < 1000; ++k) builder.addRow({"N" + std::to_string(k)}, problem);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(builder.finish(error));
    EXPECT_NE(error.find("Too many open files"), std::string::npos) << error;
}

TEST(DatabaseBuilder, LeavesNothingBehindWhenItDoesNotFinish) {
    // Destroyed before finish(), or the program ended on the spot: the
    // table of the earlier build stays as it was, and no other file appears.
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "program ended");
        TempFolder folder;
        const std::string stale = "the table of an earlier build";
        folder.write("GONE.DBF", stale);
        DatabaseSpec plan;
        plan.tablePath = folder.file("GONE.DBF");
        plan.fields = {{"NAME", 'C', 10, 0}, {"NOTES", 'M', 0, 0}};
        plan.indexes = {{"NAME", ""}};
        plan.sortMemoryBytes = 100;  // sorted runs in scratch files too
        const auto halfABuild = [&] {
            DatabaseBuilder builder;
            std::string error, problem;
            if (!builder.begin(plan, error)) return false;
            for (int k = 0; k < 500; ++k) {
                if (!builder.addRow({"N" + std::to_string(k % 13), "memo"}, problem)) return false;
            }
            if (!destroyed) _exit(0);
            return true;
        };
        if (destroyed) {
            ASSERT_TRUE(halfABuild());
        } else {
            const pid_t child = ::fork();
            if (child == 0) {
                halfABuild();
                _exit(1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(folder.files(), std::vector<std::string>{"GONE.DBF"});
        EXPECT_EQ(readWhole(folder.file("GONE.DBF")), stale);
    }
}

TEST(DatabaseBuilder, AFileThatCannotGrowFailsTheBuildClearly) {
    // A limit on the size of files stands in for a full disk: the writes
    // fail with EFBIG as they would with ENOSPC.
    TempFolder folder;
    const std::string stale = "the table of an earlier build";
    folder.write("FULL.DBF", stale);
    DatabaseSpec plan;
    plan.tablePath = folder.file("FULL.DBF");
    plan.fields = {{"NAME", 'C', 100, 0}, {"NOTES", 'M', 0, 0}};
    plan.indexes = {{"NAME", ""}};
    plan.sortMemoryBytes = 4096;
    for (int k = 0; k < 3000; ++k) {
        plan.rows.push_back({"name " + std::to_string(k), std::string(600, 'x')});
    }
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 256 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const Build built = buildStreaming(plan);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(built.ok);
    EXPECT_NE(built.error.find("File too large"), std::string::npos) << built.error;
    EXPECT_EQ(folder.files(), std::vector<std::string>{"FULL.DBF"});
    EXPECT_EQ(readWhole(folder.file("FULL.DBF")), stale);
}

}  // namespace
}  // namespace tarnwell
