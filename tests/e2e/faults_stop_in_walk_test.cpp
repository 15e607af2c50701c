// A stop in the middle of a keyword walk over a large table: SIGTERM, SIGHUP
// and a hang-up each end the visit at once, Ctrl-C (SIGINT) at once begins
// the normal return (which keeps its own pause of two seconds), with exit
// code 0, although the walk prints nothing while it reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kRecords = 1000000;
// Generous: a stop is honoured within a second.
constexpr milliseconds kStopBound{5000};

// The catalogue's fields with empty notes, so that the table is large and
// the memo file is not; made once for all cases by build/tarnwell-makedb.
class LargeCatalog {
public:
    LargeCatalog() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnwell-walk-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
        const std::string csvPath = path_ + "/CATALOG.CSV";
        FILE* out = std::fopen(csvPath.c_str(), "wb");
        if (out == nullptr) throw std::runtime_error("cannot write " + csvPath);
        std::fputs("TITLE:C:20,YEAR:N:4,WORDS:C:30,NOTES:M\n", out);
        for (int i = 0; i < kRecords; ++i) {
            std::fprintf(out, "Book %07d,%d,BOOK WORD%d,\n", i, 1800 + i % 200, i);
        }
        std::fclose(out);
        const std::string command = std::string(TARNWELL_BINARY_DIR) +
                                    "/tarnwell-makedb --index 'TITLE=" + path_ +
                                    "/TITLE.NDX' --index 'YEAR=" + path_ + "/YEAR.NDX' '" +
                                    csvPath + "' '" + path_ + "/CATALOG.DBF' >/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
        std::filesystem::remove(csvPath);
    }
    ~LargeCatalog() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

enum class Stop { None, Sigterm, Sighup, Sigint, HangUp };

// A door that has just begun a walk for a keyword no record holds.
std::unique_ptr<DoorProcess> startWalk(const LargeCatalog& catalog,
                                       Pauses pauses = Pauses::Scaled) {
    auto door = std::make_unique<DoorProcess>(SysopConsole::Headless);
    if (pauses == Pauses::Real) door->realPauses();
    writeCatalogFiles(*door, catalog.path());
    door->writeFile("TARNWELL.DEF", catalogConfig(door->pathOf("DORINFO1.DEF")));
    door->writeFile("DORINFO1.DEF", catalogDorInfo());
    const bool reached = walkTo(*door, {{"", kTitlePrompt},
                                        {"\r", kMenuPrompt},
                                        {"3\r", kFirstKeywordPrompt},
                                        {"NOWHERE\r", kSecondKeywordPrompt}});
    if (!reached) return nullptr;
    door->sendToCaller("\r");
    return door;
}

void stop(DoorProcess& door, Stop how) {
    switch (how) {
        case Stop::None:
            break;
        case Stop::Sigterm:
            ::kill(door.pid(), SIGTERM);
            break;
        case Stop::Sighup:
            ::kill(door.pid(), SIGHUP);
            break;
        case Stop::Sigint:
            ::kill(door.pid(), SIGINT);
            break;
        case Stop::HangUp:
            door.hangUp();
            break;
    }
}

TEST(FaultStopInWalk, EachStopEndsAWalkOverAMillionRecordsAtOnce) {
    const LargeCatalog catalog;

    // The walk alone, to the end of the table: how long it runs (the end's
    // notice stands for the pause of a second that follows it).
    auto reference = startWalk(catalog, Pauses::Real);
    ASSERT_NE(reference, nullptr);
    const auto walkStart = steady_clock::now();
    ASSERT_TRUE(reference->waitForCallerText("(End of database encountered)"))
        << reference->callerScreen().dump();
    const auto walk = std::chrono::duration_cast<milliseconds>(steady_clock::now() - walkStart);
    reference->hangUp();
    EXPECT_EQ(reference->waitForExit(), 0);
    std::cout << "[ measured ] keyword walk over " << kRecords << " records: " << walk.count()
              << " ms\n";

    const struct {
        const char* name;
        Stop how;
    } cases[] = {{"SIGTERM", Stop::Sigterm},
                 {"SIGHUP", Stop::Sighup},
                 {"SIGINT", Stop::Sigint},
                 {"hang-up", Stop::HangUp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto door = startWalk(catalog);
        ASSERT_NE(door, nullptr);
        std::this_thread::sleep_for(walk / 2);  // in the middle of the walk
        const auto stoppedAt = steady_clock::now();
        stop(*door, c.how);
        const auto code = door->waitForExit(kStopBound);
        const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - stoppedAt);
        EXPECT_EQ(code, 0);
        EXPECT_LT(took, kStopBound);
        std::cout << "[ measured ] " << c.name
                  << " in the middle of the walk: the door ended after " << took.count() << " ms\n";
    }
}

}  // namespace
}  // namespace tarnwell::testing
