// A whole visit of an ANSI caller on the demo, from DORINFO1.DEF: the title,
// the menu, a seek, a browse to both ends of the index, the result list, the
// keyword search and the way back to the board, as the caller and the sysop
// see them.
#include <gtest/gtest.h>

#include <string>

#include "e2e/demo_visit.h"

namespace tarnwell::testing {
namespace {

constexpr char kMenuPrompt[] = "Press the number of your selection (1, 2, 3, or Q to exit)";
constexpr char kBrowseMenu[] = "(B)rowse, (P)revious, (S)earch again, (Q)uit, [N]ext:";

// Chooses an index search from the menu and seeks `key`; true when the
// record `name` is shown.
bool seek(DoorProcess& door, const std::string& search, const std::string& prompt,
          const std::string& key, const std::string& name) {
    return answer(door, kMenuPrompt, search) && answer(door, prompt, key) &&
           door.waitForCallerText("Name       : " + name) && door.waitForCallerText(kBrowseMenu);
}

TEST(AnsiVisit, TitleMenuSeekBrowseListKeywordsAndBackToTheBoard) {
    DoorProcess door(SysopConsole::Terminal);
    door.realPauses();  // one whole visit of the shipped program, as it is
    setUpDemo(door);
    door.writeFile("DORINFO1.DEF", dorInfoCaller(2));
    door.start();
    const VtermScreen& caller = door.callerScreen();
    const VtermScreen& sysop = door.sysopScreen();

    // The title, centred, with the credit line and the prompt.
    ASSERT_TRUE(door.waitForCallerText("<Press enter to continue>")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("THE PERIODIC TABLE OF THE ELEMENTS")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("Support your Sysop:  Subscribe to this BBS today!"));
    EXPECT_TRUE(door.waitForSysopText("THE PERIODIC TABLE OF THE ELEMENTS")) << sysop.dump();
    EXPECT_EQ(sysop.text(25, 1, 13), "Ada Lovelace ") << sysop.row(25);
    EXPECT_NE(door.callerBytes().find("\x1b["), std::string::npos);  // ANSI sequences
    door.sendToCaller("\r");

    // The menu of three searches.
    ASSERT_TRUE(door.waitForCallerText(kMenuPrompt)) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("1.  Find an element by its name"));
    EXPECT_TRUE(door.waitForCallerText("3.  Search the keywords"));
    EXPECT_TRUE(door.waitForSysopText(kMenuPrompt)) << sysop.dump();

    // A seek by name, typed in small letters on the demo's index of
    // UPPER(NAME): the record, its name as stored, laid out over the whole
    // screen, the memo text wrapped within column 77 under the start of the
    // field.
    ASSERT_TRUE(seek(door, "1", "Element name: ", "iron", "Iron")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("Symbol     : Fe")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("Number     :  26")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("Category   : Transition metal")) << caller.dump();
    EXPECT_EQ(caller.row(15).rfind("    The metal of the Iron Age", 0), 0u) << caller.dump();
    for (int row = 15; row <= 17; ++row) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(caller.row(row).empty()) << caller.dump();
        EXPECT_LE(caller.row(row).size(), 77u) << caller.dump();
        EXPECT_EQ(caller.text(row, 1, 4), "    ") << caller.dump();
    }
    EXPECT_TRUE(door.waitForSysopText("Name       : Iron")) << sysop.dump();

    // Next in name order, drawn in place.
    door.sendToCaller("N\r");
    ASSERT_TRUE(door.waitForCallerText("Name       : Krypton")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("Dated      :")) << caller.dump();
    // The layout blanks the memo's rows first, so nothing of Iron's longer
    // text is left after Krypton's.
    ASSERT_TRUE(door.waitForCallerText("    of its light.")) << caller.dump();
    EXPECT_EQ(caller.row(17), "    of its light.") << caller.dump();

    // The last entry of the index, and one step beyond it.
    door.sendToCaller("S\r");
    ASSERT_TRUE(seek(door, "1", "Element name: ", "Zirconium", "Zirconium")) << caller.dump();
    door.sendToCaller("N\r");
    ASSERT_TRUE(door.waitForCallerText("Sorry that record was not found.")) << caller.dump();
    door.sendToCaller("\r");

    // The first entry, and one step before it.
    ASSERT_TRUE(seek(door, "1", "Element name: ", "Ac", "Actinium")) << caller.dump();
    door.sendToCaller("P\r");
    ASSERT_TRUE(door.waitForCallerText("Sorry that record was not found.")) << caller.dump();
    door.sendToCaller("\r");

    // By symbol, then the result list in symbol order, and row 3 chosen.
    ASSERT_TRUE(seek(door, "2", "Symbol: ", "Fe", "Iron")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("B Y   S Y M B O L")) << caller.dump();
    door.sendToCaller("B\r");
    ASSERT_TRUE(door.waitForCallerText("Enter Record # to display, <Enter> to Continue,"))
        << caller.dump();
    EXPECT_EQ(caller.row(1).rfind("01 Iron          Fe   26  8 4 Transition metal", 0), 0u)
        << caller.dump();
    EXPECT_EQ(caller.row(2).rfind("02 Flerovium     Fl  114 14 7 Post-transition metal", 0), 0u)
        << caller.dump();
    EXPECT_EQ(caller.row(3).rfind("03 Fermium       Fm  100", 0), 0u) << caller.dump();
    EXPECT_TRUE(door.waitForSysopText("03 Fermium")) << sysop.dump();
    door.sendToCaller("3\r");
    ASSERT_TRUE(door.waitForCallerText("Name       : Fermium")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("Dated      : 11/01/52 Ivy Mike test")) << caller.dump();
    ASSERT_TRUE(door.waitForCallerText(kBrowseMenu)) << caller.dump();

    // The keyword search: both words must be in the keyword field.
    door.sendToCaller("S\r");
    ASSERT_TRUE(answer(door, kMenuPrompt, "3")) << caller.dump();
    ASSERT_TRUE(answer(door, "Enter first keyword : ", "noble")) << caller.dump();
    ASSERT_TRUE(answer(door, "Enter second keyword: ", "gas")) << caller.dump();
    ASSERT_TRUE(answer(door, "Enter choice:", "2")) << caller.dump();
    ASSERT_TRUE(door.waitForCallerText("Name       : Helium")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("K E Y W O R D   S E A R C H")) << caller.dump();
    EXPECT_TRUE(door.waitForCallerText("(P)revious, (S)earch again, (Q)uit, [N]ext:"));
    door.sendToCaller("\r");
    ASSERT_TRUE(door.waitForCallerText("Name       : Neon")) << caller.dump();
    EXPECT_TRUE(door.waitForSysopText("Name       : Neon")) << sysop.dump();

    // Quit: the screen cleared, the board named, exit code 0.
    door.sendToCaller("Q\r");
    const std::string farewell = std::string("Returning to ") + kDemoBoard;
    EXPECT_TRUE(door.waitForCallerText(farewell)) << caller.dump();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_EQ(caller.row(22), farewell) << caller.dump();
    EXPECT_TRUE(door.waitForSysopText(farewell)) << sysop.dump();
    EXPECT_FALSE(door.fileExists("ERRORS.DOR")) << door.readFile("ERRORS.DOR");
}

}  // namespace
}  // namespace tarnwell::testing
