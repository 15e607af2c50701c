// A table, memo file or index that another program cuts while a caller is
// between two prompts (or that was cut before the visit). What the file no longer holds is a damaged database,
// not an answer: the door logs run-time error 101 in ERRORS.DOR and ends the
// visit, instead of walking on to "(End of database encountered)", showing a
// blank record, a record without its memo or "Sorry that record was not
// found.".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;

constexpr int kRecords = 200;
// The table's header: 32 bytes, 4 field descriptors and the end mark; each
// record 1 + 20 + 4 + 30 + 10 bytes.
constexpr long kHeaderLength = 32 + 4 * 32 + 1;
constexpr long kRecordLength = 65;

struct CutCase {
    const char* name;
    std::vector<VisitStep> before;  // up to the prompt where the file is cut
    const char* file;
    long size;                       // what is left of it
    std::vector<std::string> after;  // answers that reach what was cut off
    const char* neverShown;          // what the old reading showed instead
};

void PrintTo(const CutCase& which, std::ostream* out) {
    *out << which.name;
}

class CutWhileInUse : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutWhileInUse, IsLoggedAsADamagedDatabaseAndEndsTheVisit) {
    const CutCase& which = GetParam();
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door, kRecords);
    ASSERT_TRUE(walkTo(door, which.before));
    std::filesystem::resize_file(door.pathOf(which.file), static_cast<uintmax_t>(which.size));
    const size_t from = door.callerBytes().size();
    for (const std::string& answer : which.after) {
        if (door.exited()) break;
        answerAndSettle(door, answer);
    }
    const auto code = door.waitForExit(milliseconds(5000));
    ASSERT_TRUE(code.has_value()) << "the visit went on; caller screen:\n"
                                  << door.callerScreen().dump();
    EXPECT_EQ(*code, 0);
    const std::string seen = door.callerBytes().substr(from);
    EXPECT_NE(seen.find("Error > 101 File >Tarnwell 1.92"), std::string::npos)
        << ::testing::PrintToString(seen);
    EXPECT_NE(door.readFile("ERRORS.DOR").find("Error > 101 File >Tarnwell 1.92 Date >"),
              std::string::npos);
    EXPECT_EQ(seen.find(which.neverShown), std::string::npos) << which.neverShown;
}

std::vector<VisitStep> stepsToSecondKeyword() {
    auto steps = stepsToMenu();
    steps.push_back({"3\r", kFirstKeywordPrompt});
    steps.push_back({"WORD150\r", kSecondKeywordPrompt});
    return steps;
}

std::vector<VisitStep> stepsToBrowseMenuOn(int record) {
    return stepsToBrowseMenu(record);
}

// A table cut short before the visit: its header counts records the file
// does not hold. A keyword search that walks past the last record the file
// holds meets the gap: the same damaged database, not the end of the table.
TEST(CutBeforeTheVisit, AKeywordSearchThatReachesTheMissingRecordsIsLogged) {
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door, kRecords);
    std::filesystem::resize_file(door.pathOf("CATALOG.DBF"),
                                 static_cast<uintmax_t>(kHeaderLength + 100 * kRecordLength));
    ASSERT_TRUE(walkTo(door, stepsToSecondKeyword()));
    answerAndSettle(door, "\r");
    const auto code = door.waitForExit(milliseconds(5000));
    ASSERT_TRUE(code.has_value()) << door.callerScreen().dump();
    EXPECT_NE(door.readFile("ERRORS.DOR").find("Error > 101 File >Tarnwell 1.92 Date >"),
              std::string::npos);
    EXPECT_EQ(door.callerBytes().find("(End of database encountered)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    FaultCut, CutWhileInUse,
    ::testing::Values(
        // truncate -s between the two keyword prompts: record 151 (WORD150)
        // lies past the cut.
        CutCase{"TableBetweenTheKeywordPrompts", stepsToSecondKeyword(), "CATALOG.DBF",
                kHeaderLength + 100 * kRecordLength + 30, {"\r"}, "(End of database encountered)"},
        // Paging on from record 10 into a table cut to its header.
        CutCase{"TableWhilePaging", stepsToBrowseMenuOn(10), "CATALOG.DBF", kHeaderLength,
                {"\r"}, "Sorry that record was not found."},
        // The numbered list from record 10, the table cut after record 15.
        CutCase{"TableUnderTheResultList", stepsToBrowseMenuOn(10), "CATALOG.DBF",
                kHeaderLength + 15 * kRecordLength, {"B\r"}, "End of File encountered"},
        // The memo file cut to its header block: the next record's memo is gone.
        CutCase{"MemoWhilePaging", stepsToBrowseMenuOn(10), "CATALOG.DBT", 512, {"\r"},
                "Sorry that record was not found."},
        // The title index cut to its header: a seek far from the entries the
        // door has read needs blocks that are gone.
        CutCase{"IndexBeforeASeek", stepsToBrowseMenuOn(10), "TITLE.NDX", 512,
                {"S\r", "1\r", bookTitle(190) + "\r"}, "Sorry that record was not found."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwell::testing
