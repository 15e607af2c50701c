// A visit that meets a fault of the sysop's database: a field type letter
// the door does not know is written to ERRORS.DOR, and the caller goes back
// to the board.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "e2e/demo_visit.h"

namespace tarnwell::testing {
namespace {

// Field k (from 0) of a dBASE III table: its descriptor starts at byte
// 32 + 32 * k, and the type letter is its byte 11.
void patchTypeLetter(DoorProcess& door, const std::string& table, int k, char letter) {
    std::string bytes = door.readFile(table);
    ASSERT_GT(bytes.size(), static_cast<size_t>(32 + 32 * k + 11));
    bytes[static_cast<size_t>(32 + 32 * k + 11)] = letter;
    door.writeFile(table, bytes);
}

TEST(ErrorLogVisit, UnknownFieldTypeLetterIsLogged) {
    DoorProcess door(SysopConsole::Terminal);
    setUpDemo(door);
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    patchTypeLetter(door, "ELEMENTS.DBF", 3, 'X');  // GROUP, a number field
    door.start();

    // The entry is shown to the caller and the sysop before the line closes.
    const std::string entry = "Error > 39 File >Tarnwell 1.92 Date >";
    EXPECT_TRUE(door.waitForCallerText(entry)) << door.callerScreen().dump();
    EXPECT_EQ(door.waitForExit(), 0);
    // The sysop's screen showed it too, before the return cleared it.
    const size_t shown = door.sysopBytes().find(entry);
    ASSERT_NE(shown, std::string::npos) << ::testing::PrintToString(door.sysopBytes());
    // The visit never reached the title screen.
    EXPECT_EQ(door.callerBytes().find("PERIODIC TABLE"), std::string::npos);
    ASSERT_TRUE(door.fileExists("ERRORS.DOR"));
    const std::string log = door.readFile("ERRORS.DOR");
    EXPECT_TRUE(std::regex_match(log, std::regex("Error > 39 File >Tarnwell 1\\.92 Date >"
                                                 "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n")))
        << ::testing::PrintToString(log);
}

}  // namespace
}  // namespace tarnwell::testing
