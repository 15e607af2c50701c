// The reader of TARNWELL.DEF's text: the 13 items, how they are written, and
// what the number items become. Start-up's reading of the file into the
// door's context is tested in tests/startup/startup_files_test.cpp.
#include "doorfiles/config_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_time_error.h"

namespace tarnwell {
namespace {

// Checks how the configuration text is cut into 13 items and how these fill a DoorConfig. kItems
// reads without error; joinLines and itemsWith make variants of it with other line ends or one
// changed item, configOf reads them into a fresh DoorConfig, and errorOf turns a thrown
// RunTimeError into a code to compare. Tests that check what a failed read leaves behind pass
// readConfigText a DoorConfig of their own. The last two look at the items before conversion.
const std::vector<std::string> kItems = {
    "JOHN", "SYSOPSON", "C:\\PCB\\PCBOARD.SYS", "COM1/F", "The Tarn BBS", "PHONES.DEF", "TITLE.SCR",
    "3.6",  "MENU.SCR", "LAYOUT.LAY",           "5",      "0.05",         "10",
};

// The last line gets its end too, so twelve items give a text whose final line end must not count
// as an empty thirteenth.
std::string joinLines(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + std::string(lineEnd);
    return text;
}

// The index counts from 0 and must be below 13, as nothing checks it: 7 is the topic count, 11 the
// time limit, 12 the security.
std::vector<std::string> itemsWith(size_t index, const std::string& value) {
    std::vector<std::string> items = kItems;
    items[index] = value;
    return items;
}

// Without a throw the result is nullopt, which equals no code, so a read that wrongly succeeds
// fails the comparison. Exceptions of other types pass through.
std::optional<ErrorCode> errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const RunTimeError& error) {
        return error.code();
    }
    return std::nullopt;
}

DoorConfig configOf(const std::string& text) {
    DoorConfig config;
    readConfigText(text, config);
    return config;
}

void expectStandardItems(const DoorConfig& config) {
    EXPECT_EQ(config.sysopFirstName, "JOHN");
    EXPECT_EQ(config.sysopLastName, "SYSOPSON");
    EXPECT_EQ(config.dropFilePath, "C:\\PCB\\PCBOARD.SYS");
    EXPECT_EQ(config.portSetting, "COM1/F");
    EXPECT_EQ(config.bbsName, "The Tarn BBS");
    EXPECT_EQ(config.definitionFile, "PHONES.DEF");
    EXPECT_EQ(config.titleScreenFile, "TITLE.SCR");
    EXPECT_EQ(config.topicCount, 4);
    EXPECT_EQ(config.menuScreenFile, "MENU.SCR");
    EXPECT_EQ(config.layoutFile, "LAYOUT.LAY");
    EXPECT_EQ(config.idleMinutes, "5");
    EXPECT_DOUBLE_EQ(config.timeLimitMinutes, 0.05);
    EXPECT_EQ(config.minimumSecurity, 10);
}

TEST(ReadConfigText, ReadsThirteenItemsWhateverEndsTheLines) {
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        expectStandardItems(
            configOf(joinLines(kItems, lineEnd) + "lines after the 13th\r\nare ignored"));
    }
}

TEST(ReadConfigText, DropsBlanksAroundItems) {
    std::vector<std::string> items;
    for (const auto& item : kItems) items.push_back(" \t " + item + "   ");
    expectStandardItems(configOf(joinLines(items)));
}

// A comma parts items as a line end does, unless it stands inside quotes. The lines hold 4, 1, 3,
// 1 and 4 items, 13 in all.
TEST(ReadConfigText, TakesSeveralItemsOnALineAndQuotedItemsWithCommas) {
    const DoorConfig config = configOf(
        "JOHN, SYSOPSON ,\"C:\\MY,PCB\\PCBOARD.SYS\"  ,COM1/F\n"
        "\"The Tarn, BBS\"\n"
        "PHONES.DEF,TITLE.SCR,3.6\r\n"
        "MENU.SCR\r\nLAYOUT.LAY,5,0.05,10\n");
    EXPECT_EQ(config.sysopLastName, "SYSOPSON");
    EXPECT_EQ(config.dropFilePath, "C:\\MY,PCB\\PCBOARD.SYS");
    EXPECT_EQ(config.portSetting, "COM1/F");
    EXPECT_EQ(config.bbsName, "The Tarn, BBS");
    EXPECT_EQ(config.topicCount, 4);
    EXPECT_EQ(config.minimumSecurity, 10);
}

TEST(ReadConfigText, AnEmptyLineIsAnEmptyItem) {
    const DoorConfig config = configOf(joinLines(itemsWith(1, ""), "\n"));
    EXPECT_EQ(config.sysopLastName, "");
    // Were the blank line skipped, this path would move up into the last name and only twelve
    // items would remain.
    EXPECT_EQ(config.dropFilePath, "C:\\PCB\\PCBOARD.SYS");
}

TEST(ReadConfigText, KeepsTextItemsAsTyped) {
    // The FOSSIL test is start-up's.
    EXPECT_EQ(configOf(joinLines(itemsWith(3, "com1/f"))).portSetting, "com1/f");
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, 10.5 gives 10 and 11.5 gives 12. Text
// without a number at its start gives 0, and "  45 MIN" gives 45. Of the three, only the time
// limit keeps its fraction.
TEST(ReadConfigText, ConvertsTheNumberItems) {
    const struct {
        const char* topics;
        const char* timeLimit;
        const char* security;
        int topicCount;
        double timeLimitMinutes;
        int minimumSecurity;
    } cases[] = {
        {"3.6", "30", "0", 4, 30, 0},           {"2.5", "1.5", "10.5", 2, 1.5, 10},
        {"3.5", "LONG", "LOW", 4, 0, 0},        {"0", "-5", "-20", 0, -5, -20},
        {"abc", "  45 MIN", "11.5", 0, 45, 12}, {"-0.4", "0", "1E2", 0, 0, 100},
        {"99", "5", "5", kMaxTopicCount, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topics);
        auto items = itemsWith(7, c.topics);
        items[11] = c.timeLimit;
        items[12] = c.security;
        const DoorConfig config = configOf(joinLines(items));
        EXPECT_EQ(config.topicCount, c.topicCount);
        EXPECT_DOUBLE_EQ(config.timeLimitMinutes, c.timeLimitMinutes);
        EXPECT_EQ(config.minimumSecurity, c.minimumSecurity);
    }
}

TEST(ReadConfigText, ATopicCountTheTableCannotHoldIsSubscriptOutOfRange) {
    // The count is judged after rounding: "-0.4" passes above as 0, while -1 is refused, and so is
    // 100, one past the 99 accepted there.
    for (const char* count : {"-1", "100", "1000", "1E30"}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(errorOf([&] { configOf(joinLines(itemsWith(7, count))); }),
                  ErrorCode::SubscriptOutOfRange);
    }
}

TEST(ReadConfigText, AShortTextIsInputPastEnd) {
    const std::vector<std::string> twelve(kItems.begin(), kItems.end() - 1);
    for (const std::string& content : {joinLines(twelve), joinLines(twelve, "\n"), std::string(),
                                       std::string("JOHN,SMITH\r\n")}) {
        SCOPED_TRACE(content);
        EXPECT_EQ(errorOf([&] { configOf(content); }), ErrorCode::InputPastEndOfFile);
    }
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
    EXPECT_EQ(config.minimumSecurity, 10);
}

TEST(ReadConfigText, ANegativeTopicCountLeavesTheItemsBeforeItTaken) {
    DoorConfig config;
    config.minimumSecurity = 7;
    EXPECT_EQ(errorOf([&] {
                  readConfigText("A\nB\nC.DEF\nCOM1\nBoard\nE\nT\n-1\nM\nL\n5\n30\n10\n", config);
              }),
              ErrorCode::SubscriptOutOfRange);
    EXPECT_EQ(config.bbsName, "Board");
    // Layout and time limit follow the bad count in the text and yet are filled, while the
    // security keeps its 7. Items are therefore not stored in the order of their lines: the count
    // comes after these two and before the security.
    EXPECT_EQ(config.layoutFile, "L");
    EXPECT_DOUBLE_EQ(config.timeLimitMinutes, 30);
    EXPECT_EQ(config.topicCount, 0);
    EXPECT_EQ(config.minimumSecurity, 7);
}

// The text is found too short before anything is stored, so even the first item, which is there,
// is not taken.
TEST(ReadConfigText, AShortTextTakesNoItem) {
    DoorConfig config;
    EXPECT_EQ(errorOf([&] { readConfigText("A\nB\nC.DEF\n", config); }),
              ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(config.sysopFirstName, "");
}

TEST(ConfigItems, EachItemWithTheLineItStartsOn) {
    const std::array<ConfigItem, 13> items = readConfigItems(
        "Sue\r\nSysop\r\nDORINFO1.DEF,COM1\r\n\"Board, "
        "the\"\r\nE.DEF\nT.TXT\n2\nM.SCR\n\nL.LAY\n5\n"
        "30\n0\n");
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

// The first look at a file start-up judges later: what is there, never an
// error.
TEST(ConfigItems, TheLeadingItemsAreAsManyAsThereAre) {
    // An open quote runs to the end of the text and still gives an item, and Ctrl-Z keeps the B
    // before it. That text is split into two literals because C is a hex digit and would join the
    // escape.
    const struct {
        const char* text;
        size_t count;
        std::vector<std::string> items;
    } cases[] = {
        {"", 4, {}},
        {"A\r\nB\r\n", 4, {"A", "B"}},
        {"A,B\nC.SYS\n STDIO \nBoard\n", 4, {"A", "B", "C.SYS", "STDIO"}},
        {"A\nB\nC\n\"COM1, quoted", 4, {"A", "B", "C", "COM1, quoted"}},
        {"A\nB\x1A"
         "C\nD\n",
         4,
         {"A", "B"}},  // Ctrl-Z ends the file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> texts;
        for (const ConfigItem& item : readConfigItemsUpTo(c.text, c.count))
            texts.push_back(item.text);
        EXPECT_EQ(texts, c.items);
    }
    EXPECT_EQ(readConfigItemsUpTo("A\nB\nC\n", 2).back().line, 2u);
}

}  // namespace
}  // namespace tarnwell
