// The dBASE engine's hot paths, each measured against a baseline in the same
// run, the two interleaved within every repeat (bench_table.h): the figures
// are medians, the ratio the median of the repeats' ratios.
//   keyword walk     the door's walk over every record (record, field,
//                    keyword search): the first walk of a visit in a fresh
//                    process that opens the table, against a fresh process
//                    that searches the file read with read() with memmem; a
//                    later walk of the same visit against that memmem pass
//                    and against a memchr pass over a kept mapping (the bound)
//   walk memory      the walk in a process of its own: its own (anonymous)
//                    memory and peak resident memory after two walks,
//                    against the same figures of the memmem pass
//   seek + read      an index seek and the record it names, against a binary
//                    search over the same keys in memory and a copy of the
//                    record from a kept mapping (the floor), and a pread
//   step + read      an index step and its record, against the same pread
//   step + format    a step and its record shown through the door's own
//                    record view (browser/record_view.h), against the pread
//   result page      a seek and 18 steps, rows read and formatted, against
//                    19 preads
//   makedb           tarnwell-makedb's work in a process of its own, from a
//                    CSV with a date and a memo column (a memo on every
//                    fourth row), without indexes and with two, against the
//                    durable write (write and fsync, as dd conv=fsync) of as
//                    many bytes as it wrote; and its peak memory
//   builder          the same rows fed to DatabaseBuilder straight, without
//                    the CSV reader
//   door             start-up to the first byte and a caller's Enter to the
//                    last byte of the next screen (door_bench.cpp)
//   serve            tarnwell-serve under socket activation: connect to
//                    title for a client that answers and one that does not,
//                    against sh -c echo started the same way; 200 callers
//                    at a prompt: CPU, wake-ups and memory per caller; a new
//                    caller's connect to title while they wait, against none
//                    waiting (serve_title_bench.cpp, serve_idle_bench.cpp)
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
#include "console/headless_console.h"
#include "dbase/dbase_library.h"
#include "dbase/dbase_writer.h"
#include "door/door.h"
#include "files/posix_file_system.h"
#include "makedb/makedb_command.h"
#include "platform/linux_platform.h"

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

// What the disk takes durably, as dd ... conv=fsync writes it: `bytes`
// bytes to a new file `path` in writes of 1 MiB, then fsync.
bool writeDurably(const std::string& path, uint64_t bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    std::vector<char> block(1 << 20);
    for (size_t k = 0; k < block.size(); ++k) block[k] = char(' ' + k % 95);
    bool ok = true;
    for (uint64_t left = bytes; left > 0 && ok;) {
        const size_t size = size_t(std::min<uint64_t>(left, block.size()));
        const ssize_t written = ::write(descriptor, block.data(), size);
        ok = written == ssize_t(size);
        left -= size;
    }
    ok = ::fsync(descriptor) == 0 && ok;
    return ::close(descriptor) == 0 && ok;
}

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
    } else if (work == "first-walk" && argc == 2) {
        // A visit's first walk: the table opened, then walked once.
        PosixFileSystem files;
        DbaseLibrary library{files};
        int handle = 0;
        library.OpenTable(argv[1], handle);
        found = walkOnce(library, handle);
    } else if (work == "first-memmem" && argc == 2) {
        found = memmemPass(argv[1]);
    } else if (work == "durable" && argc == 3) {
        if (!writeDurably(argv[1], std::strtoull(argv[2], nullptr, 10))) return 1;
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
    if (work == "durable") ::unlink(argv[1]);
    if (privateKiB == 0) privateKiB = statusKilobytes("RssAnon:");
    std::printf("%.6f %ld %ld %lld\n", seconds, statusKilobytes("VmHWM:"), privateKiB,
                (long long)found);
    return 0;
}

std::vector<long> walkPrivate;  // KiB, smallest table first

// A child's seconds for measurePaired; a failed run is noted in `failed`.
double childSeconds(const std::vector<std::string>& arguments, bool& failed) {
    const ChildResult run = runChild(arguments);
    failed = failed || !run.ok;
    return run.ok ? run.seconds : 0;
}

void measureWalk(Table& table, const Files& files, int records, int repeats) {
    const std::string size = sizeName(records);
    int64_t sink = 0;
    memmemPass(files.table);  // into the page cache
    const double megabytes = double(records) * kRecordLength / 1e6;
    const auto readPass = [&] { return timed([&] { sink += memmemPass(files.table); }); };
    const auto speedRow = [&](const std::string& work, const Paired& p, const std::string& base,
                              double goal) {
        const double ratio = p.ratio > 0 ? 1 / p.ratio : 0;
        const std::string figure = format("%.0f MB/s", megabytes / p.work);
        const std::string baseline = format("%.0f MB/s ", megabytes / p.baseline) + base;
        // Against the bound there is no goal: how near the walk comes to it.
        if (goal <= 0) return table.unjudged(work, size, figure, baseline, ratio, "- (the bound)");
        table.add(work, size, figure, baseline, ratio, format(">= %.2fx", goal), ratio >= goal);
    };

    // The first walk of a visit: a fresh process opens the table and walks
    // once, against a fresh process that reads the file and searches it.
    bool failed = false;
    const Paired first = measurePaired(
        std::max(repeats, 5),
        [&] {
            return childSeconds({"first-memmem", files.table}, failed);
        },
        [&] {
            return childSeconds({"first-walk", files.table}, failed);
        });
    if (failed) {
        table.failed("walk, first of visit", size, "a child failed", ">= 1.40x");
    } else {
        speedRow("walk, first of visit", first, "memmem read()", 1.4);
    }
    PosixFileSystem fileSystem;
    DbaseLibrary library{fileSystem};
    int handle = 0;
    library.OpenTable(files.table, handle);
    sink += walkOnce(library, handle);
    const auto laterWalk = [&] { return timed([&] { sink += walkOnce(library, handle); }); };
    speedRow("walk, later in visit", measurePaired(repeats, readPass, laterWalk), "memmem read()",
             2.5);
    // The bound: a pass of memchr over a mapping kept, its pages in place.
    const Mapping mapping(files.table);
    if (mapping.bytes() != nullptr) {
        const auto scan = [&] {
            return timed(
                [&] { sink += ::memchr(mapping.bytes(), 0xFF, mapping.size()) != nullptr; });
        };
        speedRow("walk, later in visit", measurePaired(repeats, scan, laterWalk), "memchr mapping",
                 0);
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
        table.report("walk peak resident", size, format("%.0f KiB", double(walk.peakKiB)),
                     format("%.0f KiB memmem read()", double(base.peakKiB)));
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

// The index's keys in memory, sorted, with their records: a binary search
// over them is the floor of a seek.
class KeysInMemory {
public:
    explicit KeysInMemory(int records) {
        entries_.reserve(size_t(records));
        for (int i = 0; i < records; ++i) {
            const std::string key = indexKey(i, records);
            entries_.push_back({bigEndianKey(key), uint32_t(i + 1)});
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.key != b.key ? a.key < b.key : a.record < b.record;
        });
    }
    // The record of the first entry of `key` (8 bytes), or 0.
    uint32_t find(const std::string& key) const {
        const uint64_t wanted = bigEndianKey(key);
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), wanted,
                                         [](const Entry& e, uint64_t k) { return e.key < k; });
        return at != entries_.end() && at->key == wanted ? at->record : 0;
    }

private:
    struct Entry {
        uint64_t key;
        uint32_t record;
    };
    static uint64_t bigEndianKey(const std::string& key) {
        uint64_t word = 0;
        std::memcpy(&word, key.data(), std::min<size_t>(8, key.size()));
        return __builtin_bswap64(word);
    }
    std::vector<Entry> entries_;
};

// The caller's line of a visit that the bench holds: remote, the carrier
// always there, every byte taken and counted.
class CountingLine : public CallerLine {
public:
    bool remote() const override { return true; }
    bool carrierPresent() override { return true; }
    void send(std::string_view bytes) override { sent += bytes.size(); }
    uint64_t sent = 0;
};

// A door's visit on the table, as far as its record view needs one: the
// table open, a layout of the four fields (LAYOUT.DSP beside the table), a
// remote caller with ANSI colour and the sysop's screen mirrored.
class RecordViewDoor {
public:
    explicit RecordViewDoor(const Files& files) : platform_(std::make_unique<HeadlessConsole>()) {
        const std::string layout = files.folder + "/LAYOUT.DSP";
        std::ofstream(layout) << "0,1,1,\"The record\"\r\n1,3,1,\"" << kLabels[0]
                              << "\"\r\n2,4,1,\"" << kLabels[1] << "\"\r\n3,5,1,\"" << kLabels[2]
                              << "\"\r\n4,7,1,\"" << kLabels[3] << "\"\r\n";
        auto line = std::make_unique<CountingLine>();
        line_ = line.get();
        door_.line = std::move(line);
        door_.session.ansiOutput = true;
        door_.session.caller.localDisplay = -1;
        search_.layoutFile = layout;
        ok_ = door_.dbase.OpenTable(files.table, door_.database.tableHandle) == 0;
    }
    bool ok() const { return ok_; }
    // Shows `record` as a browse step does; the bytes the caller got.
    uint64_t show(double record) {
        recordView(door_, record, search_);
        return line_->sent;
    }

private:
    LinuxPlatform platform_;
    Door door_{platform_.platform()};
    CountingLine* line_ = nullptr;
    ChosenSearch search_;
    bool ok_ = false;
};

// One table and its index, open as the door holds them, with the baselines'
// own descriptor, mapping and keys in memory, and a door's record view.
class IndexSide {
public:
    IndexSide(const Files& files, int records)
        : records_(records),
          probes_(probesFor(records, 100000)),
          mapping_(files.table),
          keys_(records),
          view_(files) {
        ok_ = library_.OpenTable(files.table, table_) == 0 &&
              library_.OpenIndex(files.index, index_, keyLength_) == 0 &&
              mapping_.bytes() != nullptr && view_.ok();
        descriptor_ = ::open(files.table.c_str(), O_RDONLY);
        if (!ok_) return;
        // Warm: the index read through once, the probes' records and keys
        // touched by both sides.
        std::string key;
        double number = 0;
        for (key.clear(); library_.IndexMove(index_, key, +1, number) == 0;) sink_ += int64_t(number);
        seekNanoseconds();
        floorNanoseconds();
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

    // The floor of a seek: the same keys found by a binary search in
    // memory, and each record copied from the kept mapping.
    double floorNanoseconds() {
        const double seconds = timed([&] {
            for (const std::string& k : probes_.keys) {
                const uint32_t record = keys_.find(k);
                if (record == 0) continue;
                record_.assign(mapping_.bytes() + recordOffset(record), kRecordLength);
                sink_ += record_[1];
            }
        });
        return seconds * 1e9 / double(probes_.keys.size());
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

    // Steps through the index from a probe's key; with `shown`, each record
    // goes through the door's record view, else it is read.
    double stepNanoseconds(bool shown) {
        const size_t steps = shown ? probes_.keys.size() / 10 : probes_.keys.size();
        key_ = probes_.keys[0];
        library_.IndexMove(index_, key_, 0, number_);
        const double seconds = timed([&] {
            for (size_t i = 0; i < steps; ++i) {
                if (library_.IndexMove(index_, key_, +1, number_) != 0) {
                    key_.clear();
                    library_.IndexMove(index_, key_, 0, number_);
                }
                if (shown) {
                    sink_ += int64_t(view_.show(number_));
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
    PosixFileSystem fileSystem_;
    DbaseLibrary library_{fileSystem_};
    int records_;
    Probes probes_;
    Mapping mapping_;
    KeysInMemory keys_;
    RecordViewDoor view_;
    int descriptor_ = -1;
    int table_ = 0, index_ = 0, keyLength_ = 0;
    bool ok_ = false;
    std::string key_, record_;
    double number_ = 0;
    int64_t sink_ = 0;
};

void measureIndex(Table& table, IndexSide& side, int repeats) {
    const std::string size = sizeName(side.records());
    const Paired seek = measurePaired(
        repeats, [&] { return side.floorNanoseconds(); }, [&] { return side.seekNanoseconds(); });
    table.add("seek + read", size, format("%.0f ns", seek.work),
              format("%.0f ns search in memory", seek.baseline), seek.ratio, "<= 3.00x",
              seek.ratio <= 3);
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
    table.add("step + format", size, format("%.1f us", shown.work / 1000),
              format("%.0f ns pread", shown.baseline), shown.ratio, "<= 20 us",
              shown.work <= 20000);
    const Paired page = measurePaired(
        repeats, [&] { return side.preadNanoseconds() * (kPageRows + 1) / 1000; },
        [&] { return side.pageMicroseconds(); });
    table.add("result page", size, format("%.1f us", page.work),
              format("%.1f us 19 preads", page.baseline), page.ratio, "<= 50 us",
              page.work <= 50);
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

// The bytes of the files at `paths` that are there.
uint64_t bytesOf(const std::vector<std::string>& paths) {
    uint64_t bytes = 0;
    for (const std::string& path : paths) bytes += uint64_t(std::max(0L, fileSize(path)));
    return bytes;
}

// One kind of run (tarnwell-makedb or the builder, with or without the two
// indexes) against the disk: each repeat writes the bytes the run wrote,
// durably as dd ... conv=fsync does, and times the run, the two side by
// side; the peak memory of the runs beside it. The goal holds at 10^7 rows
// on 4 processors or more.
void measureAgainstDisk(Table& table, const std::string& work, int records,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>& outputs, const std::string& folder,
                        double goal, int repeats, bool memoryRow) {
    const auto removeOutput = [&] {
        for (const std::string& path : outputs) ::unlink(path.c_str());
    };
    const std::string size = sizeName(records);
    const std::string goalText = format("<= %.2fx", goal);
    // A first run: the bytes it writes, and the disk and caches warmed alike.
    const ChildResult first = runChild(arguments);
    const uint64_t bytes = bytesOf(outputs);
    removeOutput();
    if (!first.ok || bytes == 0) return table.failed(work, size, "the run failed", goalText);
    bool failed = false;
    long peakKiB = first.peakKiB;
    const std::string scratch = folder + "/DURABLE.TMP";
    const Paired paired = measurePaired(
        repeats,
        [&] {
            return childSeconds({"durable", scratch, std::to_string(bytes)}, failed);
        },
        [&] {
            const ChildResult run = runChild(arguments);
            removeOutput();
            failed = failed || !run.ok;
            peakKiB = std::max(peakKiB, run.peakKiB);
            return run.ok ? run.seconds : 0;
        });
    if (failed) return table.failed(work, size, "a run failed", goalText);
    const std::string figure =
        format("%.2f s", paired.work) + format(" %.2fM rows/s", records / paired.work / 1e6);
    const std::string baseline =
        format("%.2f s", paired.baseline) + format(" %.2f GB write+fsync", double(bytes) / 1e9);
    const unsigned processors = buildThreads(0);
    if (records < 10000000) {
        table.unjudged(work, size, figure, baseline, paired.ratio, goalText.substr(3) + " at 10^7");
    } else if (processors < 4) {
        table.unjudged(
            work, size, figure, baseline, paired.ratio,
            "n/a: " + std::to_string(processors) + " processors (" + goalText + " on 4 or more)");
    } else {
        table.add(work, size, figure, baseline, paired.ratio, goalText, paired.ratio <= goal);
    }
    if (memoryRow) {
        table.add(work.substr(0, work.find(',')) + " peak memory", size,
                  format("%.0f MB", double(peakKiB) / 1024), "256 MB", double(peakKiB) / 1024 / 256,
                  "<= 1.00x", peakKiB <= 256 * 1024);
    }
}

void measureMakeDb(Table& table, const Files& files, int records) {
    const int repeats = 3;
    const std::string out = files.folder + "/M" + std::to_string(records) + ".DBF";
    const std::string memo = out.substr(0, out.size() - 4) + ".DBT";
    const std::string nameIndex = files.folder + "/MNAME.NDX";
    const std::string numberIndex = files.folder + "/MNUM.NDX";
    const std::vector<std::string> plain{out, memo};
    const std::vector<std::string> indexed{out, memo, nameIndex, numberIndex};
    const std::string count = std::to_string(records);
    measureAgainstDisk(table, "makedb, no index", records, {"makedb", files.csv, out}, plain,
                       files.folder, 1.5, repeats, false);
    measureAgainstDisk(
        table, "makedb, 2 indexes", records,
        {"makedb", "--index", "NAME=" + nameIndex, "--index", "NUM=" + numberIndex, files.csv, out},
        indexed, files.folder, 2.0, repeats, true);
    measureAgainstDisk(table, "builder, no index", records, {"builder", out, count}, plain,
                       files.folder, 1.5, repeats, false);
    measureAgainstDisk(table, "builder, 2 indexes", records, {"builder", out, count, files.folder},
                       indexed, files.folder, 2.0, repeats, true);
}

int benchMain(int argc, char** argv) {
    std::vector<int> sizes = {100000, 1000000};
    bool makedb = true, door = true, serve = true;
    std::string only;  // --only=walk|index|makedb|serve|idle: the one part wanted
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--large") {
            sizes.push_back(10000000);
        } else if (argument == "--no-makedb") {
            makedb = false;
        } else if (argument == "--no-door") {
            door = serve = false;
        } else if (argument == "--door-only") {
            sizes.clear();
        } else if (argument == "--only=walk" || argument == "--only=index") {
            only = argument.substr(7);
            makedb = door = serve = false;
        } else if (argument == "--only=makedb") {
            only = "makedb";
            door = serve = false;
        } else if (argument == "--only=serve" || argument == "--only=idle") {
            only = argument.substr(7);
            sizes.clear();
            door = false;
        } else {
            std::fprintf(
                stderr,
                "usage: tarnwell_bench [--large] [--no-makedb] [--no-door] [--door-only]\n"
                "                      [--only=walk|index|makedb|serve|idle]\n"
                "  --large      also 10,000,000 records (2 GB of table, made once;\n"
                "               the free disk is checked first)\n"
                "  --no-makedb  leave out the tarnwell-makedb figures\n"
                "  --no-door    leave out the door visits and tarnwell-serve's figures\n"
                "  --door-only  the door visits and tarnwell-serve's figures alone\n"
                "  --only=walk  the keyword walk alone; --only=index the index alone;\n"
                "  --only=makedb  tarnwell-makedb and the builder alone;\n"
                "  --only=serve  tarnwell-serve's figures alone (connect to title,\n"
                "               the callers waiting at a prompt, a new caller meanwhile);\n"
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
    for (int records : sizes) {
        const Files files = filesFor(records, makedb);
        const int repeats = records >= 10000000 ? 3 : 5;
        if (only.empty() || only == "walk") measureWalk(table, files, records, repeats);
        if (!only.empty() && only != "index") continue;
        IndexSide side(files, records);
        if (!side.ok()) {
            table.failed("seek + read", sizeName(records), "cannot open the files", "-");
            continue;
        }
        measureIndex(table, side, repeats);
    }
    if (makedb) {
        for (int records : sizes) measureMakeDb(table, filesFor(records, true), records);
    }
    if (door) measureDoor(table, 11);
    if (serve) measureServe(table, only == "idle");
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
