// The dBASE engine's hot paths on a generated table of 1,000,000 records of
// 200 bytes: the full pass of the keyword search next to a memmem baseline
// over the same file, IndexMove seek and step on a 1,000,000-key index, and
// the peak memory of a pass for 100,000 and 1,000,000 records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase_library.h"
#include "dbase/dbase_writer.h"
#include "dbase/format.h"
#include "platform/posix_file_system.h"

namespace tarnwell {
namespace {

constexpr int kRecords = 1000000;
constexpr int kNoteField = 3;
const char kNeedle[] = "NEEDLE";  // in no record: every byte is searched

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
    append16(header, 200);
    header += std::string(20, '\0');
    for (const Field& f : fields) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(f.name), f.name);
        d[11] = f.name == std::string("NUM") ? 'N' : 'C';
        d[16] = char(f.length);
        header += d;
    }
    header += '\x0D';
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), file);
    std::mt19937 random(42);
    char record[256];  // 200 bytes a record; room for the widest number
    for (int r = 1; r <= records; ++r) {
        std::snprintf(record, sizeof record, " %-30.30s%-20.20s%-140.140s%9d",
                      ("Name " + std::to_string(random() % 100000)).c_str(), "Springfield",
                      ("Note of record " + std::to_string(r) +
                       " about the weather, the harvest and the price of corn in the valley")
                          .c_str(),
                      r);
        std::fwrite(record, 1, 200, file);
    }
    std::fputc(0x1A, file);
    std::fclose(file);
}

struct Fixture {
    std::string folder, bigTable, smallTable, index;
    std::vector<std::string> keys;  // of the index, shuffled

    Fixture() {
        char pattern[] = "/tmp/tarnwell-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        bigTable = folder + "/BIG.DBF";
        smallTable = folder + "/SMALL.DBF";
        index = folder + "/BIG.NDX";
        writeTable(bigTable, kRecords);
        writeTable(smallTable, kRecords / 10);
        std::vector<IndexEntry> entries;
        char key[16];
        for (int i = 0; i < kRecords; ++i) {
            std::snprintf(key, sizeof key, "K%07d", int(int64_t(i) * 7919 % kRecords));
            entries.push_back({key, uint32_t(i + 1)});
            keys.push_back(key);
        }
        std::string error;
        if (!writeIndexFile(index, 8, false, "KEY", std::move(entries), error)) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            std::exit(1);
        }
        std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    }
    ~Fixture() {
        for (const std::string& path : {bigTable, smallTable, index}) ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

double passBytesPerSecond = 0;
double baselineBytesPerSecond = 0;

// ReadRecord and GetField for every record, and a search of the field, as
// the keyword search does it.
void fullPass(DbaseLibrary& library, int table, int64_t& found) {
    double count = 0;
    int fields = 0;
    library.TableInfo(table, count, fields);
    std::string record, text;
    for (double r = 1; r <= count; ++r) {
        library.ReadRecord(table, r, record);
        library.GetField(table, kNoteField, record, text);
        if (::memmem(text.data(), text.size(), kNeedle, sizeof kNeedle - 1)) ++found;
    }
}

void BM_FullTablePass(benchmark::State& state) {
    PosixFileSystem files;
    DbaseLibrary library{files};
    int table = 0;
    if (library.OpenTable(fixture().bigTable, table) != 0) state.SkipWithError("no table");
    int64_t found = 0;
    for (auto _ : state) fullPass(library, table, found);
    benchmark::DoNotOptimize(found);
    const double bytes = double(kRecords) * 200;
    state.counters["records/s"] =
        benchmark::Counter(double(kRecords) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(bytes * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

// The same file read in 1 MiB blocks and searched with memmem in one pass.
void BM_MemmemBaseline(benchmark::State& state) {
    std::vector<char> buffer(1 << 20);
    int64_t found = 0;
    for (auto _ : state) {
        const int descriptor = ::open(fixture().bigTable.c_str(), O_RDONLY);
        ssize_t got;
        while ((got = ::read(descriptor, buffer.data(), buffer.size())) > 0) {
            if (::memmem(buffer.data(), size_t(got), kNeedle, sizeof kNeedle - 1)) ++found;
        }
        ::close(descriptor);
    }
    benchmark::DoNotOptimize(found);
    const double bytes = double(kRecords) * 200;
    state.counters["MB/s"] =
        benchmark::Counter(bytes * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void BM_IndexSeek(benchmark::State& state) {
    PosixFileSystem files;
    DbaseLibrary library{files};
    int index = 0, keyLength = 0;
    if (library.OpenIndex(fixture().index, index, keyLength) != 0) state.SkipWithError("no index");
    const std::vector<std::string>& keys = fixture().keys;
    // Warm the cache: the benchmark measures warm seeks.
    std::string key;
    double record = 0;
    for (const std::string& k : keys) {
        key = k;
        library.IndexMove(index, key, 0, record);
    }
    size_t next = 0;
    for (auto _ : state) {
        key = keys[next];
        if (++next == keys.size()) next = 0;
        if (library.IndexMove(index, key, 0, record) != 0) state.SkipWithError("seek failed");
    }
}

void BM_IndexStep(benchmark::State& state) {
    PosixFileSystem files;
    DbaseLibrary library{files};
    int index = 0, keyLength = 0;
    library.OpenIndex(fixture().index, index, keyLength);
    std::string key;
    double record = 0;
    library.IndexMove(index, key, 0, record);
    for (auto _ : state) {
        if (library.IndexMove(index, key, +1, record) != 0) {
            key.clear();
            library.IndexMove(index, key, 0, record);
        }
    }
}

long statusKilobytes(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
    }
    return -1;
}

// The peak resident memory of a full pass, measured in a child process whose
// peak is reset before the pass.
void BM_PassPeakMemory(benchmark::State& state) {
    const std::string& path =
        state.range(0) == kRecords ? fixture().bigTable : fixture().smallTable;
    long peak = 0, before = 0;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0) state.SkipWithError("no pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            std::ofstream("/proc/self/clear_refs") << "5";
            long figures[2] = {statusKilobytes("VmRSS:"), 0};
            PosixFileSystem files;
            DbaseLibrary library{files};
            int table = 0;
            library.OpenTable(path, table);
            int64_t found = 0;
            fullPass(library, table, found);
            figures[1] = statusKilobytes("VmHWM:");
            if (::write(pipe[1], figures, sizeof figures) != sizeof figures) _exit(1);
            _exit(0);
        }
        long figures[2] = {0, 0};
        if (::read(pipe[0], figures, sizeof figures) != sizeof figures)
            state.SkipWithError("child");
        ::waitpid(child, nullptr, 0);
        ::close(pipe[0]);
        ::close(pipe[1]);
        before = figures[0];
        peak = figures[1];
    }
    state.counters["peak_KiB"] = double(peak);
    state.counters["growth_KiB"] = double(peak - before);
}

BENCHMARK(BM_MemmemBaseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FullTablePass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IndexSeek)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_IndexStep)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PassPeakMemory)->Arg(kRecords / 10)->Arg(kRecords)->Iterations(1);

// Records the throughputs of the pass and of the baseline for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto mb = run.counters.find("MB/s");
            if (mb == run.counters.end()) continue;
            if (run.benchmark_name().find("FullTablePass") != std::string::npos) {
                passBytesPerSecond = mb->second;
            } else if (run.benchmark_name().find("MemmemBaseline") != std::string::npos) {
                baselineBytesPerSecond = mb->second;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace
}  // namespace tarnwell

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tarnwell::fixture();
    tarnwell::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (tarnwell::baselineBytesPerSecond > 0 && tarnwell::passBytesPerSecond > 0) {
        std::printf("\nfull table pass / memmem baseline: %.2f (target at least 0.50)\n",
                    tarnwell::passBytesPerSecond / tarnwell::baselineBytesPerSecond);
    }
    benchmark::Shutdown();
    return 0;
}
