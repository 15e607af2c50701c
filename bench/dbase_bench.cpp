// The dBASE engine's hot paths, each next to a baseline measured in the same
// run and printed as a ratio to it:
//   keyword walk   the door's walk over every record (record, field, upper-
//                  casing, keyword search) against a memmem pass over the file
//   walk memory    the peak resident memory of that walk, in a process of its
//                  own, against the same figure for the memmem pass
//   seek + read    an index seek and the record it names, against a pread of
//                  one record at a random place
//   step + read    an index step and its record, against the same pread
//   result page    a seek and 18 steps, rows read and formatted, against 19
//                  preads
//   makedb         tarnwell-makedb's work in a process of its own: rows a
//                  second without indexes, and the time and peak memory with
//                  two indexes against a sort of their keys
//   builder        the same rows fed to DatabaseBuilder straight, without
//                  the CSV reader: the writer's own speed and memory
// on tables of 100,000 and 1,000,000 records of 200 bytes, and 10,000,000 with
// --large. The tables are made on demand under bench-data/ beside this program
// and kept for the next run.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "browser/keyword_search.h"
#include "dbase/dbase_library.h"
#include "dbase/dbase_writer.h"
#include "makedb/makedb_command.h"
#include "platform/posix_file_system.h"

namespace tarnwell {
namespace {

constexpr int kRecordLength = 200;
constexpr int kNoteField = 3;
constexpr int kFieldCount = 4;
constexpr int kPageRows = 18;
const char kNeedle[] = "NEEDLE";  // in no record: every byte is searched

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of `repeats` runs of `work`, in seconds.
double bestOf(int repeats, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

std::string folderOfProgram() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string text(path, size_t(length));
    return text.substr(0, text.rfind('/'));
}

long fileSize(const std::string& path) {
    struct stat about;
    return ::stat(path.c_str(), &about) == 0 ? long(about.st_size) : -1;
}

std::string nameOf(std::mt19937& random) {
    return "Name " + std::to_string(random() % 100000);
}

std::string noteOf(int record) {
    return "Note of record " + std::to_string(record) +
           " about the weather, the harvest and the price of corn in the valley";
}

// NAME C 30, CITY C 20, NOTE C 140, NUM N 9: 200 bytes with the deletion flag.
void writeTable(const std::string& path, int records) {
    struct Field {
        const char* name;
        int length;
    };
    const Field fields[] = {{"NAME", 30}, {"CITY", 20}, {"NOTE", 140}, {"NUM", 9}};
    std::string header;
    header += '\x03';
    header += std::string("\x7E\x01\x01", 3);
    append32(header, records);
    append16(header, 32 + 32 * 4 + 1);
    append16(header, kRecordLength);
    header += std::string(20, '\0');
    for (const Field& f : fields) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(f.name), f.name);
        d[11] = f.name == std::string("NUM") ? 'N' : 'C';
        d[16] = char(f.length);
        header += d;
    }
    header += '\x0D';
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), file);
    std::mt19937 random(42);
    char record[256];  // 200 bytes a record; room for the widest number
    for (int r = 1; r <= records; ++r) {
        std::snprintf(record, sizeof record, " %-30.30s%-20.20s%-140.140s%9d",
                      nameOf(random).c_str(), "Springfield", noteOf(r).c_str(), r);
        std::fwrite(record, 1, kRecordLength, file);
    }
    std::fputc(0x1A, file);
    std::fclose(file);
    std::rename(partial.c_str(), path.c_str());
}

std::string indexKey(int i, int records) {
    char key[16];
    std::snprintf(key, sizeof key, "K%07d", int(int64_t(i) * 7919 % records));
    return key;
}

void writeIndex(const std::string& path, int records) {
    std::vector<IndexEntry> entries;
    entries.reserve(size_t(records));
    for (int i = 0; i < records; ++i) entries.push_back({indexKey(i, records), uint32_t(i + 1)});
    std::string error;
    if (!writeIndexFile(path + ".part", 8, false, "KEY", std::move(entries), error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    std::rename((path + ".part").c_str(), path.c_str());
}

// The CSV tarnwell-makedb reads for the same table.
void writeCsv(const std::string& path, int records) {
    std::FILE* file = std::fopen((path + ".part").c_str(), "wb");
    std::fputs("NAME:C:30,CITY:C:20,NOTE:C:140,NUM:N:9\n", file);
    std::mt19937 random(42);
    for (int r = 1; r <= records; ++r) {
        std::fprintf(file, "%s,Springfield,\"%s\",%d\n", nameOf(random).c_str(), noteOf(r).c_str(),
                     r);
    }
    std::fclose(file);
    std::rename((path + ".part").c_str(), path.c_str());
}

struct Files {
    std::string table, index, csv, folder;
};

Files filesFor(int records, bool csv) {
    Files files;
    files.folder = folderOfProgram() + "/bench-data";
    ::mkdir(files.folder.c_str(), 0755);
    const std::string base = files.folder + "/T" + std::to_string(records);
    files.table = base + ".DBF";
    files.index = base + ".NDX";
    files.csv = base + ".CSV";
    if (fileSize(files.table) != 32 + 32 * 4 + 1 + long(records) * kRecordLength + 1) {
        std::fprintf(stderr, "bench: making %s\n", files.table.c_str());
        writeTable(files.table, records);
    }
    if (records <= 1000000 && fileSize(files.index) <= 0) writeIndex(files.index, records);
    if (csv && fileSize(files.csv) <= 0) writeCsv(files.csv, records);
    return files;
}

// The door's keyword walk over every record as recordMatches does it: views
// of the record and its keyword field, then the door's own fieldMatches.
int64_t doorWalk(const std::string& table) {
    PosixFileSystem files;
    DbaseLibrary library{files};
    int handle = 0;
    library.OpenTable(table, handle);
    double count = 0;
    int fields = 0;
    library.TableInfo(handle, count, fields);
    std::string_view record, field;
    const std::string first = kNeedle, second;
    int64_t found = 0;
    for (double r = 1; r <= count; ++r) {
        if (library.ViewRecord(handle, r, record) != 0) continue;
        if (library.ViewField(handle, kNoteField, record, field) != 0) continue;
        if (fieldMatches(field, first, second, SearchMode::FirstOnly)) ++found;
    }
    return found;
}

// The same file read in 1 MiB blocks and searched with memmem.
int64_t memmemPass(const std::string& table) {
    std::vector<char> buffer(1 << 20);
    int64_t found = 0;
    const int descriptor = ::open(table.c_str(), O_RDONLY);
    ssize_t got;
    while ((got = ::read(descriptor, buffer.data(), buffer.size())) > 0) {
        if (::memmem(buffer.data(), size_t(got), kNeedle, sizeof kNeedle - 1)) ++found;
    }
    ::close(descriptor);
    return found;
}

long statusKilobytes(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
    }
    return -1;
}

struct ChildResult {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs this program again as `--child ARGUMENTS...` and reads back the
// seconds and peak memory it prints: the peak is the child's alone.
ChildResult runChild(const std::vector<std::string>& arguments) {
    int pipe[2];
    ChildResult result;
    if (::pipe(pipe) != 0) return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::close(pipe[0]);
        std::vector<char*> argv;
        static std::string self = "/proc/self/exe", flag = "--child";
        argv.push_back(self.data());
        argv.push_back(flag.data());
        std::vector<std::string> copies = arguments;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(self.c_str(), argv.data());
        _exit(127);
    }
    ::close(pipe[1]);
    std::string output;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                std::sscanf(output.c_str(), "%lf %ld", &result.seconds, &result.peakKiB) == 2;
    return result;
}

bool buildDirect(const std::string& table, int records, const std::string& indexFolder);

// The child's side: one piece of work, then its time and VmHWM on stdout.
int childMain(int argc, char** argv) {
    // A runaway child must not take the machine's memory with it.
    const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
    ::setrlimit(RLIMIT_AS, &limit);
    const std::string work = argc > 0 ? argv[0] : "";
    const auto start = Clock::now();
    int64_t found = 0;
    if (work == "walk" && argc == 2) {
        found = doorWalk(argv[1]);
    } else if (work == "memmem" && argc == 2) {
        found = memmemPass(argv[1]);
    } else if (work == "makedb") {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        std::ostringstream out, err;
        if (runMakeDb(arguments, out, err) != 0) {
            std::fprintf(stderr, "bench: makedb: %s", err.str().c_str());
            return 1;
        }
    } else if (work == "builder" && (argc == 3 || argc == 4)) {
        if (!buildDirect(argv[1], std::atoi(argv[2]), argc == 4 ? argv[3] : "")) return 1;
    } else {
        return 2;
    }
    const double seconds = secondsSince(start);
    std::printf("%.6f %ld %lld\n", seconds, statusKilobytes("VmHWM:"), (long long)found);
    return 0;
}

struct Row {
    std::string work, size, figure, baseline, ratio, goal;
};
std::vector<Row> rows;
std::vector<long> walkPeaks;  // KiB, smallest table first

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string sizeName(int records) {
    return records >= 10000000 ? "10^7" : records >= 1000000 ? "10^6" : "10^5";
}

void addRow(const std::string& work, int records, const std::string& figure,
            const std::string& baseline, double ratio, const std::string& goal, bool met) {
    rows.push_back({work, sizeName(records), figure, baseline, format("%.2f", ratio),
                    goal + (met ? " met" : " NOT met")});
}

void measureWalk(const Files& files, int records, int repeats) {
    int64_t sink = 0;
    memmemPass(files.table);  // into the page cache
    const double baseline = bestOf(repeats, [&] { sink += memmemPass(files.table); });
    const double walk = bestOf(repeats, [&] { sink += doorWalk(files.table); });
    const double megabytes = double(records) * kRecordLength / 1e6;
    addRow("keyword walk", records, format("%.0f MB/s", megabytes / walk),
           format("%.0f MB/s", megabytes / baseline), baseline / walk, ">= 1.00x",
           walk <= baseline);
    const ChildResult walkPeak = runChild({"walk", files.table});
    const ChildResult basePeak = runChild({"memmem", files.table});
    if (walkPeak.ok && basePeak.ok) {
        walkPeaks.push_back(walkPeak.peakKiB);
        addRow("walk peak memory", records, format("%.0f KiB", double(walkPeak.peakKiB)),
               format("%.0f KiB", double(basePeak.peakKiB)),
               double(walkPeak.peakKiB) / double(basePeak.peakKiB), "flat",
               walkPeak.peakKiB <= walkPeaks.front() + 1024);
    }
    if (sink == 42) std::puts("");
}

// The random records and keys every latency figure uses.
struct Probes {
    std::vector<std::string> keys;
    std::vector<uint32_t> records;
};

Probes probesFor(int records, size_t count) {
    Probes probes;
    std::mt19937 random(7);
    for (size_t i = 0; i < count; ++i) {
        const int at = int(random() % uint32_t(records));
        probes.keys.push_back(indexKey(at, records));
        probes.records.push_back(uint32_t(random() % uint32_t(records)) + 1);
    }
    return probes;
}

// Reads one record with a plain pread: the floor of a record shown.
double preadNanoseconds(const Files& files, const Probes& probes, int repeats) {
    const int descriptor = ::open(files.table.c_str(), O_RDONLY);
    char record[kRecordLength];
    int64_t sink = 0;
    const double seconds = bestOf(repeats, [&] {
        for (uint32_t r : probes.records) {
            const off_t at = 32 + 32 * 4 + 1 + off_t(r - 1) * kRecordLength;
            sink += ::pread(descriptor, record, sizeof record, at);
        }
    });
    ::close(descriptor);
    if (sink == 42) std::puts("");
    return seconds * 1e9 / double(probes.records.size());
}

void measureIndex(const Files& files, int records, int repeats) {
    PosixFileSystem fileSystem;
    DbaseLibrary library{fileSystem};
    int table = 0, index = 0, keyLength = 0;
    if (library.OpenTable(files.table, table) != 0 ||
        library.OpenIndex(files.index, index, keyLength) != 0) {
        std::fprintf(stderr, "bench: cannot open %s\n", files.table.c_str());
        return;
    }
    const Probes probes = probesFor(records, 100000);
    std::string key, record, text;
    double number = 0;
    int64_t sink = 0;
    // Warm: every block of the index in the cache, the table in the page cache.
    memmemPass(files.table);
    for (key.clear(); library.IndexMove(index, key, +1, number) == 0;) sink += int64_t(number);
    for (const std::string& k : probes.keys) {
        key = k;
        library.IndexMove(index, key, 0, number);
    }
    const double pread = preadNanoseconds(files, probes, repeats);

    const double seekSeconds = bestOf(repeats, [&] {
        for (const std::string& k : probes.keys) {
            key = k;
            if (library.IndexMove(index, key, 0, number) == 0 &&
                library.ReadRecord(table, number, record) == 0) {
                sink += record[1];
            }
        }
    });
    const double seek = seekSeconds * 1e9 / double(probes.keys.size());
    addRow("seek + read", records, format("%.0f ns", seek), format("%.0f ns pread", pread),
           seek / pread, "<= 3000 ns", seek <= 3000);

    const size_t steps = probes.keys.size();
    key = probes.keys[0];
    library.IndexMove(index, key, 0, number);
    const double stepSeconds = bestOf(repeats, [&] {
        for (size_t i = 0; i < steps; ++i) {
            if (library.IndexMove(index, key, +1, number) != 0) {
                key.clear();
                library.IndexMove(index, key, 0, number);
            }
            if (library.ReadRecord(table, number, record) == 0) sink += record[1];
        }
    });
    const double step = stepSeconds * 1e9 / double(steps);
    addRow("step + read", records, format("%.0f ns", step), format("%.0f ns pread", pread),
           step / pread, "<= 1000 ns", step <= 1000);

    const size_t pages = 5000;
    std::string row;
    char cell[160];
    const double pageSeconds = bestOf(repeats, [&] {
        for (size_t p = 0; p < pages; ++p) {
            key = probes.keys[p];
            int status = library.IndexMove(index, key, 0, number);
            for (int r = 0; r < kPageRows && status == 0; ++r) {
                if (library.ReadRecord(table, number, record) == 0) {
                    row.clear();
                    for (int f = 1; f <= kFieldCount; ++f) {
                        if (library.GetField(table, f, record, text) != 0) continue;
                        std::snprintf(cell, sizeof cell, "%-.*s ", 40, text.c_str());
                        row += cell;
                    }
                    sink += int64_t(row.size());
                }
                status = library.IndexMove(index, key, +1, number);
            }
        }
    });
    const double page = pageSeconds * 1e6 / double(pages);
    addRow("result page", records, format("%.1f us", page),
           format("%.1f us 19 preads", pread * (kPageRows + 1) / 1000), page * 1000 / (pread * 19),
           "<= 50 us", page <= 50);
    if (sink == 42) std::puts("");
}

// The rows of writeCsv, made as they are needed and fed to DatabaseBuilder;
// with indexes on NAME and NUM when `indexFolder` is not empty.
bool buildDirect(const std::string& table, int records, const std::string& indexFolder) {
    DatabaseSpec plan;
    plan.tablePath = table;
    plan.fields = {{"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"NOTE", 'C', 140, 0},
                   {"NUM", 'N', 9, 0}};
    if (!indexFolder.empty()) {
        plan.indexes = {{"NAME", indexFolder + "/MNAME.NDX"}, {"NUM", indexFolder + "/MNUM.NDX"}};
    }
    DatabaseBuilder builder;
    std::string error;
    if (!builder.begin(plan, error)) {
        std::fprintf(stderr, "bench: builder: %s\n", error.c_str());
        return false;
    }
    std::mt19937 random(42);
    std::vector<std::string> row(4);
    row[1] = "Springfield";
    for (int r = 1; r <= records; ++r) {
        row[0] = nameOf(random);
        row[2] = noteOf(r);
        row[3] = std::to_string(r);
        if (!builder.addRow(row, error)) {
            std::fprintf(stderr, "bench: builder: row %d: %s\n", r, error.c_str());
            return false;
        }
    }
    if (!builder.finish(error)) {
        std::fprintf(stderr, "bench: builder: %s\n", error.c_str());
        return false;
    }
    return true;
}

void measureMakeDb(const Files& files, int records) {
    const std::string out = files.folder + "/M" + std::to_string(records) + ".DBF";
    const ChildResult plain = runChild({"makedb", files.csv, out});
    // The baseline: sorting the keys of the two indexes, nothing else.
    std::vector<std::string> names, numbers;
    {
        std::mt19937 random(42);
        for (int r = 1; r <= records; ++r) {
            names.push_back(nameOf(random));
            numbers.push_back(std::to_string(r));
        }
    }
    const double sort = bestOf(1, [&] {
        std::sort(names.begin(), names.end());
        std::sort(numbers.begin(), numbers.end());
    });
    names = {};
    numbers = {};
    const ChildResult indexed =
        runChild({"makedb", "--index", "NAME=" + files.folder + "/MNAME.NDX", "--index",
                  "NUM=" + files.folder + "/MNUM.NDX", files.csv, out});
    if (plain.ok) {
        const double rate = double(records) / plain.seconds;
        addRow("makedb, no index", records, format("%.2f M rows/s", rate / 1e6),
               format("%.0f KiB peak", double(plain.peakKiB)), rate / 1e6, ">= 1 M rows/s",
               rate >= 1e6);
    } else {
        addRow("makedb, no index", records, "failed", "-", 0, ">= 1 M rows/s", false);
    }
    if (indexed.ok) {
        addRow("makedb, 2 indexes", records, format("%.2f s", indexed.seconds),
               format("%.2f s sort of keys", sort), indexed.seconds / sort, "-", true);
        addRow("makedb peak memory", records, format("%.0f MB", double(indexed.peakKiB) / 1024),
               "-", double(indexed.peakKiB) / 1024 / 256, "<= 256 MB",
               indexed.peakKiB <= 256 * 1024);
    } else {
        addRow("makedb, 2 indexes", records, "failed", "-", 0, "<= 256 MB", false);
    }
    const std::string count = std::to_string(records);
    const ChildResult direct = runChild({"builder", out, count});
    const ChildResult directIndexed = runChild({"builder", out, count, files.folder});
    if (direct.ok) {
        const double rate = double(records) / direct.seconds;
        addRow("builder, no index", records, format("%.2f M rows/s", rate / 1e6),
               format("%.0f KiB peak", double(direct.peakKiB)), rate / 1e6, ">= 1 M rows/s",
               rate >= 1e6);
    } else {
        addRow("builder, no index", records, "failed", "-", 0, ">= 1 M rows/s", false);
    }
    if (directIndexed.ok) {
        addRow("builder, 2 indexes", records, format("%.2f s", directIndexed.seconds),
               format("%.2f s sort of keys", sort), directIndexed.seconds / sort, "-", true);
        addRow("builder peak memory", records,
               format("%.0f MB", double(directIndexed.peakKiB) / 1024), "-",
               double(directIndexed.peakKiB) / 1024 / 256, "<= 256 MB",
               directIndexed.peakKiB <= 256 * 1024);
    } else {
        addRow("builder, 2 indexes", records, "failed", "-", 0, "<= 256 MB", false);
    }
    for (const std::string& path : {out, out.substr(0, out.size() - 4) + ".DBT",
                                    files.folder + "/MNAME.NDX", files.folder + "/MNUM.NDX"}) {
        ::unlink(path.c_str());
    }
}

int benchMain(int argc, char** argv) {
    std::vector<int> sizes = {100000, 1000000};
    bool makedb = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--large") {
            sizes.push_back(10000000);
        } else if (argument == "--no-makedb") {
            makedb = false;
        } else {
            std::fprintf(stderr,
                         "usage: tarnwell_bench [--large] [--no-makedb]\n"
                         "  --large      also 10,000,000 records (2 GB of table, made once)\n"
                         "  --no-makedb  leave out the tarnwell-makedb figures\n");
            return 2;
        }
    }
    if (sizes.size() == 2) {
        std::printf(
            "Tables of 10^5 and 10^6 records; --large adds 10^7 (2 GB, slow to make once).\n");
    }
    for (int records : sizes) {
        const Files files = filesFor(records, makedb);
        const int repeats = records >= 10000000 ? 2 : 5;
        measureWalk(files, records, repeats);
        if (records <= 1000000) measureIndex(files, records, repeats);
        if (makedb) measureMakeDb(files, records);
    }
    std::printf("\n%-20s %-5s %-16s %-24s %-7s %s\n", "work", "rows", "figure", "baseline", "ratio",
                "goal");
    for (const Row& row : rows) {
        std::printf("%-20s %-5s %-16s %-24s %-7s %s\n", row.work.c_str(), row.size.c_str(),
                    row.figure.c_str(), row.baseline.c_str(), row.ratio.c_str(), row.goal.c_str());
    }
    if (walkPeaks.size() > 1) {
        std::printf("\nwalk peak memory, smallest to largest table: %ld KiB to %ld KiB\n",
                    walkPeaks.front(), walkPeaks.back());
    }
    std::printf(
        "\nratio: keyword walk = walk speed / memmem speed; peak memory = walk peak / memmem "
        "peak;\nlatencies = time / baseline time; makedb = rows/s in millions, time / sort time, "
        "peak / 256 MB.\n");
    return 0;
}

}  // namespace
}  // namespace tarnwell

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        return tarnwell::childMain(argc - 2, argv + 2);
    }
    return tarnwell::benchMain(argc, argv);
}
