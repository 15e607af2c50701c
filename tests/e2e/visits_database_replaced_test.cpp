// The database rebuilt while callers browse it: build/tarnwell-makedb writes
// the new table, memo file and indexes beside the old ones and renames them
// into place, so a door that has the old files open keeps reading them, and
// marks them with one build stamp, so a door that opens them while they are
// renamed sees a mixed set and opens them again.
// Every field of a row carries its generation; every visit must end
// normally, log nothing, and show only records of one generation throughout.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dbase/format.h"
#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kRecords = 60;
constexpr int kVisits = 20;
constexpr int kRebuilds = 10;
constexpr milliseconds kVisitSpacing{1000};  // a new caller every second: a few at a time
constexpr milliseconds kRebuildSpacing{2000};
constexpr int kBrowseSteps = 4;
// The caller reads each screen for a moment, so that the part of a visit that
// reads the database lasts longer than the time between two rebuilds.
constexpr milliseconds kThinkTime{300};

std::string twoDigits(int number) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// Generation `generation` of the catalogue: title, year, words and notes of
// each row all carry it.
void buildGeneration(const std::string& directory, int generation) {
    const std::string g = twoDigits(generation);
    std::string csv = "TITLE:C:20,YEAR:N:4,WORDS:C:30,NOTES:M\n";
    for (int i = 0; i < kRecords; ++i) {
        csv += bookTitle(i) + " G" + g + "," + std::to_string(2000 + generation) + ",G" + g +
               " BOOK WORD" + std::to_string(i) + ",\"Generation " + g + " notes on " +
               bookTitle(i) + ".\"\n";
    }
    makeCatalogFromCsv(directory, "CATALOG-" + g + ".CSV", csv);
    // The table, its memo file and both indexes carry the stamp of this build.
    const auto stampOf = [&](const char* name, size_t offset) {
        std::ifstream file(directory + "/" + name, std::ios::binary);
        std::string stamp(kBuildStampSize, '\0');
        file.seekg(std::streamoff(offset));
        file.read(stamp.data(), std::streamsize(stamp.size()));
        return stamp;
    };
    const std::string stamp = stampOf("CATALOG.DBF", dbf::kBuildStamp);
    if (stamp == std::string(kBuildStampSize, '\0') ||
        stampOf("CATALOG.DBT", dbt::kBuildStamp) != stamp ||
        stampOf("TITLE.NDX", ndx::kBuildStamp) != stamp ||
        stampOf("YEAR.NDX", ndx::kBuildStamp) != stamp) {
        throw std::runtime_error("generation " + g + ": the files carry different build stamps");
    }
}

// The two digits after `marker` on a row of the screen, or -1.
int numberAfter(const VtermScreen& screen, const std::string& marker) {
    for (int row = 1; row <= 25; ++row) {
        const std::string text = screen.row(row);
        const size_t at = text.find(marker);
        if (at == std::string::npos || at + marker.size() + 2 > text.size()) continue;
        const std::string digits = text.substr(at + marker.size(), 2);
        if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoi(digits);
    }
    return -1;
}

// The generation of each field of the record on the screen (title, year,
// words, notes), -1 for a field not shown.
std::vector<int> fieldGenerations(const VtermScreen& screen) {
    return {numberAfter(screen, " G"), numberAfter(screen, "Year: 20"),
            numberAfter(screen, "Words: G"), numberAfter(screen, "Notes: Generation ")};
}

struct VisitResult {
    std::string failure;  // empty when the visit went as it should
    std::set<int> generations;
    int records = 0;
};

// One caller: a seek by title, a few steps on, then a keyword walk, then quit.
void visit(DoorProcess& door, int node, VisitResult& result) {
    const auto fail = [&](const std::string& why) {
        if (result.failure.empty()) {
            result.failure = why + "; caller's screen: " + screenSummary(door.callerScreen());
        }
        return false;
    };
    const auto expect = [&](const std::string& text) {
        return door.waitForCallerText(text) || fail("no \"" + text + "\"");
    };
    // The record of book `number` is on the screen whole, under `menu`.
    const auto checkRecord = [&](int number, const char* menu) {
        const std::string title = "Title: " + bookTitle(number) + " G";
        std::vector<int> fields;
        door.waitUntil([&] {
            fields = fieldGenerations(door.callerScreen());
            return screenShowsWrapped(door.callerScreen(), title) &&
                   screenShowsWrapped(door.callerScreen(), menu) && fields[3] >= 0;
        });
        for (const int field : fields) {
            if (field != fields[0]) return fail("a record of mixed generations");
        }
        if (fields[0] < 0) return fail("no record of book " + std::to_string(number));
        result.generations.insert(fields[0]);
        ++result.records;
        return true;
    };
    try {
        const int first = (node * 7) % (kRecords - kBrowseSteps - 1);
        door.start();
        if (!expect(kTitlePrompt)) return;
        door.sendToCaller("\r");
        if (!expect(kMenuPrompt)) return;
        door.sendToCaller("1\r");
        if (!expect(kKeyPrompt)) return;
        door.sendToCaller(bookTitle(first) + "\r");
        if (!checkRecord(first, kBrowseMenu)) return;
        const auto think = [] { std::this_thread::sleep_for(kThinkTime); };
        for (int step = 1; step <= kBrowseSteps; ++step) {
            think();
            door.sendToCaller("\r");
            if (!checkRecord(first + step, kBrowseMenu)) return;
        }
        think();
        door.sendToCaller("S\r");
        if (!expect(kMenuPrompt)) return;
        door.sendToCaller("3\r");
        if (!expect(kFirstKeywordPrompt)) return;
        const int wanted = (node * 11 + 5) % kRecords;
        think();
        door.sendToCaller("WORD" + std::to_string(wanted) + "\r");
        if (!expect(kSecondKeywordPrompt)) return;
        think();
        door.sendToCaller("\r");
        if (!checkRecord(wanted, kFoundMenu)) return;
        door.sendToCaller("Q\r");
        if (!expect(std::string("Returning to ") + kFaultBbsName)) return;
        if (door.waitForExit() != 0) fail("exit code not 0");
    } catch (const std::exception& error) {
        fail(error.what());
    }
}

TEST(VisitsDatabaseReplaced, TwentyVisitsWhileTheTableIsRebuiltTenTimes) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwell-rebuilt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string database = pattern;
    buildGeneration(database, 0);

    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int node = 0; node < kVisits; ++node) {
        doors.push_back(std::make_unique<DoorProcess>(SysopConsole::Headless));
        DoorProcess& door = *doors.back();
        writeCatalogFiles(door, database);
        door.writeFile("TARNWELL.DEF", catalogConfig(door.pathOf("DORINFO1.DEF")));
        door.writeFile("DORINFO1.DEF", catalogDorInfo());
    }

    std::vector<VisitResult> results(kVisits);
    std::string rebuildFailure;
    int rebuilds = 0;
    const auto startedAt = steady_clock::now();
    {
        std::jthread rebuilder([&] {
            try {
                for (int generation = 1; generation <= kRebuilds; ++generation) {
                    std::this_thread::sleep_for(kRebuildSpacing);
                    buildGeneration(database, generation);
                    ++rebuilds;
                }
            } catch (const std::exception& error) {
                rebuildFailure = error.what();
            }
        });
        std::vector<std::jthread> callers;
        for (int node = 0; node < kVisits; ++node) {
            callers.emplace_back([&, node] {
                std::this_thread::sleep_for(kVisitSpacing * node);
                visit(*doors[node], node, results[node]);
            });
        }
    }
    const auto took =
        std::chrono::duration_cast<milliseconds>(steady_clock::now() - startedAt).count();

    EXPECT_EQ(rebuildFailure, "");
    EXPECT_EQ(rebuilds, kRebuilds);
    std::set<int> seen;
    for (int node = 0; node < kVisits; ++node) {
        SCOPED_TRACE("visit " + std::to_string(node + 1));
        const VisitResult& result = results[node];
        EXPECT_EQ(result.failure, "");
        EXPECT_EQ(result.generations.size(), 1u) << "a visit saw the table change under it";
        EXPECT_EQ(result.records, kBrowseSteps + 2);
        expectNoErrorShownOrLogged(*doors[node]);
        seen.insert(result.generations.begin(), result.generations.end());
    }
    EXPECT_GT(seen.size(), 2u) << "the visits should meet several generations";
    std::cout << "[ measured ] " << kVisits << " visits during " << kRebuilds
              << " rebuilds: done after " << took << " ms, " << seen.size()
              << " generations seen\n";
    std::error_code ignored;
    std::filesystem::remove_all(database, ignored);
}

// A half-replaced set, as a build stopped between two renames leaves it:
// the table of one build, the memo file and indexes of the next. The door
// tries, then gives the caller the text for a database that cannot be opened
// and shows no record; standard error names the files and their builds.
TEST(VisitsDatabaseReplaced, AHalfReplacedSetIsNeverServed) {
    DoorProcess door(SysopConsole::Headless);
    prepareCatalogVisit(door);
    const std::string next = door.directory() + "/next";
    std::filesystem::create_directory(next);
    makeCatalogDatabase(next, 40);
    for (const char* name : {"CATALOG.DBT", "TITLE.NDX", "YEAR.NDX"}) {
        std::filesystem::rename(next + "/" + name, door.pathOf(name));
    }
    door.start();
    ASSERT_TRUE(door.waitForExit().has_value());
    EXPECT_NE(door.callerBytes().find("An error has occured in the opening of the database."),
              std::string::npos)
        << ::testing::PrintToString(door.callerBytes());
    EXPECT_EQ(door.callerBytes().find("Book 0"), std::string::npos);
    EXPECT_EQ(door.callerBytes().find(kTitlePrompt), std::string::npos);
    const std::string error = door.standardError();
    EXPECT_NE(error.find("different builds"), std::string::npos) << error;
    for (const char* name : {"CATALOG.DBF build", "CATALOG.DBT build", "TITLE.NDX build"}) {
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace tarnwell::testing
