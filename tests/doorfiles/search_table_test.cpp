// The table of the menu's searches: the entries a database's facts give, the
// search the door starts without a menu, and the names of each.
#include "doorfiles/search_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell {
namespace {

TEST(SearchEntries, EachTopicThenTheKeywordSearch) {
    const struct {
        int topicCount;
        int keywordField;
        std::vector<SearchKind> kinds;
    } cases[] = {
        {0, 0, {}},
        {0, 4, {SearchKind::Keyword}},
        {1, 0, {SearchKind::Index}},
        {2, 3, {SearchKind::Index, SearchKind::Index, SearchKind::Keyword}},
        {-1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.topicCount) + " topics, keyword field " +
                     std::to_string(c.keywordField));
        const std::vector<SearchEntry> entries = searchEntries({c.topicCount, c.keywordField});
        ASSERT_EQ(entries.size(), c.kinds.size());
        for (size_t n = 0; n < entries.size(); ++n) {
            EXPECT_EQ(entries[n].type->kind, c.kinds[n]);
            const bool index = c.kinds[n] == SearchKind::Index;
            EXPECT_EQ(entries[n].topic, index ? static_cast<int>(n) + 1 : 0);
            EXPECT_EQ(chosenSearchEntry(entries, static_cast<int>(n) + 1).type->kind, c.kinds[n]);
        }
        // Without a menu the answer 0 is the first topic's index search, even
        // when the only entry is the keyword search; so is an answer beyond
        // the entries.
        for (const int answer : {0, static_cast<int>(entries.size()) + 1}) {
            const SearchEntry none = chosenSearchEntry(entries, answer);
            EXPECT_EQ(none.type->kind, SearchKind::Index);
            EXPECT_EQ(none.topic, 1);
        }
    }
}

// How tarnwell-check reads a menu entry's text back: the form must stand
// whole; blanks before a name that ends the form are dropped, others kept.
TEST(SearchTypes, AMenuNameIsReadBackInItsForm) {
    const NameForm by{"by ", ""};
    const NameForm keyword{"Keyword search (", ")"};
    const struct {
        const NameForm* form;
        const char* text;
        bool read;
        const char* field;
    } cases[] = {
        {&by, "by NAME", true, "NAME"},
        {&by, "by   NAME", true, "NAME"},
        {&by, "by ", true, ""},
        {&by, "by", false, ""},
        {&by, "By NAME", false, ""},
        {&keyword, "Keyword search (NAME)", true, "NAME"},
        {&keyword, "Keyword search ( NAME)", true, " NAME"},
        {&keyword, "Keyword search ()", true, ""},
        {&keyword, "Keyword search (", false, ""},
        {&keyword, "Keyword search (NAME", false, ""},
        {&keyword, "Keyword  search (NAME)", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string field;
        EXPECT_EQ(c.form->read(c.text, field), c.read);
        if (c.read) {
            EXPECT_EQ(field, c.field);
        }
    }
}

}  // namespace
}  // namespace tarnwell
