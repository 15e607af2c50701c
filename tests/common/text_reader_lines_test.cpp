// The line numbers a TextReader gives for reports: CR LF, CR and LF each end
// one line, and the next entry's line skips blank lines before it.
#include <gtest/gtest.h>

#include <string>

#include "common/text_reader.h"

namespace tarnwell {
namespace {

TEST(TextReaderLines, LineOfEachItemAndOfTheNextEntry) {
    const struct {
        const char* what;
        std::string text;
        int itemsBefore;  // items read before asking
        size_t line;
        size_t nextEntryLine;
    } cases[] = {
        {"at the start", "a\r\nb\r\n", 0, 1, 1},
        {"after CR LF", "a\r\nb\r\n", 1, 2, 2},
        {"after CR alone", "a\rb\r", 1, 2, 2},
        {"after LF alone", "a\nb\n", 1, 2, 2},
        {"blank lines before the entry", "a\r\n\r\n  \n\tb\n", 1, 2, 4},
        {"two items on one line", "a,b\nc\n", 1, 1, 1},
        {"at the end", "a\r\n", 1, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextReader reader(c.text);
        for (int i = 0; i < c.itemsBefore; ++i) reader.readItem();
        EXPECT_EQ(reader.line(), c.line);
        EXPECT_EQ(reader.lineOfNextEntry(), c.nextEntryLine);
    }
}

TEST(TextReaderLines, EveryEntryOfALargeFileGetsItsLineInOnePass) {
    // 1 MB of short entries, as a layout or definition file may hold, with
    // the three line ends in turn: asking the line at every entry must not
    // read the file again from its start each time (that took minutes), and
    // asking behind the last place asked still counts right.
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string text;
    size_t entries = 0;
    while (text.size() < (1u << 20)) text += std::string("0,1,1,x") + ends[entries++ % 3];
    TextReader reader(text);
    for (size_t entry = 1; entry <= entries; ++entry) {
        ASSERT_EQ(reader.lineOfNextEntry(), entry);
        for (int item = 0; item < 4; ++item) reader.readItem();
    }
    EXPECT_TRUE(reader.atEndOfEntries());
    EXPECT_EQ(reader.line(), entries + 1);
    TextReader again(text);
    again.readItem();
    EXPECT_EQ(again.lineOfNextEntry(), 1u);
    EXPECT_EQ(again.line(), 1u);
}

}  // namespace
}  // namespace tarnwell
