// LOAD TEST, of bounded size and time: many nodes of one board in the door
// at once, all on one database. Each door runs in its own directory with its
// own line, and its definition file names the shared table, memo file and
// indexes by absolute path. Every visit must finish correctly, and no door's
// memory may grow while its caller browses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kNodes = 50;
constexpr int kRecords = 400;
constexpr int kSteps = 20;
// Generous: one visit takes about 6 s at the door's real pauses, most of it
// the pauses.
constexpr std::chrono::seconds kAllVisitsBound{120};
// Memory that a browse may add, in kB: it should add none.
constexpr long kGrowthBoundKb = 2048;

// The resident size of a process in kB, from /proc; -1 when unknown.
long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// A directory of its own for the shared database, removed at the end.
class SharedDirectory {
public:
    SharedDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnwell-load-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~SharedDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct NodeResult {
    std::string failure;  // empty when the visit went as it should
    long rssAtBrowseStart = -1;
    long rssAtBrowseEnd = -1;
    std::optional<int> exitCode;
    milliseconds took{0};
};

// One caller's visit: title, menu, a seek, steps forwards, a page of the
// result list and the next, then quit.
void visit(DoorProcess& door, int node, NodeResult& result) {
    const auto startedAt = steady_clock::now();
    const int first = (node * 7) % (kRecords - kSteps - 40);  // two full pages after the steps
    const auto expect = [&](const std::string& text) {
        if (result.failure.empty() && !door.waitForCallerText(text)) {
            result.failure = "no \"" + text + "\" on the screen:\n" + door.callerScreen().dump();
        }
        return result.failure.empty();
    };
    try {
        door.start();
        if (!expect(kTitlePrompt)) return;
        door.sendToCaller("\r");
        if (!expect(kMenuPrompt)) return;
        door.sendToCaller("1\r");
        if (!expect(kKeyPrompt)) return;
        door.sendToCaller(bookTitle(first) + "\r");
        if (!expect("Title: " + bookTitle(first)) || !expect(kBrowseMenu)) return;
        result.rssAtBrowseStart = residentKb(door.pid());
        for (int step = 1; step <= kSteps; ++step) {
            door.sendToCaller("\r");
            if (!expect("Title: " + bookTitle(first + step))) return;
        }
        door.sendToCaller("B\r");
        if (!expect(kResultListPrompt) || !expect("01 " + bookTitle(first + kSteps))) return;
        door.sendToCaller("\r");
        if (!expect("01 " + bookTitle(first + kSteps + 18))) return;
        result.rssAtBrowseEnd = residentKb(door.pid());
        door.sendToCaller("Q\r");
        if (!expect(std::string("Returning to ") + kFaultBbsName)) return;
        result.exitCode = door.waitForExit();
        if (result.exitCode != 0) result.failure = "exit code not 0";
    } catch (const std::exception& error) {
        result.failure = error.what();
    }
    result.took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - startedAt);
}

TEST(LoadManyNodes, FiftyVisitsAtOnceOnOneDatabaseAllFinishWithFlatMemory) {
    SharedDirectory database;
    makeCatalogDatabase(database.path(), kRecords);

    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int node = 0; node < kNodes; ++node) {
        doors.push_back(std::make_unique<DoorProcess>(SysopConsole::Headless));
        DoorProcess& door = *doors.back();
        writeCatalogFiles(door, database.path());
        door.writeFile("TARNWELL.DEF", catalogConfig(door.pathOf("DORINFO1.DEF")));
        door.writeFile("DORINFO1.DEF", catalogDorInfo());
    }

    std::vector<NodeResult> results(kNodes);
    const auto startedAt = steady_clock::now();
    {
        std::vector<std::jthread> callers;
        for (int node = 0; node < kNodes; ++node) {
            callers.emplace_back([&, node] { visit(*doors[node], node, results[node]); });
        }
    }
    const auto took = steady_clock::now() - startedAt;

    long largestGrowth = 0;
    milliseconds longest{0};
    for (int node = 0; node < kNodes; ++node) {
        const NodeResult& result = results[node];
        EXPECT_EQ(result.failure, "") << "node " << node + 1;
        EXPECT_EQ(result.exitCode, 0) << "node " << node + 1;
        ASSERT_GT(result.rssAtBrowseStart, 0) << "node " << node + 1;
        ASSERT_GT(result.rssAtBrowseEnd, 0) << "node " << node + 1;
        const long growth = result.rssAtBrowseEnd - result.rssAtBrowseStart;
        EXPECT_LT(growth, kGrowthBoundKb)
            << "node " << node + 1 << ": " << result.rssAtBrowseStart
            << " kB at the start of the browse, " << result.rssAtBrowseEnd << " kB at its end";
        largestGrowth = std::max(largestGrowth, growth);
        longest = std::max(longest, result.took);
    }
    EXPECT_LT(took, kAllVisitsBound);
    std::cout << "[ measured ] " << kNodes << " visits at once: all done after "
              << std::chrono::duration_cast<milliseconds>(took).count() << " ms, the longest visit "
              << longest.count() << " ms; resident size at the browse start "
              << results[0].rssAtBrowseStart << " kB (node 1), largest growth over a browse "
              << largestGrowth << " kB\n";
}

}  // namespace
}  // namespace tarnwell::testing
