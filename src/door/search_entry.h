// The searches of the menu, as one table: each index topic, then the keyword
// search. The menu numbers and shows its entries from it, the dispatcher
// runs the chosen entry's screen, and tarnwell-check checks each entry's
// screen and layout files; a new kind of search is a row here and its screen.
#pragma once

#include <vector>

#include "door/screen.h"

namespace tarnwell {

enum class SearchKind { Index, Keyword };

// One kind of search: the screen that runs it once its screen file is shown,
// and how many menu entries it gives for a database of `topicCount` topics
// whose keyword field is `keywordField` (0: none).
struct SearchType {
    SearchKind kind;
    Screen screen;
    int (*entryCount)(int topicCount, int keywordField);
};

// One entry of the menu; entry n of the menu is answered by n.
struct SearchEntry {
    SearchKind kind;
    Screen screen;
    int topic;  // an index search's topic, 1 to topicCount; 0 for other kinds
};

inline constexpr SearchType kSearchTypes[] = {
    {SearchKind::Index, Screen::IndexSearch,
     [](int topicCount, int) { return topicCount > 0 ? topicCount : 0; }},
    {SearchKind::Keyword, Screen::KeywordSearch,
     [](int, int keywordField) { return keywordField != 0 ? 1 : 0; }},
};

// The menu's entries in menu order: the rows of kSearchTypes, each with its
// entries.
inline std::vector<SearchEntry> searchEntries(int topicCount, int keywordField) {
    std::vector<SearchEntry> entries;
    for (const SearchType& type : kSearchTypes) {
        const int count = type.entryCount(topicCount, keywordField);
        for (int n = 1; n <= count; ++n) {
            entries.push_back({type.kind, type.screen, type.kind == SearchKind::Index ? n : 0});
        }
    }
    return entries;
}

// The search the menu's answer `chosen` starts (the value menuChoice gives).
// Without a menu (one search or none) the answer is 0, which is always the
// index search of the first topic, whatever the entries are.
inline SearchEntry chosenSearchEntry(const std::vector<SearchEntry>& entries, int chosen) {
    if (chosen < 1 || static_cast<size_t>(chosen) > entries.size()) {
        return {SearchKind::Index, Screen::IndexSearch, 1};
    }
    return entries[static_cast<size_t>(chosen - 1)];
}

}  // namespace tarnwell
