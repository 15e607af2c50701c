#include "browser/keyword_search.h"

#include <cstdint>
#include <cstring>

#include "browser/browse.h"
#include "browser/record_view.h"
#include "common/basic_text.h"
#include "common/time_of_day.h"
#include "errors/exits.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

constexpr int kBlue = 4;

std::string readKeyword(Door& door) {
    return upperCase(trimBlanks(readLine(door)));
}

std::string askFirstKeyword(Door& door) {
    for (;;) {
        printAt(door, 14, 29, "Enter first keyword : ");
        std::string keyword = readKeyword(door);
        if (!keyword.empty()) return keyword;
        printAt(door, 20, 23, "You must enter at least one keyword");
        pauseSeconds(door.platform.clock, 1);
    }
}

std::string askSecondKeyword(Door& door) {
    printAt(door, 16, 29, "Enter second keyword: ");
    printAt(door, 17, 12, "(If you only want to use one keyword, leave this blank)");
    printAt(door, 16, 51, "");
    return readKeyword(door);
}

SearchMode askMode(Door& door) {
    for (;;) {
        printAt(door, 20, 11, "(1) Only one of these keywords has to be in the keyword list.");
        printAt(door, 21, 11, "(2) Both keywords must appear in the keyword list to match.");
        printAt(door, 23, 32, "Enter choice:  " + door.controls.localErase);
        const int choice = roundToInt(numericValue(readLine(door)));
        if (choice == 1) return SearchMode::Either;
        if (choice == 2) return SearchMode::Both;
    }
}

void showSearching(Door& door) {
    door.output.blink = true;
    printAt(door, 23, 28, "Searching.  Please wait.");
}

// The buffer of one walk, reused for every record so that a pass over a
// large table allocates nothing per record.
struct WalkBuffers {
    std::string text;  // the keyword field, upper-cased
};

// Copies `from` into `to` with ASCII a-z upper-cased and every other byte as
// it is, eight bytes at a time: a byte is lower case when its low seven bits
// lie in 'a'..'z' and its top bit is clear.
void upperCaseAsciiInto(std::string_view from, std::string& to) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kTops = 0x8080808080808080ULL;
    to.resize(from.size());
    char* out = to.data();
    size_t at = 0;
    for (; at + 8 <= from.size(); at += 8) {
        uint64_t bytes;
        std::memcpy(&bytes, from.data() + at, 8);
        const uint64_t low = bytes & ~kTops;
        const uint64_t fromA = low + (0x80 - 'a') * kOnes;       // top bit: >= 'a'
        const uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;  // top bit: > 'z'
        const uint64_t lower = (fromA ^ pastZ) & ~bytes & kTops;
        bytes ^= lower >> 2;  // 0x80 >> 2 is the case bit 0x20
        std::memcpy(out + at, &bytes, 8);
    }
    for (; at < from.size(); ++at) {
        const char c = from[at];
        out[at] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

bool recordMatches(Door& door, double recordNumber, const std::string& first,
                   const std::string& second, SearchMode mode, WalkBuffers& buffers) {
    const int table = door.database.tableHandle;
    // A record that cannot be read, or a field that cannot be taken from it,
    // matches nothing. The views stand in the table's read buffer: nothing is
    // copied but the field, once, upper-cased.
    std::string_view record;
    door.browse.lastStatus = door.dbase.ViewRecord(table, recordNumber, record);
    if (door.browse.lastStatus != 0) return false;
    std::string_view field;
    door.browse.lastStatus =
        door.dbase.ViewField(table, door.database.keywordField, record, field);
    if (door.browse.lastStatus != 0) return false;
    upperCaseAsciiInto(field, buffers.text);
    return keywordsMatch(buffers.text, first, second, mode);
}

enum class FoundChoice { Next, Previous, NewSearch };

FoundChoice foundMenu(Door& door) {
    for (;;) {
        printMenuLine(door, 19, "(P)revious, (S)earch again, (Q)uit,", 55, kBlue);
        switch (choiceOf(readLine(door))) {
            case 'S':
                return FoundChoice::NewSearch;
            case 'Q':
                returnToBoard(door);
            case 'N':
            case '\0':
                return FoundChoice::Next;
            case 'P':
                return FoundChoice::Previous;
            default:
                printAt(door, 24, 34, "<INVALID CHOICE>");
        }
    }
}

// The beginning screen; true when the caller asks to walk on forwards.
bool proceedFromBeginning(Door& door) {
    clearScreen(door);
    printAt(door, 22, 8, "(Beginning of database encountered. Enter P to proceed forward,");
    printAt(door, 23, 20, "or just enter to return to search menu.)");
    return upperCase(trimBlanks(readLine(door))) == "P";
}

Screen endOfDatabase(Door& door) {
    clearScreen(door);
    printAt(door, 23, 25, "(End of database encountered)");
    pauseSeconds(door.platform.clock, 1);
    return Screen::SearchMenu;
}

}  // namespace

bool keywordsMatch(std::string_view fieldText, const std::string& first, const std::string& second,
                   SearchMode mode) {
    const bool firstFound = fieldText.find(first) != std::string_view::npos;
    const bool secondFound = fieldText.find(second) != std::string_view::npos;
    switch (mode) {
        case SearchMode::Either:
            return firstFound || secondFound;
        case SearchMode::Both:
            return firstFound && secondFound;
        case SearchMode::FirstOnly:
            return firstFound;
    }
    return false;
}

Screen keywordSearch(Door& door) {
    const std::string first = askFirstKeyword(door);
    printAt(door, 20, 23, std::string(35, ' '));
    const std::string second = askSecondKeyword(door);
    const SearchMode mode = second.empty() ? SearchMode::FirstOnly : askMode(door);

    double scanPosition = 1;
    double direction = +1;
    WalkBuffers buffers;
    clearScreen(door);
    printAt(door, 23, 1, door.controls.blankLine);
    showSearching(door);
    for (;;) {
        if (!recordMatches(door, scanPosition, first, second, mode, buffers)) {
            scanPosition += direction;
        } else {
            door.browse.currentRecord = scanPosition;
            if (!recordView(door)) return Screen::NotFoundScreen;
            const FoundChoice choice = foundMenu(door);
            if (choice == FoundChoice::NewSearch) {
                clearScreen(door);
                return Screen::SearchMenu;
            }
            direction = choice == FoundChoice::Next ? +1 : -1;
            scanPosition += direction;
            printAt(door, 22, 1, door.controls.blankLine);
            printAt(door, 23, 1, door.controls.blankLine);
            showSearching(door);
        }
        if (scanPosition > door.database.recordCount) return endOfDatabase(door);
        if (scanPosition < 1) {
            if (!proceedFromBeginning(door)) return Screen::SearchMenu;
            direction = +1;
            scanPosition = 1;
        }
    }
}

}  // namespace tarnwell
