// The record display: field placement, the wrap, memo text, dates and the
// blanking of a longer previous text.
#include "browser/record_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/browse.h"
#include "browser/database_setup.h"
#include "browser_world.h"
#include "dbase/dbase_status.h"

namespace tarnwell::browser_test {
namespace {

// Checks how records are drawn from a layout file, and how the not-found screen and the result
// list behave around that display. Three tests hand a layout to showRecords, which stores it as
// VIEW.DSP, opens the fake database and draws the given records over one another; they then read
// rows back from the emulated terminal. Two tests run a scripted visit instead, and two call the
// text helpers directly. Every BrowserWorld is built inside the test or case that uses it, so no
// screen or line count is carried over.
std::string blanks(int count) {
    return std::string(static_cast<size_t>(count), ' ');
}

// Shows the records one after the other with `layout`, on one screen; what
// the last display gave.
RecordDisplay showRecords(BrowserWorld& w, const std::string& layout,
                          const std::vector<int>& records) {
    Door& door = w.f.door;
    // The layout has to be among the fake files before recordView looks it up by the name set in
    // search.layoutFile.
    w.f.fake.files.files["VIEW.DSP"] = layout;
    EXPECT_EQ(openDatabase(door), Screen::TitleScreen);
    ChosenSearch search;
    search.layoutFile = "VIEW.DSP";
    RecordDisplay shown;
    // Each call draws over what the one before left, so {2, 4} shows what record 4 does to the
    // rows of record 2. With no records nothing is drawn and a default RecordDisplay comes back.
    for (int record : records) shown = recordView(door, record, search);
    return shown;
}

TEST(RecordView, WrapCases) {
    struct Case {
        const char* name;
        std::string layout;
        std::vector<int> records;
        std::vector<std::pair<int, std::string>> rows;  // whole rows as the caller sees them
        // Stays 0 unless a case sets it. The layouts naming field 7 and field 99 expect
        // kNoSuchField, although their labels are still drawn.
        int status = 0;
    };
    // Columns count from 1, so a field at column 40 stands behind blanks(39). Its text starts
    // after the label, here at 40 + 10 = 50, and may run to column 77. With the label at 63, ADAMS
    // takes columns 73 to 77 and fits; at 64 it would end at 78, so what follows "Full" is broken
    // into pieces for columns 74 to 77.
    const Case cases[] = {
        {"a 30-character field at column 40 with a 10-character label, trailing blanks trimmed",
         "1,3,40,\"Full name:\"\r\n",
         {1},
         {{3, blanks(39) + "Full name:ADAMS"}, {4, ""}}},
        {"the same field full: wrapped, continuing at column 50",
         "1,3,40,\"Full name:\"\r\n",
         {6},
         {{3, blanks(39) + "Full name:JONATHAN QUINCY"}, {4, blanks(49) + "ADAMS-WORTHING"}}},
        {"a word with no blank in the room left is broken at the column limit",
         "1,3,60,\"Label:\"\r\n",
         {6},
         {{3, blanks(59) + "Label:JONATHAN"},
          {4, blanks(65) + "QUINCY"},
          {5, blanks(65) + "ADAMS-WORTHI"},
          {6, blanks(65) + "NG"}}},
        {"a text that ends exactly at column 77 stays on its row",
         "1,3,63,\"Full name:\"\r\n",
         {1},
         {{3, blanks(62) + "Full name:ADAMS"}, {4, ""}}},
        {"one column further, label and text are wrapped below the text's column",
         "1,3,64,\"Full name:\"\r\n",
         {1},
         {{3, blanks(63) + "Full"},
          {4, blanks(73) + "name"},
          {5, blanks(73) + ":ADA"},
          {6, blanks(73) + "MS"}}},
        {"the 300-character memo at row 20 takes rows 20 to 22",
         "4,20,1,Notes:\r\n",
         {5},
         {{20, "Notes:" + memoWords(1, 14)},
          {21, blanks(6) + memoWords(15, 14)},
          {22, blanks(6) + memoWords(29, 14)},
          {23, ""}}},
        {"a hard return and its line feed are taken out",
         "4,5,1,\"Notes: \"\r\n",
         {2},
         {{4, ""}, {9, ""}}},
        {"a one-line memo after a four-line one blanks the three rows below",
         "4,5,1,\"Notes: \"\r\n",
         {2, 4},
         {{5, "Notes: One line."}, {6, ""}, {7, ""}, {8, ""}}},
        {"a record without memo text shows the label alone",
         "4,5,1,\"Notes: \"\r\n",
         {1, 3},
         {{5, "Notes:"}}},
        {"12/31/89", "3,2,1,\"Born: \"\r\n", {1}, {{2, "Born: 12/31/89"}}},
        {"a blank date after a date", "3,2,1,\"Born: \"\r\n", {1, 2}, {{2, "Born:"}}},
        {"an unquoted label loses its trailing blank",
         "1,5,10,Name: \r\n",
         {1},
         {{5, blanks(9) + "Name:ADAMS"}}},
        {"a quoted label keeps it", "1,5,10,\"Name: \"\r\n", {1}, {{5, blanks(9) + "Name: ADAMS"}}},
        {"a text-only entry", "0,1,30,\"PEOPLE, ALL\"\r\n", {1}, {{1, blanks(29) + "PEOPLE, ALL"}}},
        {"a fitting text below row 22 is not shown", "1,23,1,Name:\r\n", {1}, {{23, ""}}},
        {"a field the table lacks: the label alone, and a failed display",
         "7,3,1,Seven:\r\n",
         {1},
         {{3, "Seven:"}},
         dbase_status::kNoSuchField},
        {"a field number above 75",
         "99,3,1,Big:\r\n",
         {1},
         {{3, "Big:"}},
         dbase_status::kNoSuchField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserWorld w;
        const RecordDisplay shown = showRecords(w, c.layout, c.records);
        VtermScreen& s = w.screen();
        // Rows that are not listed are not compared, so a row that must have been blanked has to
        // be listed with an empty text. Trailing blanks do not show in row(): the label "Born: "
        // alone reads "Born:".
        for (const auto& [row, text] : c.rows) {
            EXPECT_EQ(s.row(row), text) << "row " << row << "\n" << s.dump();
        }
        EXPECT_EQ(shown.status, c.status);
    }
}

TEST(RecordView, FourLineMemoKeepsTheWordsOfItsParagraphsApart) {
    BrowserWorld w;
    showRecords(w, "4,5,1,\"Notes: \"\r\n", {2});
    VtermScreen& s = w.screen();
    // The 35 characters are the 7 of the label and five words with a blank behind each. The blank
    // between beta and Gamma stands where two paragraphs meet.
    EXPECT_EQ(s.row(5).substr(0, 35), "Notes: Alpha beta Gamma delta w001 ");
    EXPECT_NE(s.row(8), "");
    // With row 8 filled, an empty row 9 fixes the memo at rows 5 to 8, which agrees with the count
    // of 4 below.
    EXPECT_EQ(s.row(9), "");
    // The entry shows field 4, yet its count is found at 1: the index is not the field number.
    EXPECT_EQ(w.f.door.browse.fieldLineCounts[1], 4);
    // The label fills columns 1 to 7, so the text starts at column 8 and the continued rows keep
    // to that column.
    for (int row = 6; row <= 8; ++row) EXPECT_EQ(s.text(row, 1, 7), blanks(7));
}

TEST(RecordView, CountsEntriesAndKeepsNoCountsBeyond75FieldEntries) {
    BrowserWorld w;
    std::string layout = "0,1,1,Title\r\n";
    for (int entry = 1; entry <= 80; ++entry) layout += "2,2,1,City:\r\n";
    // One text-only entry and 80 field entries make 81: the line count goes on past the 75 entries
    // whose row counts are kept.
    EXPECT_EQ(showRecords(w, layout, {1, 2}).layoutLineCount, 81);
    EXPECT_EQ(w.f.door.browse.fieldLineCounts[75], 1);
    expectAt(w.screen(), 2, 1, "City:CHICAGO");
}

TEST(RecordView, AFailedStepDrawsNothing) {
    EXPECT_EQ(browseOrNotFound(0), Screen::BrowseRecord);
    EXPECT_EQ(browseOrNotFound(dbase_status::kKeyNotFound), Screen::NotFoundScreen);
    // A key that is not found: the not-found screen, the layout not even read.
    BrowserWorld w;
    // The answers pass the title, the menu and the name prompt. No name starts with ZZZ, so the
    // seek fails.
    w.script({{nullptr, ""},
              {nullptr, "1"},
              {nullptr, "ZZZ"},
              {[&](VtermScreen& s) {
                   expectAt(s, 22, 25, "Sorry that record was not found.");
                   const auto& reads = w.f.fake.files.reads;
                   EXPECT_EQ(std::count(reads.begin(), reads.end(), "LAYOUT1.DSP"), 0);
               },
               "Q"}});
    ASSERT_TRUE(w.visit());
    // The checks sit inside the script's steps, and a visit that ended early would skip them; this
    // shows that every step was reached.
    EXPECT_TRUE(w.scriptDone());
}

TEST(RecordView, TheResultListTakesItsColumnsFromTheLastBrowseDisplay) {
    BrowserWorld w;
    w.f.fake.files.files["LAYOUT1.DSP"] = "1,3,1,Name:\r\n2,4,1,\"City: \"\r\n";
    // In the list row the number and a blank take columns 1 to 3, the 30-character name 4 to 33,
    // and after one blank the city starts at 35. "01 ADAMS" is 8 characters, hence the 26 blanks
    // up to column 34.
    w.script(
        {{nullptr, ""},
         {nullptr, "1"},
         {nullptr, "ADAMS"},
         {[&](VtermScreen&) { EXPECT_EQ(w.f.door.browse.layoutLineCount, 2); }, "B"},
         {[](VtermScreen& s) { EXPECT_EQ(s.row(1), "01 ADAMS" + blanks(26) + "BOSTON"); }, "Q"}});
    ASSERT_TRUE(w.visit());
    EXPECT_TRUE(w.scriptDone());
}

TEST(RecordView, RemoveLineBreaks) {
    // A soft return (8D) goes without a trace, with its line feed, so "runn" and "ing" join. A
    // hard return with a line feed becomes one blank, but none is added beside an existing blank,
    // after another hard return, or at either end of the text. A CR before some other byte is just
    // dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"runn\x8d\ning text", "running text"},
        {"Caf\x82.\r\nSecond line.", "Caf\x82. Second line."},
        {"para one. \r\nPara two", "para one. Para two"},
        {"para one.\r\n Para two", "para one. Para two"},
        {"para one.\r\n\r\nPara two", "para one. Para two"},
        {"one\r\ntwo\r\nthree", "one two three"},
        {"CR before another byte\rXjoins", "CR before another bytejoins"},
        {"soft\x8d\nreturn", "softreturn"},
        {"\r\nstarts hard", "starts hard"},
        {"ends hard\r\n", "ends hard"},
        {"ends soft\x8d", "ends soft"},
        {"ends hard\r", "ends hard"},
        {"\x8d\n\r\nboth", "both"},
        {"no breaks", "no breaks"},
    };
    for (const auto& [memo, shown] : cases) EXPECT_EQ(removeLineBreaks(memo), shown) << memo;
}

TEST(RecordView, FormatDate) {
    // Eight digits YYYYMMDD become MM/DD/YY. A blank, empty or too short value gives eight blanks,
    // so the result is 8 characters wide in each case.
    const std::pair<std::string, std::string> cases[] = {
        {"19891231", "12/31/89"}, {"20000101", "01/01/00"}, {"        ", "        "},
        {"", "        "},         {"1989", "        "},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(formatDate(stored), shown) << stored;
}

}  // namespace
}  // namespace tarnwell::browser_test
