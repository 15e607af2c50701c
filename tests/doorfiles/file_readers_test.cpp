// The readers of the sysop's text files that the door and tarnwell-check
// share: the definition file, screen files, layout files and the title file,
// each entry with the line it starts on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/record_view.h"
#include "common/run_time_error.h"
#include "doorfiles/definition_file.h"
#include "doorfiles/layout_file.h"
#include "doorfiles/screen_items.h"
#include "doorfiles/title_file.h"
#include "support/door_fixture.h"

namespace tarnwell {
namespace {

// Turns the thrown code into a value to compare. When nothing is thrown the result is
// UnknownSystemError, so a read that wrongly succeeds fails the InputPastEndOfFile checks.
// Exceptions of other types pass through to the test framework.
ErrorCode errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const RunTimeError& error) {
        return error.code();
    }
    return ErrorCode::UnknownSystemError;
}

// The second argument says how many index names follow the table name; the groups start after
// them. Names lose their outer blanks and become capitals, both line endings are accepted, and a
// group's numbers may be parted by blanks as well as commas.
TEST(DefinitionText, NamesGroupsKeywordFieldAndLines) {
    const DefinitionFile d = readDefinitionText(
        "  elements.dbf \r\nelem_nm.ndx\r\n ELEM_SY.NDX\r\n1,0,0\r\n\r\n101,0,0\r\n2 3 4\n5,0,0\n",
        2);
    EXPECT_EQ(d.tableName, "ELEMENTS.DBF");
    EXPECT_EQ(d.indexFiles, (std::vector<std::string>{"ELEM_NM.NDX", "ELEM_SY.NDX"}));
    ASSERT_EQ(d.groups.size(), 4u);
    const int codes[] = {1, 101, 2, 5};
    const size_t lines[] = {4, 6, 7, 8};  // the empty line 5 holds no group
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(static_cast<int>(d.groups[k].typeCode), codes[k]);
        EXPECT_EQ(d.groups[k].line, lines[k]);
    }
    // The keyword field is the position of the 101 group among the groups, counted from 1; the
    // empty line before it does not count.
    EXPECT_EQ(d.keywordField, 2);
}

TEST(DefinitionText, KeywordRulesAndShortFiles) {
    std::string many = "T.DBF\n";
    // Builds 76 groups with 101 at the 3rd and the 76th. If the 76th were kept, the last 101 would
    // win and the answer would be 76 instead of 3.
    for (int k = 1; k <= 76; ++k) many += (k == 3 || k == 76 ? "101" : "1") + std::string(",0,0\n");
    const struct {
        const char* what;
        std::string text;
        int topics;
        int keyword;
    } cases[] = {
        {"the last 101 wins", "T.DBF\n101,0,0\n101,0,0\n", 0, 2},
        {"no 101", "T.DBF\n1,0,0\n", 0, 0},
        {"a 101 beyond the 75th field is not kept", many, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readDefinitionText(c.text, c.topics).keywordField, c.keyword);
    }
    // The table and its one index name are there, but no group follows. The next check ends even
    // earlier, before the two index names it asks for.
    EXPECT_EQ(errorOf([] { readDefinitionText("T.DBF\nI.NDX\n", 1); }),
              ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(errorOf([] { readDefinitionText("T.DBF\n", 2); }), ErrorCode::InputPastEndOfFile);
}

TEST(ScreenItems, RowColumnTextAndLine) {
    // Mixes quoted and bare texts, with an empty second line that yields no item but still counts
    // in the line numbers.
    const std::vector<ScreenItem> items = readScreenItems(
        "3,27,\"T H E\"\r\n\r\n 7, 25, Find  \r\n9,1,\"a, b \"\r\n"
        "2,5,\t Tabbed\r\n4,6,\t\"  kept\"\r\n");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, "T H E");
    EXPECT_EQ(items[0].line, 1u);
    EXPECT_EQ(items[1].row, 7);
    EXPECT_EQ(items[1].column, 25);
    EXPECT_EQ(items[1].text, "Find");
    EXPECT_EQ(items[1].line, 3u);
    // Quotes protect both the comma and the trailing blank, whereas the bare "Find" above lost its
    // blanks on both sides.
    EXPECT_EQ(items[2].text, "a, b ");
    EXPECT_EQ(items[2].line, 4u);
    EXPECT_EQ(items[3].text, "Tabbed");  // a tab before the text is skipped, as in layouts
    EXPECT_EQ(items[4].text, "  kept");  // blanks in quotes stay
    EXPECT_EQ(errorOf([] { readScreenItems(""); }), ErrorCode::InputPastEndOfFile);
    // A row and a column without a text are an incomplete item, not one with an empty text.
    EXPECT_EQ(errorOf([] { readScreenItems("3,10\n"); }), ErrorCode::InputPastEndOfFile);
}

TEST(LayoutEntries, EntriesWithLinesAsRecordViewReadsThem) {
    const std::vector<LayoutEntry> entries =
        readLayoutEntries("0,2,30,\"- E -\"\n1,4,5,\"Name : \"\n\n11,15,5,\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].field, 0);
    EXPECT_EQ(entries[0].label, "- E -");
    EXPECT_EQ(entries[1].label, "Name : ");
    EXPECT_EQ(entries[1].line, 2u);
    EXPECT_EQ(entries[2].field, 11);
    // The comma after the third number is present, so the missing label reads as empty; the entry
    // "2,5" below breaks off sooner and is an error.
    EXPECT_EQ(entries[2].label, "");
    EXPECT_EQ(entries[2].line, 4u);
    // Unlike a screen file, a layout with nothing in it is valid and gives no entries.
    EXPECT_TRUE(readLayoutEntries(" \r\n").empty());
    // The complete first entry does not save the read: the broken second one makes the whole call
    // throw.
    EXPECT_EQ(errorOf([] { readLayoutEntries("1,4,5,\"A\"\n2,5\n"); }),
              ErrorCode::InputPastEndOfFile);
}

TEST(LayoutEntries, HugeNumbersAreCappedSoThatTheWrapCannotOverflow) {
    const std::vector<LayoutEntry> entries =
        readLayoutEntries("1,-99999999999,2147483647,\"Label: \"\n2,1e300,5,x\n");
    ASSERT_EQ(entries.size(), 2u);
    // Values are held to the 16-bit range, -32768 to 32767, and 1e300 shows that exponent notation
    // is capped the same way.
    EXPECT_EQ(entries[0].row, -32768);
    EXPECT_EQ(entries[0].column, 32767);
    EXPECT_EQ(entries[1].row, 32767);
    // Placing a long text at the largest column takes one line per row up to
    // row 22 and stops there.
    testing::DoorFixture f;
    // Takes the column from the entry just read, so the reader's cap and the wrap's arithmetic are
    // tested together.
    const PlacedText placed =
        placeText(f.door, std::string(200, 'x'), 20, entries[0].column, 7, true);
    EXPECT_EQ(placed.lastRow, 22);
}

// Leading blanks and empty lines are kept, and a last line without a line end still counts. A lone
// line end makes one empty line, not two; only a text with no characters is an error.
TEST(TitleLines, WholeLinesAtLeastOne) {
    EXPECT_EQ(readTitleLines("  A, B\r\n\r\nC"), (std::vector<std::string>{"  A, B", "", "C"}));
    EXPECT_EQ(readTitleLines("\n"), (std::vector<std::string>{""}));
    EXPECT_EQ(errorOf([] { readTitleLines(""); }), ErrorCode::InputPastEndOfFile);
}

}  // namespace
}  // namespace tarnwell
