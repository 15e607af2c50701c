// The demo's name index, one page of the file system, damaged by another
// program while a caller stands on Helium: cut to its header (the rest of
// the page then reads as zeros, with no fault), overwritten with zeros, or
// with random bytes of a fixed seed. What the caller does next with the
// index is a damaged database: error 101 through the trap, the index and
// what was wrong named on standard error, and no record drawn from it.
// Random bytes written before the visit are refused when the index is
// opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "e2e/demo_visit.h"
#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;

enum class Damage { CutToItsHeader, Zeros, RandomBytes };

void damageIndex(const std::string& path, Damage damage) {
    const auto size = static_cast<size_t>(std::filesystem::file_size(path));
    if (damage == Damage::CutToItsHeader) {
        std::filesystem::resize_file(path, 512);
        return;
    }
    std::string bytes(size, '\0');
    if (damage == Damage::RandomBytes) {
        std::mt19937 random(31);
        for (char& byte : bytes) byte = static_cast<char>(random() % 256);
    }
    // In place: the file the door has open changes under its mapping.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct DemoIndexCase {
    const char* name;
    Damage damage;
    std::vector<VisitStep> after;  // from the browse menu on Helium
    const char* reported;          // on standard error, after the trap's line
};

void PrintTo(const DemoIndexCase& c, std::ostream* out) {
    *out << c.name;
}

class DemoIndexDamagedInUse : public ::testing::TestWithParam<DemoIndexCase> {};

TEST_P(DemoIndexDamagedInUse, EndsTheVisitThroughTheTrapAndDrawsNothing) {
    const DemoIndexCase& c = GetParam();
    DoorProcess door(SysopConsole::Headless);
    setUpDemo(door);
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    ASSERT_EQ(std::filesystem::file_size(door.pathOf("ELEM_NM.NDX")), 4096u);
    door.start();
    ASSERT_TRUE(answer(door, "<Press enter to continue>", "")) << door.callerScreen().dump();
    ASSERT_TRUE(answer(door, kMenuPrompt, "1")) << door.callerScreen().dump();
    ASSERT_TRUE(answer(door, "Element name:", "Helium")) << door.callerScreen().dump();
    ASSERT_TRUE(door.waitForCallerText(kBrowseMenu)) << door.callerScreen().dump();
    damageIndex(door.pathOf("ELEM_NM.NDX"), c.damage);
    const size_t from = door.callerBytes().size();
    for (const VisitStep& step : c.after) {
        if (!step.waitFor.empty()) {
            ASSERT_TRUE(door.waitForCallerText(step.waitFor)) << door.callerScreen().dump();
        }
        door.sendToCaller(step.send);
    }
    ASSERT_EQ(door.waitForExit(milliseconds(8000)), 0) << door.callerScreen().dump();
    const std::string seen = door.callerBytes().substr(from);
    EXPECT_NE(seen.find("Error > 101 File >Tarnwell 1.92 Date >"), std::string::npos)
        << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.find("Name       : "), std::string::npos) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.find("02 "), std::string::npos) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.find(kNotFound), std::string::npos);
    EXPECT_NE(door.readFile("ERRORS.DOR").find("Error > 101 File >Tarnwell 1.92 Date >"),
              std::string::npos);
    const std::string errors = door.standardError();
    EXPECT_NE(errors.find(" (written to ERRORS.DOR); " + std::string(c.reported)),
              std::string::npos)
        << errors;
}

INSTANTIATE_TEST_SUITE_P(
    FaultDemoIndex, DemoIndexDamagedInUse,
    ::testing::Values(
        DemoIndexCase{"CutToItsHeaderThenNext",
                      Damage::CutToItsHeader,
                      {{"N\r", ""}},
                      "ELEM_NM.NDX is cut short: the file is 512 bytes long now, 4096 when it "
                      "was opened"},
        DemoIndexCase{"CutToItsHeaderThenSeek",
                      Damage::CutToItsHeader,
                      {{"S\r", ""}, {"1\r", kMenuPrompt}, {"Iron\r", "Element name:"}},
                      "ELEM_NM.NDX is cut short: the file is 512 bytes long now, 4096 when it "
                      "was opened"},
        DemoIndexCase{"ZerosThenPrevious",
                      Damage::Zeros,
                      {{"P\r", ""}},
                      "ELEM_NM.NDX is damaged: an entry of block "},
        DemoIndexCase{"RandomBytesThenTheList",
                      Damage::RandomBytes,
                      {{"B\r", ""}},
                      "ELEM_NM.NDX is damaged: an entry names record "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DemoIndexDamagedBefore, RandomBytesAreRefusedWhenTheIndexIsOpened) {
    DoorProcess door(SysopConsole::Headless);
    setUpDemo(door);
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    damageIndex(door.pathOf("ELEM_NM.NDX"), Damage::RandomBytes);
    door.start();
    EXPECT_EQ(door.waitForExit(milliseconds(8000)), 0) << door.callerScreen().dump();
    EXPECT_NE(door.callerBytes().find("An error has occured in the opening of the first index."),
              std::string::npos)
        << door.callerScreen().dump();
    EXPECT_EQ(door.callerBytes().find("Name       : "), std::string::npos);
    EXPECT_NE(door.standardError().find("ELEM_NM.NDX is not a dBASE III index"), std::string::npos)
        << door.standardError();
}

}  // namespace
}  // namespace tarnwell::testing
