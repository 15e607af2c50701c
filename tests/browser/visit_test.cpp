// A whole visit through every screen of the browser, as the caller sees it.
#include <gtest/gtest.h>

#include "browser_world.h"

namespace tarnwell::browser_test {
namespace {

const std::string kMenuPrompt = "Press the number of your selection (1, 2, 3, or Q to exit)";
const std::string kBrowseMenu = "(B)rowse, (P)revious, (S)earch again, (Q)uit,";
const std::string kFoundMenu = "(P)revious, (S)earch again, (Q)uit,";

void expectMenu(VtermScreen& s) {
    expectAt(s, 2, 30, "SEARCH MENU");
    expectAt(s, 6, 20, "3) Keywords");
    // 63 characters with localErase: column 42 - 31.5, a half to the even 10.
    expectAt(s, 23, 10, kMenuPrompt);
}

void expectBrowsing(VtermScreen& s, const std::string& name) {
    expectAt(s, 1, 30, "PEOPLE");
    expectAt(s, 3, 1, "Name:" + name + " ");
    expectAt(s, 23, 15, kBrowseMenu);
    expectAt(s, 23, 61, "[N]ext:");
    EXPECT_EQ(s.background(23, 62), 1);  // red
    EXPECT_EQ(s.background(23, 64), 0);
}

void expectNotFound(VtermScreen& s) {
    expectAt(s, 22, 25, "Sorry that record was not found.");
    expectAt(s, 23, 15, "   <Press enter to continue, Q to exit program>         ");
}

// After a search stretch rows 22 and 23 were blanked; after the beginning
// screen's "P" the walk goes on over that screen.
void expectFound(VtermScreen& s, const std::string& name, bool rowsBlanked = true) {
    expectAt(s, 3, 1, "Name:" + name + " ");
    expectAt(s, 23, 19, kFoundMenu);
    expectAt(s, 23, 55, "[N]ext:");
    EXPECT_EQ(s.background(23, 56), 4);  // blue
    if (rowsBlanked) {
        EXPECT_EQ(s.row(22), "");
    }
}

TEST(BrowserVisit, EveryScreenFromTitleToReturn) {
    BrowserWorld w;
    w.script({
        {[&](VtermScreen& s) {
             EXPECT_NEAR(w.f.fake.clock.pausedSeconds, 3 * 18 / 18.2, 1e-9);  // the credit
             for (int line = 1; line <= 5; ++line)
                 expectAt(s, 8 + line, 1, "T" + std::to_string(line));
             expectAt(s, 22, 16, "Support your Sysop:  Subscribe to this BBS today!");
             EXPECT_EQ(s.row(22).size(), 15u + 49u);  // the first credit line is gone
             expectAt(s, 24, 28, "<Press enter to continue>");
         },
         ""},
        {expectMenu, "1"},
        {[](VtermScreen& s) {
             expectAt(s, 10, 20, "Enter a name: ");
             EXPECT_EQ(s.row(23), "");
         },
         "BAK"},
        {[](VtermScreen& s) {
             expectBrowsing(s, "BAKER");
             expectAt(s, 4, 1, "City: CHICAGO");
             EXPECT_EQ(s.row(5), "Born:");
             expectAt(s, 7, 1, "Notes: Alpha beta Gamma delta w001");
         },
         "N"},
        {[](VtermScreen& s) {
             expectBrowsing(s, "CLARK");
             expectAt(s, 5, 1, "Born: 01/02/70");
             EXPECT_EQ(s.row(7), "Notes:");  // no memo text; the four lines before blanked
             EXPECT_EQ(s.row(8), "");
             EXPECT_EQ(s.row(10), "");
         },
         "P"},
        {[](VtermScreen& s) { expectBrowsing(s, "BAKER"); }, "p"},
        {[](VtermScreen& s) { expectBrowsing(s, "ADAMS"); }, "P"},
        {expectNotFound, ""},
        {expectMenu, "2"},
        // The key is cut to the 15 characters of the city index before the seek.
        {[](VtermScreen& s) { expectAt(s, 10, 20, "Enter a city: "); }, "ELPASO         XYZ"},
        {[](VtermScreen& s) { expectBrowsing(s, "EVANS"); }, "x"},
        {[](VtermScreen& s) {
             expectAt(s, 24, 34, "<INVALID CHOICE>");
             expectBrowsing(s, "EVANS");
         },
         ""},
        {expectNotFound, ""},
        {expectMenu, "1"},
        {nullptr, ""},
        {[](VtermScreen& s) { expectBrowsing(s, "ADAMS"); }, "B"},
        {[](VtermScreen& s) {
             expectAt(s, 1, 1, "01 ADAMS");
             expectAt(s, 1, 35, "BOSTON");
             expectAt(s, 1, 51, "12/31/89 ");
             expectAt(s, 1, 60, "         1 ");                 // the memo field's block number
             EXPECT_EQ(s.text(1, 71, 9), std::string(9, ' '));  // the keywords do not fit
             expectAt(s, 5, 1, "05 EVANS");
             expectAt(s, 6, 1, "06 FILLER01");
             expectAt(s, 18, 1, "18 FILLER13");
             expectAt(s, 18, 51, "         ");  // an empty date: eight blanks
             expectAt(s, 22, 16, "Enter Record # to display, <Enter> to Continue,");
             expectAt(s, 23, 21, "(N)ew search, or (Q)uit the database: ");
         },
         ""},
        {[](VtermScreen& s) {
             expectAt(s, 1, 1, "01 FILLER14");
             expectAt(s, 7, 1, "07 FILLER20");
             expectAt(s, 8, 1, "08 JONATHAN QUINCY ADAMS-WORTHING");
             // At the cursor, directly behind the last row.
             expectAt(s, 8, 71, "End of Fil");
             EXPECT_EQ(s.row(9), "e encountered <Please press return>.");
         },
         ""},
        {[](VtermScreen& s) { expectAt(s, 22, 16, "Enter Record # to display,"); }, ""},
        {[](VtermScreen& s) { expectAt(s, 23, 21, "(N)ew search"); }, "2.6"},
        {[](VtermScreen& s) {
             expectBrowsing(s, "FILLER16");
             EXPECT_EQ(s.row(7), "Notes:");
         },
         "S"},
        {expectMenu, "3"},
        {[](VtermScreen& s) {
             expectAt(s, 2, 30, "KEYWORD SEARCH");
             expectAt(s, 14, 29, "Enter first keyword : ");
         },
         "   "},
        {[](VtermScreen& s) { expectAt(s, 20, 23, "You must enter at least one keyword"); },
         "bank"},
        {[](VtermScreen& s) {
             EXPECT_EQ(s.row(20), "");
             expectAt(s, 16, 29, "Enter second keyword: ");
             expectAt(s, 17, 12, "(If you only want to use one keyword, leave this blank)");
             EXPECT_EQ(s.cursorRow(), 16);
             EXPECT_EQ(s.cursorColumn(), 51);
         },
         " Farm "},
        {[](VtermScreen& s) {
             expectAt(s, 20, 11, "(1) Only one of these keywords has to be in the keyword list.");
             expectAt(s, 21, 11, "(2) Both keywords must appear in the keyword list to match.");
             expectAt(s, 23, 32, "Enter choice:  ");
         },
         "3"},
        {[](VtermScreen& s) { expectAt(s, 23, 32, "Enter choice:  "); }, "1.4"},
        {[](VtermScreen& s) { expectFound(s, "ADAMS"); }, "N"},
        {[](VtermScreen& s) { expectFound(s, "CLARK"); }, ""},
        {[](VtermScreen& s) { expectFound(s, "DAVIS"); }, "next"},
        {expectMenu, "3"},
        {nullptr, "BANK"},
        {nullptr, "FARM"},
        {nullptr, "2.5"},
        {[](VtermScreen& s) { expectFound(s, "DAVIS"); }, "P"},
        {[](VtermScreen& s) {
             expectAt(s, 22, 8, "(Beginning of database encountered. Enter P to proceed forward,");
             expectAt(s, 23, 20, "or just enter to return to search menu.)");
         },
         " p "},
        {[](VtermScreen& s) {
             expectFound(s, "DAVIS", false);
             expectAt(s, 22, 8, "(Beginning of database");
         },
         "P"},
        {nullptr, "PREVIOUS"},
        {expectMenu, "q"},
    });
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
    VtermScreen& s = w.screen();
    expectAt(s, 22, 1, "Returning to The Test Board");
    const std::string& wire = w.f.sent();
    EXPECT_NE(wire.find("\x1b[22;4HThis door brought to you through:  Tarnwell, THE  Remote "
                        "dBASE Solution"),
              std::string::npos);
    EXPECT_NE(wire.find("\x1b[23;25H(End of database encountered)"), std::string::npos);
    EXPECT_NE(wire.find(";5m\x1b[23;28HSearching.  Please wait."), std::string::npos);
    EXPECT_EQ(w.f.door.database.tableHandle, 0);  // closed by the exit
}

// The bytes of a screen leave in one write when the door waits for the
// caller (the title in two: its credit pause comes between), however many
// prints made the screen; the caller's echo goes with the screen it starts.
TEST(BrowserVisit, EachScreenLeavesInOneWrite) {
    BrowserWorld w;
    int writesBefore = 0;
    std::vector<int> writes;
    const auto count = [&](VtermScreen&) {
        writes.push_back(w.f.fake.line.writes - writesBefore);
        writesBefore = w.f.fake.line.writes;
    };
    w.script({{count, ""}, {count, "1"}, {count, "BAK"}, {count, "B"}, {count, ""},
              {count, "q"}});
    ASSERT_TRUE(w.visit());
    const std::vector<int> expected = {2, 1, 1, 1, 1, 1};  // title, menu, name, record, page,
                                                            // page
    EXPECT_EQ(writes, expected);
}

// On a date topic the caller's date finds the first record on or after it;
// only a date after the last one finds nothing.
TEST(BrowserVisit, DateTopicFindsTheFirstDateOnOrAfterTheTypedOne) {
    BrowserWorld w;
    DatabaseSpec plan = BrowserWorld::peopleSpec();
    plan.indexes = {{"NAME", "NAME.NDX"}, {"BORN", "CITY.NDX"}};  // topic 2 is the birth date
    w.writeTables(plan);
    w.script({
        {nullptr, ""},
        {expectMenu, "2"},
        {nullptr, "1976"},
        {[](VtermScreen& s) {
             expectBrowsing(s, "DAVIS");  // born 1980-05-06
             expectAt(s, 5, 1, "Born: 05/06/80");
         },
         "N"},
        {[](VtermScreen& s) { expectBrowsing(s, "ADAMS"); }, "S"},  // 1989-12-31
        {expectMenu, "2"},
        {nullptr, "12/31/89"},
        {[](VtermScreen& s) { expectBrowsing(s, "ADAMS"); }, "S"},
        {expectMenu, "2"},
        {nullptr, "1990"},
        {expectNotFound, ""},
        {expectMenu, "q"},
    });
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
}

// A date typed as the door shows it, MM/DD/YY, takes its century as POSIX
// strptime's %y does: 23 is 2023, not 1923; a year before 1969 is typed
// with four digits.
TEST(BrowserVisit, ADateTypedAsShownFindsItsCenturyAsStrptimeReadsIt) {
    BrowserWorld w;
    DatabaseSpec plan = BrowserWorld::peopleSpec();
    plan.rows.push_back({"OLDER", "OSLO", "1923-06-10", "", "none"});
    plan.rows.push_back({"YOUNGER", "YORK", "2023-06-10", "", "none"});
    plan.indexes = {{"NAME", "NAME.NDX"}, {"BORN", "CITY.NDX"}};  // topic 2 is the birth date
    w.writeTables(plan);
    w.script({
        {nullptr, ""},
        {expectMenu, "2"},
        {nullptr, "06/10/23"},
        {[](VtermScreen& s) {
             expectBrowsing(s, "YOUNGER");
             expectAt(s, 5, 1, "Born: 06/10/23");
         },
         "S"},
        {expectMenu, "2"},
        {nullptr, "06/10/1923"},
        {[](VtermScreen& s) { expectBrowsing(s, "OLDER"); }, "S"},
        {expectMenu, "q"},
    });
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
}

// On an index of UPPER(NAME) a key typed in any case finds the record, which
// shows its name as stored; on the index of NAME as stored the key's case
// counts, as it always did.
TEST(BrowserVisit, AKeyInAnyCaseIsFoundOnAnIndexInAnyCaseOnly) {
    BrowserWorld w;
    DatabaseSpec plan = BrowserWorld::peopleSpec();
    plan.rows[3][0] = "Davis";
    plan.indexes = {{"NAME", "NAME.NDX", true}, {"NAME", "CITY.NDX"}};  // topic 2: NAME as stored
    w.writeTables(plan);
    w.script({
        {nullptr, ""},
        {expectMenu, "1"},
        {nullptr, "davis"},
        {[](VtermScreen& s) { expectBrowsing(s, "Davis"); }, "N"},
        {[](VtermScreen& s) { expectBrowsing(s, "EVANS"); }, "S"},
        {expectMenu, "1"},
        {nullptr, "dAV"},
        {[](VtermScreen& s) { expectBrowsing(s, "Davis"); }, "S"},
        {expectMenu, "2"},
        {nullptr, "davis"},
        {expectNotFound, ""},
        {expectMenu, "2"},
        {nullptr, "Davis"},
        {[](VtermScreen& s) { expectBrowsing(s, "Davis"); }, "S"},
        {expectMenu, "q"},
    });
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
}

}  // namespace
}  // namespace tarnwell::browser_test
