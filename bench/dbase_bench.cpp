// The dBASE engine's hot paths, each measured against a baseline in the same
// run, the two interleaved within every repeat (bench_table.h): the figures
// are medians, the ratio the median of the repeats' ratios.
//   keyword walk     the door's walk over every record (record, field,
//                    keyword search) against memmem over the file read with
//                    read(): the first walk of a visit (the table just
//                    opened) and a later walk of the same visit; beside them
//                    the bounds, memmem over a kept mapping and a memchr pass
//   walk memory      the walk in a process of its own: its own (anonymous)
//                    memory and peak resident memory after two walks,
//                    against the same figures of the memmem pass
//   seek + read      an index seek and the record it names, against a copy
//                    of one record from a kept mapping (and a pread of one);
//                    at 10^7 also against the seek at 10^6
//   step + read      an index step and its record, against the same pread
//   step + format    a step, its record and every field formatted as the
//                    record view shows it, against the same pread
//   result page      a seek and 18 steps, rows read and formatted, against
//                    19 preads
//   makedb           tarnwell-makedb's work in a process of its own, from a
//                    CSV with a date and a memo column (a memo on every
//                    fourth row): rows a second without indexes, and the
//                    time and peak memory with two indexes against a sort of
//                    their keys
//   builder          the same rows fed to DatabaseBuilder straight, without
//                    the CSV reader
//   door             start-up to the first byte and a caller's Enter to the
//                    last byte of the next screen (door_bench.cpp)
//   idle callers     200 callers at a prompt through tarnwell-serve: CPU,
//                    wake-ups and memory per caller (serve_idle_bench.cpp)
// on tables of 100,000 and 1,000,000 records of 200 bytes, and 10,000,000 with
// --large. The tables are made on demand under bench-data/ beside this program
// and kept for the next run.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_table.h"
#include "browser/keyword_search.h"
#include "browser/record_view.h"
#include "common/basic_text.h"
#include "dbase/dbase_library.h"
#include "dbase/dbase_writer.h"
#include "makedb/makedb_command.h"
#include "platform/posix_file_system.h"

namespace tarnwell {
namespace {

using namespace bench;

constexpr int kRecordLength = 200;
constexpr int kHeaderLength = 32 + 32 * 4 + 1;
constexpr int kNoteField = 3;
constexpr int kFieldCount = 4;
constexpr int kPageRows = 18;
constexpr int kMemoEvery = 4;  // a memo on every fourth row of the makedb input
const char kNeedle[] = "NEEDLE";  // in no record: every byte is searched
const std::string kLabels[kFieldCount] = {"Name: ", "City: ", "Note: ", "Number: "};

std::string nameOf(std::mt19937& random) {
    return "Name " + std::to_string(random() % 100000);
}

std::string noteOf(int record) {
    return "Note of record " + std::to_string(record) +
           " about the weather, the harvest and the price of corn in the valley";
}

std::string dateOf(int record) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + record % 120, 1 + record % 12,
                  1 + record % 28);
    return text;
}

std::string memoOf(int record) {
    if (record % kMemoEvery != 0) return {};
    return "Memo of record " + std::to_string(record) +
           ": the long story of the harvest, told by the miller to anyone who would listen.";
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
    append16(header, kHeaderLength);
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

// The CSV tarnwell-makedb reads: the table's rows with a date and a memo.
void writeCsv(const std::string& path, int records) {
    std::FILE* file = std::fopen((path + ".part").c_str(), "wb");
    std::fputs("NAME:C:30,CITY:C:20,NOTE:C:140,NUM:N:9,BORN:D,ABOUT:M\n", file);
    std::mt19937 random(42);
    for (int r = 1; r <= records; ++r) {
        std::fprintf(file, "%s,Springfield,\"%s\",%d,%s,\"%s\"\n", nameOf(random).c_str(),
                     noteOf(r).c_str(), r, dateOf(r).c_str(), memoOf(r).c_str());
    }
    std::fclose(file);
    std::rename((path + ".part").c_str(), path.c_str());
}

struct Files {
    std::string table, index, csv, folder;
};

std::string dataFolder() { return folderOfProgram() + "/bench-data"; }

Files namesFor(int records) {
    Files files;
    files.folder = dataFolder();
    const std::string base = files.folder + "/T" + std::to_string(records);
    files.table = base + ".DBF";
    files.index = base + ".NDX";
    files.csv = base + "M.CSV";
    return files;
}

long tableBytes(int records) { return kHeaderLength + long(records) * kRecordLength + 1; }

Files filesFor(int records, bool csv) {
    Files files = namesFor(records);
    ::mkdir(files.folder.c_str(), 0755);
    if (fileSize(files.table) != tableBytes(records)) {
        std::fprintf(stderr, "bench: making %s\n", files.table.c_str());
        writeTable(files.table, records);
    }
    if (fileSize(files.index) <= 0) {
        std::fprintf(stderr, "bench: making %s\n", files.index.c_str());
        writeIndex(files.index, records);
    }
    if (csv && fileSize(files.csv) <= 0) {
        std::fprintf(stderr, "bench: making %s\n", files.csv.c_str());
        writeCsv(files.csv, records);
    }
    return files;
}

// What the bench writes for `records` that is not there yet, and what
// tarnwell-makedb and the builder write while they run (their output, its
// memo file, indexes and sort runs; removed after each run), in bytes.
uint64_t bytesNeeded(int records, bool makedb) {
    const Files files = namesFor(records);
    const uint64_t n = uint64_t(records);
    uint64_t need = 0;
    if (fileSize(files.table) != tableBytes(records)) need += uint64_t(tableBytes(records));
    if (fileSize(files.index) <= 0) need += n * 18;
    if (makedb && fileSize(files.csv) <= 0) need += n * 220;
    if (makedb) need += n * (219 + 512 / kMemoEvery + 2 * 48 + 64);
    return need;
}

// --large: the free disk beside the bench must hold what the run writes.
bool enoughDisk(const std::vector<int>& sizes, bool makedb) {
    uint64_t total = 0;
    for (int records : sizes) total += bytesNeeded(records, makedb);
    ::mkdir(dataFolder().c_str(), 0755);
    struct statvfs about;
    if (::statvfs(dataFolder().c_str(), &about) != 0) return true;
    const uint64_t free = uint64_t(about.f_bavail) * about.f_frsize;
    const double gigabyte = 1e9;
    std::printf("Disk: this run needs about %.1f GB under %s (%.1f GB free).\n",
                double(total) / gigabyte, dataFolder().c_str(), double(free) / gigabyte);
    if (free < total) {
        std::fprintf(stderr,
                     "bench: not enough free disk for --large: about %.1f GB needed, %.1f GB "
                     "free under %s (the 10^7 table is 2 GB, its CSV 2.2 GB, and makedb writes "
                     "about 5 GB while it runs)\n",
                     double(total) / gigabyte, double(free) / gigabyte, dataFolder().c_str());
        return false;
    }
    return true;
}

// --- keyword walk -----------------------------------------------------------

// The door's walk (walkRecords, in stretches between its checks) over every
// record with a keyword that no record holds.
int64_t walkOnce(DbaseLibrary& library, int handle) {
    double count = 0;
    int fields = 0;
    library.TableInfo(handle, count, fields);
    const KeywordTest test(kNeedle, "", SearchMode::FirstOnly);
    int64_t found = 0;
    double position = 1;
    while (position <= count) {
        const WalkStretch stretch = walkRecords(library, handle, kNoteField, test, position, +1,
                                                kRecordsBetweenWalkChecks);
        if (stretch.status != 0 || stretch.found) {
            found += stretch.found;
            ++position;
        }
    }
    return found;
}

// The file read in 1 MiB blocks and searched with memmem.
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

// A file mapped whole and kept, its pages faulted in once.
class Mapping {
public:
    explicit Mapping(const std::string& path) {
        const int descriptor = ::open(path.c_str(), O_RDONLY);
        if (descriptor < 0) return;
        size_ = size_t(fileSize(path));
        void* at = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED | MAP_POPULATE, descriptor, 0);
        ::close(descriptor);
        if (at != MAP_FAILED) bytes_ = static_cast<const char*>(at);
    }
    ~Mapping() {
        if (bytes_ != nullptr) ::munmap(const_cast<char*>(bytes_), size_);
    }
    const char* bytes() const { return bytes_; }
    size_t size() const { return size_; }

private:
    const char* bytes_ = nullptr;
    size_t size_ = 0;
};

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
    long privateKiB = 0;
};

// Runs this program again as `--child ARGUMENTS...` and reads back the
// seconds and memory it prints: the figures are the child's alone.
ChildResult runChild(const std::vector<std::string>& arguments) {
    int pipe[2];
    ChildResult result;
    if (::pipe(pipe) != 0) return result;
    std::fflush(stdout);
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
                std::sscanf(output.c_str(), "%lf %ld %ld", &result.seconds, &result.peakKiB,
                            &result.privateKiB) == 3;
    return result;
}

bool buildDirect(const std::string& table, int records, const std::string& indexFolder);

// The child's side: one piece of work, then its time, VmHWM and its own
// (anonymous) resident memory on stdout. The table's pages a walk maps are
// the page cache's, shared and clean: VmHWM counts them, RssAnon does not.
int childMain(int argc, char** argv) {
    // A runaway child must not take the machine's memory with it.
    const rlimit limit{rlim_t(8) << 30, rlim_t(8) << 30};
    ::setrlimit(RLIMIT_AS, &limit);
    const std::string work = argc > 0 ? argv[0] : "";
    const auto start = bench::Clock::now();
    int64_t found = 0;
    long privateKiB = 0;
    if (work == "walk" && argc == 2) {
        // Two walks of one visit, the table still open when memory is read.
        PosixFileSystem files;
        DbaseLibrary library{files};
        int handle = 0;
        library.OpenTable(argv[1], handle);
        found = walkOnce(library, handle) + walkOnce(library, handle);
        privateKiB = statusKilobytes("RssAnon:");
    } else if (work == "memmem" && argc == 2) {
        found = memmemPass(argv[1]) + memmemPass(argv[1]);
        privateKiB = statusKilobytes("RssAnon:");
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
    if (privateKiB == 0) privateKiB = statusKilobytes("RssAnon:");
    std::printf("%.6f %ld %ld %lld\n", seconds, statusKilobytes("VmHWM:"), privateKiB,
                (long long)found);
    return 0;
}

std::vector<long> walkPrivate;  // KiB, smallest table first

void measureWalk(Table& table, const Files& files, int records, int repeats) {
    const std::string size = sizeName(records);
    int64_t sink = 0;
    memmemPass(files.table);  // into the page cache
    const double megabytes = double(records) * kRecordLength / 1e6;
    const auto readPass = [&] { return timed([&] { sink += memmemPass(files.table); }); };
    const auto speedRow = [&](const std::string& work, const Paired& p, double goal) {
        const double ratio = p.ratio > 0 ? 1 / p.ratio : 0;
        table.add(work, size, format("%.0f MB/s", megabytes / p.work),
                  format("%.0f MB/s memmem read()", megabytes / p.baseline), ratio,
                  goal > 0 ? format(">= %.2fx", goal) : "bound", goal <= 0 || ratio >= goal);
    };

    PosixFileSystem fileSystem;
    // The table opened (and closed) outside the time: the first walk itself.
    const Paired first = measurePaired(repeats, readPass, [&] {
        DbaseLibrary library{fileSystem};
        int handle = 0;
        library.OpenTable(files.table, handle);
        return timed([&] { sink += walkOnce(library, handle); });
    });
    speedRow("walk, first of visit", first, 1.4);
    {
        DbaseLibrary library{fileSystem};
        int handle = 0;
        library.OpenTable(files.table, handle);
        sink += walkOnce(library, handle);
        const Paired later = measurePaired(
            repeats, readPass, [&] { return timed([&] { sink += walkOnce(library, handle); }); });
        speedRow("walk, later in visit", later, 2.5);
    }
    {
        const Mapping mapping(files.table);
        if (mapping.bytes() != nullptr) {
            const Paired mapped = measurePaired(repeats, readPass, [&] {
                return timed([&] {
                    sink += ::memmem(mapping.bytes(), mapping.size(), kNeedle,
                                     sizeof kNeedle - 1) != nullptr;
                });
            });
            speedRow("memmem over mapping", mapped, 0);
            const Paired scan = measurePaired(repeats, readPass, [&] {
                return timed(
                    [&] { sink += ::memchr(mapping.bytes(), 0xFF, mapping.size()) != nullptr; });
            });
            speedRow("memchr over mapping", scan, 0);
        }
    }
    const ChildResult walk = runChild({"walk", files.table});
    const ChildResult base = runChild({"memmem", files.table});
    if (walk.ok && base.ok) {
        walkPrivate.push_back(walk.privateKiB);
        table.add("walk own memory", size, format("%.0f KiB anon", double(walk.privateKiB)),
                  format("%.0f KiB memmem read()", double(base.privateKiB)),
                  double(walk.privateKiB) / double(std::max(base.privateKiB, 1L)),
                  "flat (+1 MiB)", walk.privateKiB <= walkPrivate.front() + 1024);
        // Not a goal: with the table's pages mapped for the visit it grows
        // with the table (the page cache's pages, reclaimable).
        table.add("walk peak resident", size, format("%.0f KiB", double(walk.peakKiB)),
                  format("%.0f KiB memmem read()", double(base.peakKiB)),
                  double(walk.peakKiB) / double(std::max(base.peakKiB, 1L)),
                  "- (counts file pages)", true);
    } else {
        table.failed("walk memory", size, "child failed", "flat");
    }
    if (sink == 42) std::puts("");
}

// --- index ------------------------------------------------------------------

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

off_t recordOffset(uint32_t record) { return kHeaderLength + off_t(record - 1) * kRecordLength; }

// One table and its index, open as the door holds them, with the baselines'
// own descriptor and mapping of the table.
class IndexSide {
public:
    IndexSide(const Files& files, int records)
        : records_(records), probes_(probesFor(records, 100000)), mapping_(files.table) {
        ok_ = library_.OpenTable(files.table, table_) == 0 &&
              library_.OpenIndex(files.index, index_, keyLength_) == 0 &&
              mapping_.bytes() != nullptr;
        descriptor_ = ::open(files.table.c_str(), O_RDONLY);
        if (!ok_) return;
        // Warm: the index read through once, the probes' records and keys
        // touched by both sides.
        std::string key;
        double number = 0;
        for (key.clear(); library_.IndexMove(index_, key, +1, number) == 0;) sink_ += int64_t(number);
        seekNanoseconds();
        copyNanoseconds();
        preadNanoseconds();
    }
    ~IndexSide() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    bool ok() const { return ok_; }
    int records() const { return records_; }

    double seekNanoseconds() {
        const double seconds = timed([&] {
            for (const std::string& k : probes_.keys) {
                key_ = k;
                if (library_.IndexMove(index_, key_, 0, number_) == 0 &&
                    library_.ReadRecord(table_, number_, record_) == 0) {
                    sink_ += record_[1];
                }
            }
        });
        return seconds * 1e9 / double(probes_.keys.size());
    }

    // A copy of one record at a random place from the kept mapping.
    double copyNanoseconds() {
        const double seconds = timed([&] {
            for (uint32_t r : probes_.records) {
                record_.assign(mapping_.bytes() + recordOffset(r), kRecordLength);
                sink_ += record_[1];
            }
        });
        return seconds * 1e9 / double(probes_.records.size());
    }

    // A pread of one record at a random place: the floor of a record shown.
    double preadNanoseconds() {
        char record[kRecordLength];
        const double seconds = timed([&] {
            for (uint32_t r : probes_.records) {
                sink_ += ::pread(descriptor_, record, sizeof record, recordOffset(r));
            }
        });
        return seconds * 1e9 / double(probes_.records.size());
    }

    double stepNanoseconds(bool formatted) {
        const size_t steps = probes_.keys.size();
        key_ = probes_.keys[0];
        library_.IndexMove(index_, key_, 0, number_);
        const double seconds = timed([&] {
            for (size_t i = 0; i < steps; ++i) {
                if (library_.IndexMove(index_, key_, +1, number_) != 0) {
                    key_.clear();
                    library_.IndexMove(index_, key_, 0, number_);
                }
                if (formatted) {
                    sink_ += int64_t(formatRecord().size());
                } else if (library_.ReadRecord(table_, number_, record_) == 0) {
                    sink_ += record_[1];
                }
            }
        });
        return seconds * 1e9 / double(steps);
    }

    // A seek and 18 steps, each row's fields read and formatted.
    double pageMicroseconds() {
        const size_t pages = 5000;
        std::string row, text;
        char cell[160];
        const double seconds = timed([&] {
            for (size_t p = 0; p < pages; ++p) {
                key_ = probes_.keys[p];
                int status = library_.IndexMove(index_, key_, 0, number_);
                for (int r = 0; r < kPageRows && status == 0; ++r) {
                    if (library_.ReadRecord(table_, number_, record_) == 0) {
                        row.clear();
                        for (int f = 1; f <= kFieldCount; ++f) {
                            if (library_.GetField(table_, f, record_, text) != 0) continue;
                            std::snprintf(cell, sizeof cell, "%-.*s ", 40, text.c_str());
                            row += cell;
                        }
                        sink_ += int64_t(row.size());
                    }
                    status = library_.IndexMove(index_, key_, +1, number_);
                }
            }
        });
        return seconds * 1e6 / double(pages);
    }

private:
    // Every field of the current record as the record view shows it: the
    // stored text after its label, cut to the line when it is too long.
    const std::string& formatRecord() {
        shown_.clear();
        std::string_view record, field;
        if (library_.ViewRecord(table_, number_, record) != 0) return shown_;
        for (int f = 1; f <= kFieldCount; ++f) {
            if (library_.ViewField(table_, f, record, field) != 0) continue;
            std::string text = kLabels[f - 1];
            text += field;
            if (text.size() > size_t(kLastTextColumn)) {
                text = trimLeadingBlanks(text);
                while (text.size() > size_t(kLastTextColumn) && text.back() == ' ') text.pop_back();
            }
            shown_ += text;
        }
        return shown_;
    }

    PosixFileSystem fileSystem_;
    DbaseLibrary library_{fileSystem_};
    int records_;
    Probes probes_;
    Mapping mapping_;
    int descriptor_ = -1;
    int table_ = 0, index_ = 0, keyLength_ = 0;
    bool ok_ = false;
    std::string key_, record_, shown_;
    double number_ = 0;
    int64_t sink_ = 0;
};

void measureIndex(Table& table, IndexSide& side, int repeats) {
    const std::string size = sizeName(side.records());
    const Paired seek = measurePaired(
        repeats, [&] { return side.copyNanoseconds(); }, [&] { return side.seekNanoseconds(); });
    table.add("seek + read", size, format("%.0f ns", seek.work),
              format("%.0f ns copy from mapping", seek.baseline), seek.ratio, "<= 20.00x",
              seek.ratio <= 20);
    const Paired seekRead = measurePaired(
        repeats, [&] { return side.preadNanoseconds(); }, [&] { return side.seekNanoseconds(); });
    table.add("seek + read", size, format("%.0f ns", seekRead.work),
              format("%.0f ns pread", seekRead.baseline), seekRead.ratio, "<= 3000 ns",
              seekRead.work <= 3000);
    const Paired step = measurePaired(
        repeats, [&] { return side.preadNanoseconds(); }, [&] { return side.stepNanoseconds(false); });
    table.add("step + read", size, format("%.0f ns", step.work),
              format("%.0f ns pread", step.baseline), step.ratio, "<= 1000 ns", step.work <= 1000);
    const Paired shown = measurePaired(
        repeats, [&] { return side.preadNanoseconds(); }, [&] { return side.stepNanoseconds(true); });
    table.add("step + format", size, format("%.0f ns", shown.work),
              format("%.0f ns pread", shown.baseline), shown.ratio, "<= 1000 ns",
              shown.work <= 1000);
    const Paired page = measurePaired(
        repeats, [&] { return side.preadNanoseconds() * (kPageRows + 1) / 1000; },
        [&] { return side.pageMicroseconds(); });
    table.add("result page", size, format("%.1f us", page.work),
              format("%.1f us 19 preads", page.baseline), page.ratio, "<= 50 us",
              page.work <= 50);
}

// The seek at 10^7 against the seek at 10^6, interleaved.
void measureSeekGrowth(Table& table, IndexSide& smaller, IndexSide& larger, int repeats) {
    const Paired growth = measurePaired(
        repeats, [&] { return smaller.seekNanoseconds(); }, [&] { return larger.seekNanoseconds(); });
    table.add("seek + read", sizeName(larger.records()), format("%.0f ns", growth.work),
              format("%.0f ns seek at ", growth.baseline) + sizeName(smaller.records()),
              growth.ratio, "<= 1.30x", growth.ratio <= 1.3);
}

// --- makedb -----------------------------------------------------------------

// Appends the decimal digits of `value`.
void appendDecimal(std::string& text, uint32_t value) {
    char digits[10];
    size_t count = 0;
    do {
        digits[sizeof digits - ++count] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    text.append(digits + sizeof digits - count, count);
}

void appendTwoDigits(std::string& text, int value) {
    text.push_back(char('0' + value / 10));
    text.push_back(char('0' + value % 10));
}

// The values of writeCsv's row `record` (nameOf, noteOf, dateOf, memoOf),
// written into the strings of `row`, which keep their memory from row to
// row: so that the builder's figure is the builder's and not the making of
// its input.
void makeRow(std::vector<std::string>& row, int record, std::mt19937& random) {
    row[0].assign("Name ");
    appendDecimal(row[0], uint32_t(random() % 100000));
    row[2].assign("Note of record ");
    appendDecimal(row[2], uint32_t(record));
    row[2].append(" about the weather, the harvest and the price of corn in the valley");
    row[3].clear();
    appendDecimal(row[3], uint32_t(record));
    row[4].clear();
    appendDecimal(row[4], uint32_t(1900 + record % 120));
    row[4].push_back('-');
    appendTwoDigits(row[4], 1 + record % 12);
    row[4].push_back('-');
    appendTwoDigits(row[4], 1 + record % 28);
    row[5].clear();
    if (record % kMemoEvery == 0) {
        row[5].assign("Memo of record ");
        appendDecimal(row[5], uint32_t(record));
        row[5].append(
            ": the long story of the harvest, told by the miller to anyone who would listen.");
    }
}

// The rows of writeCsv, made as they are needed and fed to DatabaseBuilder;
// with indexes on NAME and NUM when `indexFolder` is not empty.
bool buildDirect(const std::string& table, int records, const std::string& indexFolder) {
    DatabaseSpec plan;
    plan.tablePath = table;
    plan.fields = {{"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0}, {"NOTE", 'C', 140, 0},
                   {"NUM", 'N', 9, 0},   {"BORN", 'D', 8, 0},  {"ABOUT", 'M', 10, 0}};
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
    std::vector<std::string> row(6);
    row[1] = "Springfield";
    for (int r = 1; r <= records; ++r) {
        makeRow(row, r, random);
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

void addRate(Table& table, const std::string& work, int records, const ChildResult& run) {
    if (!run.ok) return table.failed(work, sizeName(records), "the run failed", ">= 1 M rows/s");
    const double rate = double(records) / run.seconds;
    table.add(work, sizeName(records), format("%.2f M rows/s", rate / 1e6), "1 M rows/s",
              rate / 1e6, ">= 1.00x", rate >= 1e6);
}

void addIndexed(Table& table, const std::string& work, int records, const ChildResult& run,
                double sort) {
    if (!run.ok) return table.failed(work, sizeName(records), "the run failed", "<= 256 MB");
    table.add(work + ", 2 indexes", sizeName(records), format("%.2f s", run.seconds),
              format("%.2f s sort of keys", sort), run.seconds / sort, "-", true);
    table.add(work + " peak memory", sizeName(records),
              format("%.0f MB", double(run.peakKiB) / 1024), "256 MB",
              double(run.peakKiB) / 1024 / 256, "<= 1.00x", run.peakKiB <= 256 * 1024);
}

void measureMakeDb(Table& table, const Files& files, int records) {
    const std::string out = files.folder + "/M" + std::to_string(records) + ".DBF";
    const std::string nameIndex = files.folder + "/MNAME.NDX";
    const std::string numberIndex = files.folder + "/MNUM.NDX";
    const auto removeOutput = [&] {
        for (const std::string& path : {out, out.substr(0, out.size() - 4) + ".DBT", nameIndex,
                                        numberIndex}) {
            ::unlink(path.c_str());
        }
    };
    const ChildResult plain = runChild({"makedb", files.csv, out});
    removeOutput();
    // The baseline: sorting the keys of the two indexes, nothing else.
    std::vector<std::string> names, numbers;
    {
        std::mt19937 random(42);
        for (int r = 1; r <= records; ++r) {
            names.push_back(nameOf(random));
            numbers.push_back(std::to_string(r));
        }
    }
    const double sort = timed([&] {
        std::sort(names.begin(), names.end());
        std::sort(numbers.begin(), numbers.end());
    });
    names = {};
    numbers = {};
    const ChildResult indexed = runChild(
        {"makedb", "--index", "NAME=" + nameIndex, "--index", "NUM=" + numberIndex, files.csv, out});
    removeOutput();
    addRate(table, "makedb, no index", records, plain);
    addIndexed(table, "makedb", records, indexed, sort);
    const std::string count = std::to_string(records);
    const ChildResult direct = runChild({"builder", out, count});
    removeOutput();
    const ChildResult directIndexed = runChild({"builder", out, count, files.folder});
    removeOutput();
    addRate(table, "builder, no index", records, direct);
    addIndexed(table, "builder", records, directIndexed, sort);
}

int benchMain(int argc, char** argv) {
    std::vector<int> sizes = {100000, 1000000};
    bool makedb = true, door = true;
    bool idle = true;
    std::string only;  // --only=walk|index|idle: the one part wanted
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--large") {
            sizes.push_back(10000000);
        } else if (argument == "--no-makedb") {
            makedb = false;
        } else if (argument == "--no-door") {
            door = idle = false;
        } else if (argument == "--door-only") {
            sizes.clear();
        } else if (argument == "--only=walk" || argument == "--only=index") {
            only = argument.substr(7);
            makedb = door = idle = false;
        } else if (argument == "--only=idle") {
            sizes.clear();
            door = false;
        } else {
            std::fprintf(stderr,
                         "usage: tarnwell_bench [--large] [--no-makedb] [--no-door] [--door-only]\n"
                         "                      [--only=walk|--only=index|--only=idle]\n"
                         "  --large      also 10,000,000 records (2 GB of table, made once;\n"
                         "               the free disk is checked first)\n"
                         "  --no-makedb  leave out the tarnwell-makedb figures\n"
                         "  --no-door    leave out the door visits over loopback\n"
                         "  --door-only  the door visits alone\n"
                         "  --only=walk  the keyword walk alone; --only=index the index alone;\n"
                         "  --only=idle  the callers waiting at a prompt alone\n");
            return 2;
        }
    }
    if (sizes.empty()) {
        makedb = false;
    } else if (sizes.size() == 2) {
        std::printf(
            "Tables of 10^5 and 10^6 records; --large adds 10^7 (2 GB, slow to make once).\n");
    } else if (!enoughDisk(sizes, makedb)) {
        return 1;
    }
    std::fflush(stdout);
    Table table;
    std::map<int, std::unique_ptr<IndexSide>> sides;
    for (int records : sizes) {
        const Files files = filesFor(records, makedb);
        const int repeats = records >= 10000000 ? 3 : 5;
        if (only != "index") measureWalk(table, files, records, repeats);
        if (only == "walk") continue;
        auto side = std::make_unique<IndexSide>(files, records);
        if (!side->ok()) {
            table.failed("seek + read", sizeName(records), "cannot open the files", "-");
            continue;
        }
        measureIndex(table, *side, repeats);
        if (records == 1000000 || records == 10000000) sides[records] = std::move(side);
    }
    if (sides.count(1000000) != 0 && sides.count(10000000) != 0) {
        measureSeekGrowth(table, *sides[1000000], *sides[10000000], 5);
    }
    sides.clear();
    if (makedb) {
        for (int records : sizes) measureMakeDb(table, filesFor(records, true), records);
    }
    if (door) measureDoor(table, 11);
    if (idle) measureIdleCallers(table);
    table.print();
    if (walkPrivate.size() > 1) {
        std::printf("\nwalk own memory, smallest to largest table: %ld KiB to %ld KiB\n",
                    walkPrivate.front(), walkPrivate.back());
    }
    std::printf(
        "\nEvery figure is the median of repeats that ran the work and its baseline side by "
        "side;\nratio: the median of the repeats' ratios; for speeds (MB/s, rows/s) figure / "
        "baseline,\nfor times baseline multiples (less is better), for memory figure / "
        "baseline.\n%d goal(s) not met.\n",
        table.notMet());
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
