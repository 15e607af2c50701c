// The searches of the menu, as one table: each index topic, then the keyword
// search. Each row says how many menu entries it gives for a database and
// which topic each one searches, whether the door starts it without a menu,
// its name in the menu, the field that name names, and what tarnwell-makedb
// writes for it. The door's menu numbers its entries from it, tarnwell-check
// holds the menu screen against it and makedb writes the menu, title and
// search screens from it; a new kind of search is a row here and its screen.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

enum class SearchKind { Index, Keyword };

// Every kind. The tables keyed by kind assert at compile time that they have
// a row for each (the door's dispatcher: the screen of each kind), and this
// table that the kind of each of its rows is here.
inline constexpr SearchKind kSearchKinds[] = {SearchKind::Index, SearchKind::Keyword};

// The database's facts that decide which searches the menu offers.
struct DatabaseFacts {
    int topicCount = 0;    // item 8 of TARNWELL.DEF: one index each
    int keywordField = 0;  // the definition file's keyword field (from 1), 0 for none
};

// The field a search's menu name names, which tarnwell-check compares with
// the menu screen and makedb writes. Both switch on it without a default, so
// that a new kind of name is a compile error in both until they say what to
// do.
enum class NamedField {
    TopicKey,      // the key of its topic's index
    KeywordField,  // the database's keyword field
};

// What makedb writes as a search's screen; it switches on it without a
// default, like NamedField.
enum class SearchScreenForm {
    KeyPrompt,       // a hint for its topic's key and the prompt it is typed behind
    KeywordPrompts,  // what to type for the keyword walk
};

// A name with a field's name in it: `before` NAME `after`.
struct NameForm {
    std::string_view before;
    std::string_view after;

    std::string with(std::string_view field) const;
    // Whether `text` (blanks trimmed) is written in this form; `field` is
    // then what stands for the field's name, with the blanks before it
    // dropped when it ends the form ("by  NAME").
    bool read(std::string_view text, std::string& field) const;
};

struct SearchType {
    SearchKind kind;
    // Its menu entries for a database with these facts.
    int (*entryCount)(const DatabaseFacts& facts);
    // Entry n of the row is the search of topic n, which seeks in that
    // topic's index; for a row that is not per topic the entries have no
    // topic (0). Every search needs its screen and layout file as well (the
    // menu's files named with its answer, or without a menu the menu's own).
    bool perTopic;
    // The answer 0, given when there is no menu (one search or none),
    // starts it.
    bool reachableWithoutMenu;
    NameForm menuName;   // "by NAME", "Keyword search (NAME)": the menu and the layout's heading
    NamedField names;    // the field NAME is
    NameForm titleName;  // in makedb's title: "by NAME", "by the words in NAME"
    SearchScreenForm screen;
};

// One entry of the menu; entry n of the menu is answered by n.
struct SearchEntry {
    const SearchType* type;
    int topic;  // 1 to topicCount for a row per topic; else 0
};

// The rows, in menu order.
std::span<const SearchType> searchTypes();

// The menu's entries in menu order: the rows of searchTypes(), each with its
// entries.
std::vector<SearchEntry> searchEntries(const DatabaseFacts& facts);

// The search the menu's answer `chosen` starts (the value menuChoice gives).
// Without a menu (one search or none) the answer is 0, which, like an answer
// out of range, is the first entry of the first row reachable without a
// menu: the index search of the first topic, whatever the entries are.
SearchEntry chosenSearchEntry(const std::vector<SearchEntry>& entries, int chosen);

}  // namespace tarnwell
