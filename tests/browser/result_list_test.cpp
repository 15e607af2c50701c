// The result list: row texts, the end of the index, and the row choice.
#include "browser/result_list.h"

#include <gtest/gtest.h>

#include "browser_world.h"

namespace tarnwell::browser_test {
namespace {

// Checks the text of a list row directly, then drives whole visits through the list. In a visit
// each script step checks the screen first and then gives its answer, so a step's check describes
// what the answer before it brought up. The visits start the list at a chosen key, because the
// number of index entries left after that key decides whether the page fills its 18 rows, ends
// early or comes up empty.
TEST(ResultList, RowText) {
    const std::string long70(70, 'L');
    struct Case {
        std::vector<std::string> fields;
        std::string row;
    };
    // The row starts with one blank and each field taken adds its text and a blank. A field is
    // taken while the length so far plus its own stays below 79; one that does not fit is skipped
    // and the next is still tried. So 1 + 77 = 78 fits, while 1 + 78 = 79 does not, and "y" then
    // follows the leading blank.
    const Case cases[] = {
        {{"abc", "de"}, " abc de "},
        {{}, " "},
        // 72 + 8 and 72 + 7 are not below 79, 72 + 6 is.
        {{long70, "12345678", "1234567", "123456"}, " " + long70 + " 123456 "},
        {{std::string(77, 'x')}, " " + std::string(77, 'x') + " "},
        {{std::string(78, 'x'), "y"}, " y "},
    };
    for (const Case& c : cases) EXPECT_EQ(resultRowText(c.fields), c.row);
}

// From FILLER14 the name index holds 8 entries: FILLER14 to FILLER20 and
// the long name; the page ends after row 8.
TEST(ResultList, RowChoiceOnAPageThatEndedEarly) {
    struct Case {
        // Given one after the other at the same prompt. The last one is accepted and the ones
        // before it are refused.
        std::vector<std::string> answers;
        std::string shown;
    };
    // The number is rounded to a row from 1 to 18, and row n holds FILLER(13 + n) up to row 7. So
    // 5.4 gives row 5, FILLER18. Halves go to the even row: 2.5 gives 2 and 3.5 gives 4, while
    // 18.5 gives 18 and is still in range. Rows 10 to 18 can be chosen although this page never
    // filled them.
    const Case cases[] = {
        {{"5"}, "FILLER18"},
        {{"05"}, "FILLER18"},
        {{"5.4"}, "FILLER18"},
        {{"8"}, "JONATHAN QUINCY ADAMS-WORTHING"},
        // Row 9 took the old work text: the key of row 8.
        {{"9"}, "JONATHAN QUINCY ADAMS-WORTHING"},
        // An empty key finds the first entry of the index.
        {{"10"}, "ADAMS"},
        {{"18.5"}, "ADAMS"},
        {{"", "0", "19", "x", "2.5"}, "FILLER15"},  // a half goes to the even row
        {{"3.5"}, "FILLER17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.back());
        BrowserWorld w;
        std::vector<Step> steps = {{nullptr, ""},
                                   {nullptr, "1"},
                                   {nullptr, "FILLER14"},
                                   {nullptr, "B"},
                                   {[](VtermScreen& s) {
                                        expectAt(s, 8, 1, "08 JONATHAN");
                                        // The ten characters checked end at column 80, beside the
                                        // last entry and not on a row of their own.
                                        expectAt(s, 8, 71, "End of Fil");
                                    },
                                    ""}};
        // Each answer gets a step that expects the prompt and the unchanged first row. After a
        // refused answer the next step therefore proves that the list is still there and asks
        // again.
        for (const std::string& answer : c.answers) {
            steps.push_back({[](VtermScreen& s) {
                                 expectAt(s, 22, 16, "Enter Record # to display");
                                 expectAt(s, 1, 1, "01 FILLER14");
                             },
                             answer});
        }
        // This closure refers to the case and the world of this round of the loop, so the visit
        // has to run before the round ends.
        steps.push_back({[&](VtermScreen& s) {
                             expectAt(s, 3, 1, "Name:" + c.shown);
                             expectAt(s, 23, 15, "(B)rowse");
                         },
                         "Q"});
        w.script(steps);
        ASSERT_TRUE(w.visit());
        EXPECT_TRUE(w.scriptDone());
    }
}

TEST(ResultList, ExactlyAFullPageThenAnEmptyOne) {
    BrowserWorld w;
    w.script({{nullptr, ""},
              {nullptr, "1"},
              {nullptr, "FILLER04"},
              {nullptr, "B"},
              {[](VtermScreen& s) {
                   expectAt(s, 1, 1, "01 FILLER04");
                   expectAt(s, 18, 1, "18 JONATHAN");
               },
               ""},
              {[&](VtermScreen& s) {
                   for (int row = 1; row <= 18; ++row) EXPECT_EQ(s.row(row), "");
                   // At the cursor of the cleared screen: no position before it.
                   const std::string& wire = w.f.sent();
                   // Searching from the last clear screen keeps earlier pages out of the
                   // comparison. Cursor positioning ends in 'H', so none between the clear and the
                   // message means that the message was written without moving the cursor first.
                   const size_t cleared = wire.rfind("\x1b[2J");
                   const size_t message = wire.find("End of File encountered", cleared);
                   ASSERT_NE(message, std::string::npos);
                   EXPECT_EQ(wire.substr(cleared, message - cleared).find('H'), std::string::npos);
               },
               ""},
              {nullptr, "n"},
              {[](VtermScreen& s) { expectAt(s, 23, 10, "Press the number"); }, "Q"}});
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
}

TEST(ResultList, BrowseAgainListsFromTheRecordOnScreen) {
    BrowserWorld w;
    w.script({{nullptr, ""},
              {nullptr, "1"},
              {nullptr, "CLARK"},
              {nullptr, "B"},
              {[](VtermScreen& s) { expectAt(s, 2, 1, "02 DAVIS"); }, "2"},
              {[](VtermScreen& s) { expectAt(s, 3, 1, "Name:DAVIS"); }, "b"},
              {[](VtermScreen& s) {
                   expectAt(s, 1, 1, "01 DAVIS");
                   expectAt(s, 2, 1, "02 EVANS");
               },
               "q"}});
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
}

// A record marked deleted is listed, chosen and shown like any other: DAVIS.
TEST(ResultList, ADeletedRecordIsListedAndShown) {
    BrowserWorld w;
    // Record 4 is DAVIS. It is reached twice below, by its key and by its row in the list, and the
    // second display also checks that its memo is still read.
    w.markDeleted(4);
    w.script({{nullptr, ""},
              {nullptr, "1"},
              {nullptr, "DAVIS"},
              {[](VtermScreen& s) { expectAt(s, 3, 1, "Name:DAVIS"); }, "B"},
              {[](VtermScreen& s) {
                   expectAt(s, 1, 1, "01 DAVIS");
                   expectAt(s, 2, 1, "02 EVANS");
               },
               "1"},
              {[](VtermScreen& s) {
                   expectAt(s, 3, 1, "Name:DAVIS");
                   expectAt(s, 7, 1, "Notes: One line.");
               },
               "q"}});
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
}

}  // namespace
}  // namespace tarnwell::browser_test
