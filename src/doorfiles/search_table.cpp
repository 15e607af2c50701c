/*
 * Turns the facts of a database into the numbered searches of its menu, and a menu answer back
 * into a search. searchEntries expands the rows of one constant table in order, and
 * chosenSearchEntry picks from that list or falls back on the table itself. Entries point into the
 * static table, so they outlive the list they came from. NameForm writes a field's name into a
 * fixed wording and reads it back out.
 */
#include "doorfiles/search_table.h"

#include <algorithm>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

constexpr SearchType kSearchTypes[] = {
    {.kind = SearchKind::Index,
     .entryCount =
         [](const DatabaseFacts& facts) { return facts.topicCount > 0 ? facts.topicCount : 0; },
     .perTopic = true,
     .reachableWithoutMenu = true,
     .menuName = {"by ", ""},
     .names = NamedField::TopicKey,
     .titleName = {"by ", ""},
     .screen = SearchScreenForm::KeyPrompt},
    {.kind = SearchKind::Keyword,
     .entryCount = [](const DatabaseFacts& facts) { return facts.keywordField != 0 ? 1 : 0; },
     .perTopic = false,
     .reachableWithoutMenu = false,
     .menuName = {"Keyword search (", ")"},
     .names = NamedField::KeywordField,
     .titleName = {"by the words in ", ""},
     .screen = SearchScreenForm::KeywordPrompts},
};

constexpr bool isListedKind(SearchKind kind) {
    return std::ranges::find(kSearchKinds, kind) != std::ranges::end(kSearchKinds);
}
static_assert(std::ranges::all_of(kSearchTypes,
                                  [](const SearchType& type) { return isListedKind(type.kind); }),
              "the kind of every search is in kSearchKinds");

}  // namespace

std::string NameForm::with(std::string_view field) const {
    return std::string(before) + std::string(field) + std::string(after);
}

bool NameForm::read(std::string_view text, std::string& field) const {
    // The length test comes first: it keeps `before` and `after` from claiming the same characters
    // and the subtractions from wrapping. On false `field` is left as it was.
    if (text.size() < before.size() + after.size() || text.substr(0, before.size()) != before ||
        text.substr(text.size() - after.size()) != after) {
        return false;
    }
    const std::string inner(text.substr(before.size(), text.size() - before.size() - after.size()));
    field = after.empty() ? trimBlanks(inner) : inner;
    return true;
}

std::span<const SearchType> searchTypes() {
    return kSearchTypes;
}

std::vector<SearchEntry> searchEntries(const DatabaseFacts& facts) {
    std::vector<SearchEntry> entries;
    for (const SearchType& type : kSearchTypes) {
        const int count = type.entryCount(facts);
        // With 3 topics and a keyword field, answers 1 to 3 are topics 1 to 3 and answer 4 is the
        // keyword search with topic 0.
        for (int n = 1; n <= count; ++n) entries.push_back({&type, type.perTopic ? n : 0});
    }
    return entries;
}

SearchEntry chosenSearchEntry(const std::vector<SearchEntry>& entries, int chosen) {
    // Testing for 1 first keeps a negative answer from becoming a huge index in the cast.
    if (chosen >= 1 && static_cast<size_t>(chosen) <= entries.size()) {
        return entries[static_cast<size_t>(chosen - 1)];
    }
    for (const SearchType& type : kSearchTypes) {
        if (type.reachableWithoutMenu) return {&type, type.perTopic ? 1 : 0};
    }
    return {&kSearchTypes[0], 0};
}

}  // namespace tarnwell
