// What every figure of the bench shares: the clock, the paired measurement of
// a piece of work against its baseline, and the table the figures end in.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarnwell::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seconds one run of `work` takes.
double timed(const std::function<void()>& work);

// A piece of work measured against its baseline: each repeat runs both, one
// right after the other (which goes first alternates), so that both see the
// same moment of a shared machine. The figures are medians of the repeats,
// and the ratio is the median of the repeats' own ratios work / baseline,
// never one side's best against the other's.
struct Paired {
    double work = 0;
    double baseline = 0;
    double ratio = 0;  // median of work / baseline
};

// Each function gives one repeat's figure (seconds, or any other figure
// where less is better).
Paired measurePaired(int repeats, const std::function<double()>& baseline,
                     const std::function<double()>& work);

double median(std::vector<double> values);

// One row of the table: what was measured, its baseline, the ratio and the
// goal with whether it was met.
struct Row {
    std::string work, size, figure, baseline, ratio, goal;
};

class Table {
public:
    void add(const std::string& work, const std::string& size, const std::string& figure,
             const std::string& baseline, double ratio, const std::string& goal, bool met);
    // A row for work that could not be measured: the goal counts as not met.
    void failed(const std::string& work, const std::string& size, const std::string& why,
                const std::string& goal);
    // A figure reported beside the others, without a goal.
    void report(const std::string& work, const std::string& size, const std::string& figure,
                const std::string& baseline);
    // A figure with its ratio whose goal does not apply here (`why`: "- (goal
    // at 10^7)", "n/a: 2 cores, the goal is for 4 or more"): neither met nor
    // missed.
    void unjudged(const std::string& work, const std::string& size, const std::string& figure,
                  const std::string& baseline, double ratio, const std::string& why);
    void print() const;
    int notMet() const;

private:
    std::vector<Row> rows_;
    int notMet_ = 0;
};

std::string format(const char* pattern, double value);
// 10^5, 10^6 or 10^7.
std::string sizeName(int records);
// The folder of the running program.
std::string folderOfProgram();
long fileSize(const std::string& path);
// In a child after fork: runs `argv` (program first, a path); ends the child
// with 127 when it cannot.
[[noreturn]] void execute(const std::vector<std::string>& argv);

// Door visits over loopback sockets, with tarnwell and the demo beside the
// bench: start-up to the first byte against sh -c echo, and a caller's Enter
// to the last byte of the next screen against one write of the same bytes.
void measureDoor(Table& table, int repeats);

// tarnwell-serve under socket activation on a copy of the demo
// (serve_title_bench.cpp, serve_idle_bench.cpp): connect to title for a
// telnet client that answers and one that says nothing, against sh -c echo
// started the same way; 200 callers waiting at a prompt (CPU, wake-ups and
// PSS per caller); a new caller's connect to title while they wait, against
// the same with none waiting. With `idleOnly` the waiting callers' rows
// alone.
void measureServe(Table& table, bool idleOnly);

}  // namespace tarnwell::bench
