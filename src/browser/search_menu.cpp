#include "browser/search_menu.h"

#include <algorithm>
#include <vector>

#include "browser/browse.h"
#include "browser/database_damage.h"
#include "browser/screen_file.h"
#include "common/basic_text.h"
#include "dbase/key_expression.h"
#include "doorfiles/search_table.h"
#include "errors/exits.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

std::vector<SearchEntry> searchEntriesOf(const Door& door) {
    return searchEntries({door.config.topicCount, door.database.keywordField});
}

// The screen that runs a search of `kind` once its screen file is shown.
Screen screenOf(SearchKind kind) {
    switch (kind) {
        case SearchKind::Index:
            return Screen::IndexSearch;
        case SearchKind::Keyword:
            return Screen::KeywordSearch;
    }
    return Screen::IndexSearch;
}

// Shows the menu until the caller gives a usable answer; returns it trimmed.
std::string askMenuAnswer(Door& door, int& searchCount) {
    for (;;) {
        searchCount = static_cast<int>(searchEntriesOf(door).size());
        door.database.searchCount = searchCount;
        if (searchCount <= 1) return "0";
        showScreenFile(door, door.config.menuScreenFile);
        const std::string prompt = menuPrompt(door, searchCount);
        printAt(door, 23, centredColumn(42, prompt.size()), prompt);
        const std::string answer = trimBlanks(readLine(door));
        clearScreen(door);
        if (upperCase(answer) == "Q") returnToBoard(door);
        if (menuChoice(answer, searchCount) != 0) return answer;
    }
}

// The index of the entry's topic, for a search per topic (none when there
// is no topic: every seek fails), and its screen and layout files: the
// menu's files named with the answer, or without a menu the menu's own.
void chooseSearchFiles(Door& door, const SearchEntry& entry, const std::string& answer) {
    DatabaseSession& database = door.database;
    if (entry.type->perTopic) {
        const int topic = entry.topic;
        if (topic >= 1 && topic <= door.config.topicCount &&
            static_cast<size_t>(topic) < door.topics.size()) {
            database.searchIndex = door.topics[topic].indexHandle;
            database.searchKeyLength = door.topics[topic].keyLength;
        } else {
            database.searchIndex = 0;
            database.searchKeyLength = 0;
        }
    }
    if (database.chosenSearch > 0) {
        database.searchScreenFile = searchFileName(door.config.menuScreenFile, answer);
        database.displayLayoutFile = searchFileName(door.config.layoutFile, answer);
    } else {
        database.searchScreenFile = door.config.menuScreenFile;
        database.displayLayoutFile = door.config.layoutFile;
    }
}

// The key as `index` holds it: upper-cased for an index on UPPER(FIELD),
// whose keys are upper-cased, so that a key typed in any case finds them;
// as typed for every other index.
std::string keyAsIndexed(Door& door, int index, std::string key) {
    std::string expression;
    if (door.dbase.IndexExpression(index, expression) != 0) return key;
    return readKeyExpression(expression).upperCased ? upperCase(key) : key;
}

}  // namespace

Screen indexSearch(Door& door) {
    std::string key = trimBlanks(readLine(door));
    clearScreen(door);
    const size_t keyLength = static_cast<size_t>(std::max(door.database.searchKeyLength, 0));
    if (key.size() > keyLength) key.resize(keyLength);
    BrowseState& browse = door.browse;
    const int index = door.database.searchIndex;
    browse.currentKey = keyAsIndexed(door, index, key);
    const int status = indexStatus(
        door, door.dbase.IndexMove(index, browse.currentKey, 0, browse.currentRecord), index);
    browse.shortPrompt = false;
    return browseOrNotFound(status);
}

std::string menuPrompt(const Door& door, int searchCount) {
    std::string prompt = "Press the number of your selection (";
    for (int entry = 1; entry <= searchCount; ++entry) prompt += std::to_string(entry) + ", ";
    return prompt + "or Q to exit)  " + door.controls.localErase;
}

int menuChoice(const std::string& answer, int searchCount) {
    if (answer.find_first_of("/\\") != std::string::npos) return 0;
    const double value = numericValue(answer);
    if (value > searchCount || value < 1 || answer.size() > 2) return 0;
    return roundToInt(value);
}

Screen searchMenu(Door& door) {
    int searchCount = 0;
    const std::string answer = askMenuAnswer(door, searchCount);
    door.database.chosenSearch = menuChoice(answer, searchCount);
    const SearchEntry entry = chosenSearchEntry(searchEntriesOf(door), door.database.chosenSearch);
    chooseSearchFiles(door, entry, answer);
    showScreenFile(door, door.database.searchScreenFile);
    door.browse.shortPrompt = false;
    return screenOf(entry.type->kind);
}

}  // namespace tarnwell
