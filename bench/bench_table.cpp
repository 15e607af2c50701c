/*
 * Times work against a baseline and gathers the results as rows of ready-made text. measurePaired
 * reduces its samples with median; callers turn the figures into strings with format and hand them
 * to a Table, which keeps the rows in order of arrival until print. The caller judges each goal,
 * and the table only counts the misses.
 */
#include "bench_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tarnwell::bench {

double timed(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return secondsSince(start);
}

// Sorts its own copy, so the caller's order stays. An even count averages the middle two: 3, 1, 2,
// 10 gives 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Paired measurePaired(int repeats, const std::function<double()>& baseline,
                     const std::function<double()>& work) {
    std::vector<double> works, baselines, ratios;
    for (int i = 0; i < repeats; ++i) {
        double w = 0, b = 0;
        if (i % 2 == 0) {
            b = baseline();
            w = work();
        } else {
            w = work();
            b = baseline();
        }
        works.push_back(w);
        baselines.push_back(b);
        // A baseline of 0 gives ratio 0, not a division by zero.
        ratios.push_back(b > 0 ? w / b : 0);
    }
    // Works 2, 9, 4 against baselines 1, 3, 4 give ratios 2, 3, 1 and so a ratio of 2, though the
    // medians are 4 and 3.
    return {median(works), median(baselines), median(ratios)};
}

void Table::add(const std::string& work, const std::string& size, const std::string& figure,
                const std::string& baseline, double ratio, const std::string& goal, bool met) {
    rows_.push_back({work, size, figure, baseline, format("%.2f", ratio),
                     goal + (met ? "  met" : "  NOT met")});
    if (!met) ++notMet_;
    std::fflush(stdout);
}

void Table::failed(const std::string& work, const std::string& size, const std::string& why,
                   const std::string& goal) {
    rows_.push_back({work, size, "failed", why, "-", goal + "  NOT met"});
    ++notMet_;
}

void Table::report(const std::string& work, const std::string& size, const std::string& figure,
                   const std::string& baseline) {
    rows_.push_back({work, size, figure, baseline, "-", "-"});
}

void Table::print() const {
    std::printf("\n%-24s %-5s %-18s %-30s %-7s %s\n", "work", "rows", "figure", "baseline",
                "ratio", "goal");
    for (const Row& row : rows_) {
        // The widths are minimums: longer text shifts the columns after it and is not cut.
        std::printf("%-24s %-5s %-18s %-30s %-7s %s\n", row.work.c_str(), row.size.c_str(),
                    row.figure.c_str(), row.baseline.c_str(), row.ratio.c_str(),
                    row.goal.c_str());
    }
}

void Table::unjudged(const std::string& work, const std::string& size, const std::string& figure,
                     const std::string& baseline, double ratio, const std::string& why) {
    rows_.push_back({work, size, figure, baseline, format("%.2f", ratio), why});
}

int Table::notMet() const { return notMet_; }

std::string format(const char* pattern, double value) {
    char text[96];
    // Text beyond 95 characters is cut.
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string sizeName(int records) {
    return records >= 10000000 ? "10^7" : records >= 1000000 ? "10^6" : "10^5";
}

std::string folderOfProgram() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    // readlink writes no terminating null, so the length bounds the text.
    std::string text(path, size_t(length));
    return text.substr(0, text.rfind('/'));
}

long fileSize(const std::string& path) {
    struct stat about;
    // With -1 for a missing file, a test for <= 0 catches both missing and empty.
    return ::stat(path.c_str(), &about) == 0 ? long(about.st_size) : -1;
}

void execute(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    for (const std::string& a : argv) arguments.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
}

}  // namespace tarnwell::bench
