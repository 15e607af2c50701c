// Hostile callers: a line that never ends, lines longer than an answer can
// hold, and floods of control and 8-bit bytes. The door must keep its
// 255-character answers, ignore what it does not take, and go on.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>

#include "e2e/door_process.h"
#include "e2e/faults_catalog.h"

namespace tarnwell::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr char kYearKeyPrompt[] = "Year key:";

// Quits from the search menu and expects the normal return.
void quitFromTheMenu(DoorProcess& door) {
    door.sendToCaller("Q\r");
    EXPECT_TRUE(door.waitForCallerText("Returning to")) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    expectNoErrorShownOrLogged(door);
}

// Whichever key prompt the menu answer led to.
std::string keyPromptReached(DoorProcess& door) {
    door.waitUntil([&] {
        const std::string screen = door.callerScreen().dump();
        return screen.find(kKeyPrompt) != std::string::npos ||
               screen.find(kYearKeyPrompt) != std::string::npos;
    });
    const std::string screen = door.callerScreen().dump();
    if (screen.find(kKeyPrompt) != std::string::npos) return kKeyPrompt;
    if (screen.find(kYearKeyPrompt) != std::string::npos) return kYearKeyPrompt;
    return "none: " + screen;
}

TEST(FaultCallerInput, HundredKilobytesWithoutALineEndAreCutAt255) {
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    ASSERT_TRUE(walkTo(door, stepsToTitle()));

    // 100 KB, then a stacked answer that only a line without a cap would
    // keep: ";Q" would quit at the menu.
    const auto floodAt = steady_clock::now();
    door.sendToCallerReading(std::string(100 * 1024, 'A') + ";Q");
    const auto floodTook =
        std::chrono::duration_cast<milliseconds>(steady_clock::now() - floodAt).count();
    ASSERT_FALSE(door.exited());
    door.sendToCaller("\r");
    ASSERT_TRUE(door.waitForCallerText(kMenuPrompt)) << door.callerScreen().dump();
    std::cout << "[ measured ] 100 KB line taken in " << floodTook << " ms, "
              << door.callerBytes().size() << " bytes sent back\n";

    // The menu waits for its own answer: nothing of the flood was left over.
    door.sendToCaller("2\r");
    EXPECT_EQ(keyPromptReached(door), kYearKeyPrompt);
    door.sendToCaller("1800\r");
    ASSERT_TRUE(door.waitForCallerText(kBrowseMenu)) << door.callerScreen().dump();
    door.sendToCaller("Q\r");
    EXPECT_TRUE(door.waitForCallerText("Returning to")) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
}

// The title's answer is ignored, but an answer stacked behind ";" goes to
// the menu: so the 255th character shows where the cut falls.
TEST(FaultCallerInput, The255thCharacterIsTheLastKept) {
    {
        // 253 + ";1" is 255 characters: all kept, the menu gets 1.
        DoorProcess door(SysopConsole::Terminal);
        prepareCatalogVisit(door);
        ASSERT_TRUE(walkTo(door, stepsToTitle()));
        door.sendToCaller(std::string(253, 'A') + ";1\r");
        EXPECT_EQ(keyPromptReached(door), kKeyPrompt);
    }
    {
        // 254 + ";1": the "1" is the 256th and is dropped, so the menu gets
        // an empty answer, asks again and takes the next one.
        DoorProcess door(SysopConsole::Terminal);
        prepareCatalogVisit(door);
        ASSERT_TRUE(walkTo(door, stepsToTitle()));
        door.sendToCaller(std::string(254, 'A') + ";1\r");
        ASSERT_TRUE(door.waitForCallerText(kMenuPrompt)) << door.callerScreen().dump();
        door.sendToCaller("2\r");
        EXPECT_EQ(keyPromptReached(door), kYearKeyPrompt);
        door.sendToCaller("\r");
        ASSERT_TRUE(door.waitForCallerText(kBrowseMenu)) << door.callerScreen().dump();
        door.sendToCaller("Q\r");
        EXPECT_EQ(door.waitForExit(), 0);
    }
}

// Every byte below the blank except CR, and every byte from 128 up, in a
// fixed random order. Without 8-bit bytes the two rub-out codes (7 and 8)
// are left out too, so that the flood takes nothing from an answer.
std::string controlAnd8BitFlood(size_t size, bool with8Bit) {
    std::string alphabet;
    for (int byte = 0; byte < 32; ++byte) {
        if (byte == '\r' || (!with8Bit && (byte == 7 || byte == 8))) continue;
        alphabet += static_cast<char>(byte);
    }
    if (with8Bit) {
        for (int byte = 128; byte < 256; ++byte) alphabet += static_cast<char>(byte);
    }
    std::mt19937 random(8);
    std::string out(size, '\0');
    for (char& byte : out) byte = alphabet[random() % alphabet.size()];
    return out;
}

TEST(FaultCallerInput, FloodOfControlAnd8BitBytesIsSurvived) {
    DoorProcess door(SysopConsole::Terminal);
    prepareCatalogVisit(door);
    ASSERT_TRUE(walkTo(door, stepsToTitle()));

    // Among them ^C, ^Z, ^\, ^S and ^Q: none may stop or pause the door.
    const auto floodAt = steady_clock::now();
    door.sendToCallerReading(controlAnd8BitFlood(64 * 1024, /*with8Bit=*/true));
    const auto floodTook =
        std::chrono::duration_cast<milliseconds>(steady_clock::now() - floodAt).count();
    ASSERT_FALSE(door.exited()) << "ended with " << door.waitForExit(milliseconds(0)).value_or(-1);
    door.sendToCaller("\r");
    ASSERT_TRUE(door.waitForCallerText(kMenuPrompt)) << door.callerScreen().dump();
    std::cout << "[ measured ] 64 KB of control and 8-bit bytes taken in " << floodTook << " ms\n";

    // Control bytes around an answer are ignored: the menu takes the 2.
    door.sendToCallerReading(controlAnd8BitFlood(4096, /*with8Bit=*/false) + "2" +
                             controlAnd8BitFlood(4096, /*with8Bit=*/false) + "\r");
    EXPECT_EQ(keyPromptReached(door), kYearKeyPrompt);
    door.sendToCaller("\r");
    ASSERT_TRUE(door.waitForCallerText(kBrowseMenu)) << door.callerScreen().dump();
    door.sendToCaller("S\r");
    ASSERT_TRUE(door.waitForCallerText(kMenuPrompt)) << door.callerScreen().dump();
    quitFromTheMenu(door);
    EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
}

}  // namespace
}  // namespace tarnwell::testing
