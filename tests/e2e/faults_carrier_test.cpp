// The caller hangs up at each prompt of a visit: the door must notice the
// lost carrier and end at once, with exit code 0, without logging an error
// and without keeping the node busy.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Generous: a door that notices the hang-up does so in well under a second.
constexpr milliseconds kPromptEnd{3000};

struct HangUpCase {
    const char* name;
    std::vector<VisitStep> steps;
    bool chatFirst = false;  // the sysop opens a chat at the last prompt first
};

std::vector<VisitStep> withSteps(std::vector<VisitStep> steps, std::vector<VisitStep> more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

std::vector<HangUpCase> hangUpCases() {
    const auto keyword = withSteps(stepsToMenu(), {{"3\r", kFirstKeywordPrompt}});
    return {
        {"Title", stepsToTitle()},
        {"SearchMenu", stepsToMenu()},
        {"KeyPrompt", stepsToKeyPrompt()},
        {"BrowseMenu", stepsToBrowseMenu()},
        {"ResultList", withSteps(stepsToBrowseMenu(), {{"B\r", kResultListPrompt}})},
        {"FirstKeyword", keyword},
        {"SecondKeyword", withSteps(keyword, {{"BOOK\r", kSecondKeywordPrompt}})},
        {"KeywordMode",
         withSteps(keyword, {{"BOOK\r", kSecondKeywordPrompt}, {"WORD1\r", kModePrompt}})},
        {"FoundMenu", withSteps(keyword, {{"BOOK\r", kSecondKeywordPrompt},
                                          {"WORD1\r", kModePrompt},
                                          {"1\r", kFoundMenu}})},
        {"NotFoundScreen", withSteps(stepsToKeyPrompt(), {{"ZZZ\r", kNotFound}})},
        {"Chat", stepsToBrowseMenu(), /*chatFirst=*/true},
    };
}

void PrintTo(const HangUpCase& which, std::ostream* out) {
    *out << which.name;
}

class CarrierDrop : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(CarrierDrop, EndsTheDoorPromptlyWithoutALogEntry) {
    const HangUpCase& which = GetParam();
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    ASSERT_TRUE(walkTo(door, which.steps));
    if (which.chatFirst) {
        door.typeOnConsole(kF10);
        ASSERT_TRUE(door.waitForCallerText(kChatGreeting)) << door.callerScreen().dump();
        ASSERT_TRUE(door.waitForSysopText("SysOp - Hit ESC to exit chat mode"))
            << door.sysopScreen().dump();
    }
    ASSERT_FALSE(door.exited()) << "the door ended before the hang-up";

    door.hangUp();
    const auto hungUpAt = steady_clock::now();
    const auto code = door.waitForExit();
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - hungUpAt);
    std::cout << "[ measured ] hang-up at " << which.name << ": ended after " << took.count()
              << " ms\n";
    RecordProperty("ended_after_ms", static_cast<int>(took.count()));

    ASSERT_TRUE(code.has_value()) << "still running " << kDoorTimeout.count()
                                  << " ms after the hang-up";
    EXPECT_EQ(*code, 0);
    EXPECT_LT(took, kPromptEnd);
    // Shown where the cursor stood, so it may run on into the next row.
    EXPECT_TRUE(door.waitUntil([&] {
        return screenShowsWrapped(door.sysopScreen(), "(**CARRIER DROPPED**)");
    })) << door.sysopScreen().dump();
    EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
}

INSTANTIATE_TEST_SUITE_P(FaultAtEveryPrompt, CarrierDrop, ::testing::ValuesIn(hangUpCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwell::testing
