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

// Shows the menu until the caller gives a usable answer; returns it trimmed
// ("0" when there is no menu: one search or none).
std::string askMenuAnswer(Door& door, int searchCount) {
    if (searchCount <= 1) return "0";
    for (;;) {
        showScreenFile(door, door.config.menuScreenFile);
        const std::string prompt = menuPrompt(door, searchCount);
        printAt(door, 23, centredColumn(42, prompt.size()), prompt);
        const std::string answer = trimBlanks(readLine(door));
        clearScreen(door);
        if (upperCase(answer) == "Q") returnToBoard(door);
        if (menuChoice(answer, searchCount) != 0) return answer;
    }
}

// The search of `entry`, chosen by `answer` (its value `chosen`): for a
// search per topic the topic's index (none when the topic has none: every
// seek fails), and its screen and layout files: the menu's files named with
// the answer, or without a menu (0) the menu's own.
ChosenSearch searchOf(const Door& door, const SearchEntry& entry, int chosen,
                      const std::string& answer) {
    ChosenSearch search;
    search.entry = entry;
    const int topic = entry.topic;
    if (entry.type->perTopic && topic >= 1 && topic <= door.config.topicCount &&
        static_cast<size_t>(topic) < door.topics.size()) {
        search.indexHandle = door.topics[static_cast<size_t>(topic)].indexHandle;
        search.keyLength = door.topics[static_cast<size_t>(topic)].keyLength;
    }
    if (chosen > 0) {
        search.screenFile = searchFileName(door.config.menuScreenFile, answer);
        search.layoutFile = searchFileName(door.config.layoutFile, answer);
    } else {
        search.screenFile = door.config.menuScreenFile;
        search.layoutFile = door.config.layoutFile;
    }
    return search;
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

Screen indexSearch(Door& door, const ChosenSearch& search) {
    std::string key = trimBlanks(readLine(door));
    clearScreen(door);
    const size_t keyLength = static_cast<size_t>(std::max(search.keyLength, 0));
    if (key.size() > keyLength) key.resize(keyLength);
    BrowseState& browse = door.browse;
    const int index = search.indexHandle;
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

Handover searchMenu(Door& door) {
    const std::vector<SearchEntry> entries = searchEntriesOf(door);
    const std::string answer = askMenuAnswer(door, static_cast<int>(entries.size()));
    const int chosen = menuChoice(answer, static_cast<int>(entries.size()));
    ChosenSearch search = searchOf(door, chosenSearchEntry(entries, chosen), chosen, answer);
    showScreenFile(door, search.screenFile);
    door.browse.shortPrompt = false;
    return {Screen::Search, std::move(search)};
}

}  // namespace tarnwell
