/*
 * Checks how the thirteen items of TARNWELL.DEF become a DoorConfig. readConfig works on a door:
 * it takes the text already held in the session or else reads the file, and it marks the error
 * scope and current file so that a failure can be reported. readConfigText fills a DoorConfig from
 * text alone, and readConfigItems only splits the text and notes each item's line. Most fixture
 * tests change entries of one standard list, store it in the fake file system and look at the door
 * afterwards.
 */
#include "startup/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup_test_support.h"

namespace tarnwell::testing {
namespace {

// In file order, so item n is at index n - 1. The number items tested below are the topic count at
// 7, the time limit at 11 and the security level at 12.
const std::vector<std::string> kItems = {
    "JOHN", "SYSOPSON", "C:\\PCB\\PCBOARD.SYS", "COM1/F", "The Tarn BBS", "PHONES.DEF", "TITLE.SCR",
    "3.6",  "MENU.SCR", "LAYOUT.LAY",           "5",      "0.05",         "10",
};

class ReadConfigTest : public StartupTest {
protected:
    // Expects the values of kItems after conversion, so any layout of the same thirteen items can
    // be checked with it.
    void expectStandardItems() {
        const DoorConfig& config = door.config;
        EXPECT_EQ(config.sysopFirstName, "JOHN");
        EXPECT_EQ(config.sysopLastName, "SYSOPSON");
        EXPECT_EQ(config.dropFilePath, "C:\\PCB\\PCBOARD.SYS");
        EXPECT_EQ(config.portSetting, "COM1/F");
        EXPECT_EQ(config.bbsName, "The Tarn BBS");
        EXPECT_EQ(config.definitionFile, "PHONES.DEF");
        EXPECT_EQ(config.titleScreenFile, "TITLE.SCR");
        EXPECT_EQ(config.topicCount, 4);
        // One entry more than the count, so that the subscripts 0 to 4 all exist for 4 topics.
        EXPECT_EQ(door.topics.size(), 5u);
        EXPECT_EQ(config.menuScreenFile, "MENU.SCR");
        EXPECT_EQ(config.layoutFile, "LAYOUT.LAY");
        // The idle time stays text, unlike the time limit below it.
        EXPECT_EQ(config.idleMinutes, "5");
        EXPECT_DOUBLE_EQ(config.timeLimitMinutes, 0.05);
        EXPECT_EQ(config.minimumSecurity, 10);
    }

    // Works on a copy, so kItems stays the same for the other tests. The index counts from 0.
    std::vector<std::string> itemsWith(size_t index, const std::string& value) {
        std::vector<std::string> items = kItems;
        items[index] = value;
        return items;
    }
};

TEST_F(ReadConfigTest, ReadsThirteenItemsWhateverEndsTheLines) {
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        // The reader stops after item 13, so whatever follows in the file cannot cause an error.
        addFile("TARNWELL.DEF", joinLines(kItems, lineEnd) + "lines after the 13th\r\nare ignored");
        readConfig(door);
        expectStandardItems();
        EXPECT_EQ(door.session.currentFile, "TARNWELL.DEF");
    }
}

// main reads TARNWELL.DEF once to choose the console and hands the text on:
// start-up takes it instead of reading the file a second time.
TEST_F(ReadConfigTest, TakesTheTextMainReadWithoutReadingAgain) {
    door.session.configText = joinLines(kItems);
    readConfig(door);  // no TARNWELL.DEF in the file system
    expectStandardItems();
    // The text is used once and then given up, so a later readConfig would go to the file.
    EXPECT_FALSE(door.session.configText.has_value());
}

TEST_F(ReadConfigTest, DropsBlanksAroundItems) {
    std::vector<std::string> items;
    for (const auto& item : kItems) items.push_back(" \t " + item + "   ");
    addFile("TARNWELL.DEF", joinLines(items));
    readConfig(door);
    expectStandardItems();
}

TEST_F(ReadConfigTest, TakesSeveralItemsOnALineAndQuotedItemsWithCommas) {
    // The lines hold 4, 1, 3, 1 and 4 items, thirteen in all. Quotes keep a comma inside an item,
    // and blanks next to a separating comma are dropped.
    addFile("TARNWELL.DEF",
            "JOHN, SYSOPSON ,\"C:\\MY,PCB\\PCBOARD.SYS\"  ,COM1/F\n"
            "\"The Tarn, BBS\"\n"
            "PHONES.DEF,TITLE.SCR,3.6\r\n"
            "MENU.SCR\r\nLAYOUT.LAY,5,0.05,10\n");
    readConfig(door);
    EXPECT_EQ(door.config.sysopLastName, "SYSOPSON");
    EXPECT_EQ(door.config.dropFilePath, "C:\\MY,PCB\\PCBOARD.SYS");
    EXPECT_EQ(door.config.portSetting, "COM1/F");
    EXPECT_EQ(door.config.bbsName, "The Tarn, BBS");
    EXPECT_EQ(door.config.topicCount, 4);
    EXPECT_EQ(door.config.minimumSecurity, 10);
}

TEST_F(ReadConfigTest, AnEmptyLineIsAnEmptyItem) {
    addFile("TARNWELL.DEF", joinLines(itemsWith(1, ""), "\n"));
    readConfig(door);
    EXPECT_EQ(door.config.sysopLastName, "");
    // If the empty line were skipped, the path would move up into the last name and the file would
    // be one item short.
    EXPECT_EQ(door.config.dropFilePath, "C:\\PCB\\PCBOARD.SYS");
}

TEST_F(ReadConfigTest, KeepsTextItemsAsTyped) {
    addFile("TARNWELL.DEF", joinLines(itemsWith(3, "com1/f")));
    readConfig(door);
    EXPECT_EQ(door.config.portSetting, "com1/f");  // the FOSSIL test is start-up's
}

// The topic count and the security level are rounded to whole numbers, with halves going to the
// even neighbour: 2.5 gives 2, 3.5 gives 4, 10.5 gives 10 and 11.5 gives 12. The time limit keeps
// its fraction. A number may be followed by text, as in "45 MIN", and text without one counts as
// 0.
TEST_F(ReadConfigTest, ConvertsTheNumberItems) {
    const struct {
        const char* topics;
        const char* timeLimit;
        const char* security;
        int topicCount;
        double timeLimitMinutes;
        int minimumSecurity;
    } cases[] = {
        {"3.6", "30", "0", 4, 30, 0},
        {"2.5", "1.5", "10.5", 2, 1.5, 10},
        {"3.5", "LONG", "LOW", 4, 0, 0},
        {"0", "-5", "-20", 0, -5, -20},
        {"abc", "  45 MIN", "11.5", 0, 45, 12},
        {"-0.4", "0", "1E2", 0, 0, 100},
        {"99", "5", "5", kMaxTopicCount, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topics);
        auto items = itemsWith(7, c.topics);
        items[11] = c.timeLimit;
        items[12] = c.security;
        addFile("TARNWELL.DEF", joinLines(items));
        readConfig(door);
        EXPECT_EQ(door.config.topicCount, c.topicCount);
        EXPECT_EQ(door.topics.size(), static_cast<size_t>(c.topicCount) + 1);
        EXPECT_DOUBLE_EQ(door.config.timeLimitMinutes, c.timeLimitMinutes);
        EXPECT_EQ(door.config.minimumSecurity, c.minimumSecurity);
    }
}

// The range is tested on the rounded value: -0.4 passes as 0 in the test above, while -1 fails,
// and 100 is one more than the table takes. 1E30 does not fit an int, yet it has to end in the
// same error.
TEST_F(ReadConfigTest, ATopicCountTheTableCannotHoldIsSubscriptOutOfRange) {
    for (const char* count : {"-1", "100", "1000", "1E30"}) {
        SCOPED_TRACE(count);
        addFile("TARNWELL.DEF", joinLines(itemsWith(7, count)));
        EXPECT_EQ(thrownCode([&] { readConfig(door); }), ErrorCode::SubscriptOutOfRange);
        EXPECT_EQ(door.trap.scope, ErrorScope::Configuration);
    }
}

TEST_F(ReadConfigTest, AShortFileIsInputPastEndInScope1001) {
    // Leaves out the last item, the security level, so twelve of thirteen are present.
    const std::vector<std::string> twelve(kItems.begin(), kItems.end() - 1);
    for (const std::string& content : {joinLines(twelve), joinLines(twelve, "\n"), std::string(),
                                       std::string("JOHN,SMITH\r\n")}) {
        SCOPED_TRACE(content);
        addFile("TARNWELL.DEF", content);
        // A failed read leaves the scope at Configuration, so without this reset the check below
        // would pass from the second round on even if readConfig no longer set it.
        door.trap.scope = ErrorScope::StartupEarly;
        EXPECT_EQ(thrownCode([&] { readConfig(door); }), ErrorCode::InputPastEndOfFile);
        EXPECT_EQ(door.trap.scope, ErrorScope::Configuration);
        EXPECT_EQ(door.session.currentFile, "TARNWELL.DEF");
    }
}

TEST_F(ReadConfigTest, AMissingFileIsFileNotFoundInScope1001) {
    EXPECT_EQ(thrownCode([&] { readConfig(door); }), ErrorCode::FileNotFound);
    EXPECT_EQ(door.trap.scope, ErrorScope::Configuration);
    // The name is recorded before the file is opened, so the error can say which file was missing.
    EXPECT_EQ(door.session.currentFile, "TARNWELL.DEF");
}

TEST_F(ReadConfigTest, RestoresTheScopeAfterwards) {
    addFile("TARNWELL.DEF", joinLines(kItems));
    readConfig(door);
    // Only a successful read puts the earlier scope back; after a throw it stays at Configuration.
    EXPECT_EQ(door.trap.scope, ErrorScope::StartupEarly);
}

TEST(ReadConfigText, FillsTheConfigurationFromTheText) {
    DoorConfig config;
    readConfigText(
        "Sue\nSysop\nDORINFO1.DEF,COM0\nBoard\nE.DEF\nT.TXT\n2.5\nM.SCR\nL.LAY\n5\n30\n9.5\n",
        config);
    EXPECT_EQ(config.sysopFirstName, "Sue");
    EXPECT_EQ(config.dropFilePath, "DORINFO1.DEF");
    EXPECT_EQ(config.portSetting, "COM0");
    EXPECT_EQ(config.layoutFile, "L.LAY");
    EXPECT_EQ(config.topicCount, 2);
    EXPECT_DOUBLE_EQ(config.timeLimitMinutes, 30);
    // 9.5 goes to the even neighbour 10, as 2.5 above goes to 2.
    EXPECT_EQ(config.minimumSecurity, 10);
}

TEST(ReadConfigText, ANegativeTopicCountLeavesTheItemsBeforeItTaken) {
    DoorConfig config;
    // Differs from the 10 in the text, so it shows whether the security level was stored.
    config.minimumSecurity = 7;
    EXPECT_EQ(thrownCode([&] {
                  readConfigText("A\nB\nC.DEF\nCOM1\nBoard\nE\nT\n-1\nM\nL\n5\n30\n10\n", config);
              }),
              ErrorCode::SubscriptOutOfRange);
    EXPECT_EQ(config.bbsName, "Board");
    EXPECT_EQ(config.layoutFile, "L");
    // The time limit comes after the topic count in the text but is stored before the count is
    // checked. Only the count and the security level are left as they were.
    EXPECT_DOUBLE_EQ(config.timeLimitMinutes, 30);
    EXPECT_EQ(config.topicCount, 0);
    EXPECT_EQ(config.minimumSecurity, 7);
}

TEST(ReadConfigText, AShortTextTakesNoItem) {
    DoorConfig config;
    EXPECT_EQ(thrownCode([&] { readConfigText("A\nB\nC.DEF\n", config); }),
              ErrorCode::InputPastEndOfFile);
    // All thirteen items must be found before the first is stored, so a short text leaves the
    // configuration untouched.
    EXPECT_EQ(config.sysopFirstName, "");
}

}  // namespace
}  // namespace tarnwell::testing

namespace tarnwell {
namespace {

// The text holds fourteen items, and the last, "0", is left out because the result has a fixed
// size of thirteen.
TEST(ConfigItems, EachItemWithTheLineItStartsOn) {
    const std::array<ConfigItem, 13> items = readConfigItems(
        "Sue\r\nSysop\r\nDORINFO1.DEF,COM1\r\n\"Board, "
        "the\"\r\nE.DEF\nT.TXT\n2\nM.SCR\n\nL.LAY\n5\n"
        "30\n0\n");
    // Both items of the third line get 3, so from there on the line number is one behind the item
    // number. The empty line is an item too and keeps its own number, 9.
    const size_t lines[13] = {1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const char* texts[13] = {"Sue",   "Sysop", "DORINFO1.DEF", "COM1", "Board, the", "E.DEF",
                             "T.TXT", "2",     "M.SCR",        "",     "L.LAY",      "5",
                             "30"};
    for (size_t i = 0; i < 13; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(items[i].text, texts[i]);
        EXPECT_EQ(items[i].line, lines[i]);
    }
}

}  // namespace
}  // namespace tarnwell
