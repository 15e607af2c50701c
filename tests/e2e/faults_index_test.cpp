// An index whose child pointers lead back to an ancestor: a walk down the
// tree never reaches a leaf. Seeks and steps through it must end, never
// loop: a walk that meets the cycle finds the index damaged, which ends the
// visit through the error trap (error 101, the index named for the sysop),
// and is never taken for a key that is not there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr size_t kBlock = 512;
// Enough titles (20-character keys, 18 to a block) for three levels.
constexpr int kRecords = 400;

uint32_t little32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void putLittle32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct CycledIndex {
    std::string firstTitleBeyond;  // the first key outside the cycled subtree
};

// Points every child of the root's first child (an interior node) back at
// the root. Fails the test when the index has fewer than three levels.
void cycleTheIndex(const std::string& path, CycledIndex& result) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string bytes = read.str();
    ASSERT_GE(bytes.size(), 3 * kBlock);
    const uint32_t root = little32(bytes, 0);
    const size_t spacing = little32(bytes, 18) & 0xFFFF;
    const size_t keyLength = little32(bytes, 12) & 0xFFFF;
    const size_t rootAt = root * kBlock;
    const uint32_t first = little32(bytes, rootAt + 4);
    ASSERT_NE(first, 0u) << "the root is a leaf";
    const size_t firstAt = first * kBlock;
    ASSERT_NE(little32(bytes, firstAt + 4), 0u) << "only two levels";

    // The root's first key is the greatest key below its first child.
    const std::string greatest = bytes.substr(rootAt + 4 + 8, keyLength);
    result.firstTitleBeyond = bookTitle(std::stoi(greatest.substr(5, 3)) + 1);

    const uint32_t count = little32(bytes, firstAt);
    for (uint32_t slot = 0; slot <= count; ++slot) {
        putLittle32(bytes, firstAt + 4 + slot * spacing, root);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
}

struct CycleCase {
    const char* name;
    bool seekInsideTheCycle;  // else a seek beyond it, then steps back into it
};

void PrintTo(const CycleCase& which, std::ostream* out) {
    *out << which.name;
}

class CycleInIndex : public ::testing::TestWithParam<CycleCase> {};

TEST_P(CycleInIndex, SeeksAndStepsEnd) {
    const CycleCase& which = GetParam();
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door, kRecords);
    CycledIndex cycled;
    cycleTheIndex(door.pathOf("TITLE.NDX"), cycled);
    if (HasFatalFailure()) return;

    ASSERT_TRUE(walkTo(door, stepsToKeyPrompt()));
    const std::string key = which.seekInsideTheCycle ? bookTitle(0) : cycled.firstTitleBeyond;
    const auto seekAt = steady_clock::now();
    door.sendToCaller(key + "\r");
    // The seek ends in a record with the browse menu, or in the error.
    ASSERT_TRUE(door.waitUntil([&] {
        return door.callerScreen().dump().find(kBrowseMenu) != std::string::npos ||
               door.callerBytes().find("Error > 101") != std::string::npos;
    })) << door.callerScreen().dump();
    const auto seekTook =
        std::chrono::duration_cast<milliseconds>(steady_clock::now() - seekAt).count();
    const auto damageMet = [&] {
        return door.callerBytes().find("Error > 101") != std::string::npos;
    };
    std::string report = "seek of \"" + key + "\" (" + std::to_string(seekTook) + " ms): " +
                         (damageMet() ? std::string("damaged") : door.callerScreen().row(5));

    // Steps back across into the cycled subtree, and forwards again.
    for (const char* step : {"P\r", "P\r", "\r", "\r"}) {
        if (damageMet()) break;
        const auto stepAt = steady_clock::now();
        answerAndSettle(door, step);
        report +=
            std::string("; ") + (step[0] == 'P' ? "P" : "N") + " (" +
            std::to_string(
                std::chrono::duration_cast<milliseconds>(steady_clock::now() - stepAt).count()) +
            " ms): " + (damageMet() ? std::string("damaged") : door.callerScreen().row(5));
    }
    std::cout << "[ measured ] cycled index, " << which.name << ": " << report << "\n";

    EXPECT_TRUE(damageMet()) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_EQ(door.callerBytes().find(kNotFound), std::string::npos);
    EXPECT_NE(door.readFile("ERRORS.DOR").find("Error > 101 File >Tarnwell 1.92 Date >"),
              std::string::npos);
    EXPECT_NE(door.sysopBytes().find("TITLE.NDX is damaged: "), std::string::npos)
        << ::testing::PrintToString(door.sysopBytes());
}

INSTANTIATE_TEST_SUITE_P(FaultIndex, CycleInIndex,
                         ::testing::Values(CycleCase{"SeekIntoTheCycle", true},
                                           CycleCase{"StepBackIntoTheCycle", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwell::testing
