/*
 * Runs a search by one or two keywords from the prompts to the last screen. The keywords,
 * upper-cased, and the mode go into one KeywordTest. keywordSearch then loops: walkRecords tests a
 * stretch of records, moves the shared scan position and reports a match, a failed read or
 * neither. A match is drawn by recordView, and the found menu then sets the direction in which the
 * walk goes on. The position must be stepped off a match or a failed record before the next
 * stretch, or the same record would come up again.
 */
#include "browser/keyword_search.h"

#include <algorithm>
#include <string_view>

#include "browser/browse.h"
#include "browser/database_damage.h"
#include "browser/record_view.h"
#include "common/basic_text.h"
#include "common/time_of_day.h"
#include "common/upper_case_search.h"
#include "errors/exits.h"
#include "terminal/carrier.h"
#include "terminal/input.h"
#include "terminal/line.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

constexpr int kBlue = 4;

// The keyword has to be upper-cased here because the test compares it with the field's upper-cased
// form.
std::string readKeyword(Door& door) {
    return upperCase(trimBlanks(readLine(door)));
}

// Repeats until something is typed: an empty keyword would be found at position 0 of whatever text
// is searched.
std::string askFirstKeyword(Door& door) {
    for (;;) {
        printAt(door, 14, 29, "Enter first keyword : ");
        std::string keyword = readKeyword(door);
        if (!keyword.empty()) return keyword;
        printAt(door, 20, 23, "You must enter at least one keyword");
        pauseSeconds(door, 1);
    }
}

std::string askSecondKeyword(Door& door) {
    printAt(door, 16, 29, "Enter second keyword: ");
    printAt(door, 17, 12, "(If you only want to use one keyword, leave this blank)");
    // Puts the cursor back behind the prompt after the hint below it was printed: the prompt
    // starts at column 29 and is 22 characters long, so typing starts at column 51.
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

// A walk prints nothing while it reads records, so it looks at the carrier,
// the stop requests and the time limit itself, every so many records: a
// hang-up, SIGTERM, Ctrl-C or a time limit run out ends even a walk over
// millions of records within a moment.
void checkDuringWalk(Door& door, long& recordsSinceCheck) {
    // The counter belongs to keywordSearch, which limits each stretch to what is left of the 4096,
    // so it reaches the limit but does not pass it.
    if (recordsSinceCheck < kRecordsBetweenWalkChecks) return;
    recordsSinceCheck = 0;
    checkCarrier(door);
    if (door.hooks.afterOutput) door.hooks.afterOutput(door);
}

void showSearching(Door& door) {
    door.output.blink = true;
    printAt(door, 23, 28, "Searching.  Please wait.");
    sendGathered(door);  // shown while the walk runs
}

enum class FoundChoice { Next, Previous, NewSearch };

FoundChoice foundMenu(Door& door) {
    for (;;) {
        printMenuLine(door, 19, "(P)revious, (S)earch again, (Q)uit,", 55, kBlue);
        switch (choiceOf(readLine(door))) {
            case 'S':
                return FoundChoice::NewSearch;
            case 'Q':
                // returnToBoard does not come back, so this case cannot run on into Next.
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
    pauseSeconds(door, 1);
    return Screen::SearchMenu;
}

// Whether the keywords found satisfy the mode.
bool modeMatches(bool firstFound, bool secondFound, SearchMode mode) {
    switch (mode) {
        case SearchMode::Either:
            return firstFound || secondFound;
        case SearchMode::Both:
            return firstFound && secondFound;
        case SearchMode::FirstOnly:
            return firstFound;
    }
    // Reached only with a value outside the enumeration.
    return false;
}

}  // namespace

// Both keywords and the text must be upper-cased already. An empty second keyword is found in
// whatever text is given, so a search with one keyword needs FirstOnly: Either would then match
// all records.
bool keywordsMatch(std::string_view fieldText, const std::string& first, const std::string& second,
                   SearchMode mode) {
    return modeMatches(fieldText.find(first) != std::string_view::npos,
                       fieldText.find(second) != std::string_view::npos, mode);
}

// Prepares both keywords anew at each call; a walk keeps one KeywordTest instead.
bool fieldMatches(std::string_view fieldText, const std::string& first, const std::string& second,
                  SearchMode mode) {
    return KeywordTest(first, second, mode).matches(fieldText);
}

// The second keyword is prepared in FirstOnly mode too, but the tests do not consult it then.
KeywordTest::KeywordTest(std::string_view first, std::string_view second, SearchMode mode)
    : first_(first), second_(second), mode_(mode) {}

bool KeywordTest::matches(std::string_view fieldText) const {
    // keywordsMatch's rule, searching the field as stored.
    const bool firstFound = first_.foundIn(fieldText);
    // The second keyword is looked for only when the first leaves the answer open: not found in
    // Either, found in Both.
    switch (mode_) {
        case SearchMode::Either:
            return firstFound || second_.foundIn(fieldText);
        case SearchMode::Both:
            return firstFound && second_.foundIn(fieldText);
        case SearchMode::FirstOnly:
            return firstFound;
    }
    return false;
}

size_t KeywordTest::firstMatch(const char* records, size_t count, size_t recordLength,
                               size_t fieldOffset, size_t fieldLength) const {
    const size_t first =
        first_.firstRecordWith(records, count, recordLength, fieldOffset, fieldLength);
    switch (mode_) {
        case SearchMode::FirstOnly:
            return first;
        // With 100 records and the first keyword in record 40, only records 0 to 39 are searched:
        // a hit at 12 gives 12, and no hit gives 40, the count passed in, which is then the right
        // answer. When neither keyword occurs the result is 100.
        case SearchMode::Either:
            // The second keyword only in the records before the first's.
            return second_.firstRecordWith(records, first, recordLength, fieldOffset, fieldLength);
        case SearchMode::Both:
            // Goes from one record with the first keyword to the next and tests the second there.
            // The inner search counts from the record it starts at, so its result is added: after
            // a miss at record 3 of 10 it searches the 6 from record 4, and finding none adds 6,
            // which makes 10 and ends the loop.
            for (size_t record = first; record < count;) {
                const char* field = records + record * recordLength + fieldOffset;
                if (second_.foundIn(std::string_view(field, fieldLength))) return record;
                ++record;
                record += first_.firstRecordWith(records + record * recordLength, count - record,
                                                 recordLength, fieldOffset, fieldLength);
            }
            return count;
    }
    return count;
}

size_t KeywordTest::lastMatch(const char* records, size_t count, size_t recordLength,
                              size_t fieldOffset, size_t fieldLength) const {
    // The index is unsigned, so it is compared before it is lowered: 3 records are tested as 2, 1,
    // 0.
    for (size_t record = count; record-- > 0;) {
        const char* field = records + record * recordLength + fieldOffset;
        if (matches(std::string_view(field, fieldLength))) return record;
    }
    return count;
}

WalkStretch walkRecords(DbaseLibrary& dbase, int table, int field, const KeywordTest& test,
                        double& position, int direction, long most) {
    WalkStretch stretch;
    // The run stands in the table's read buffer: nothing is copied.
    std::string_view run;
    uint32_t count = 0;
    // The limit is raised to 1 because a negative one would turn into a huge unsigned number.
    stretch.status = dbase.ViewRecords(table, position, direction,
                                       uint32_t(std::max<long>(most, 1)), run, count);
    if (stretch.status != 0) return stretch;
    // A status of 0 has to come with at least one record, as count is the divisor.
    const size_t recordLength = run.size() / count;
    // The field's place in the run's first record is its place in each.
    std::string_view fieldText;
    // Starting from count means no match, so a run whose field cannot be taken is passed over as
    // tested.
    size_t match = count;
    if (dbase.ViewField(table, field, run.substr(0, recordLength), fieldText) == 0) {
        // Holds only because the field's text is a view into the run itself, not a copy.
        const size_t offset = size_t(fieldText.data() - run.data());
        match = direction >= 0
                    ? test.firstMatch(run.data(), count, recordLength, offset, fieldText.size())
                    : test.lastMatch(run.data(), count, recordLength, offset, fieldText.size());
    }
    if (match == count) {
        stretch.tested = count;
        position += double(direction) * count;
        return stretch;
    }
    stretch.found = true;
    // A run stands in file order in both directions. Backwards from record 500 with 100 records,
    // it holds 401 to 500; a match at index 97 gives 3 tested, and the position moves back 2 to
    // record 498.
    stretch.tested = long(direction >= 0 ? match + 1 : count - match);
    position += double(direction) * double(stretch.tested - 1);
    return stretch;
}

Screen keywordSearch(Door& door, const ChosenSearch& search) {
    const std::string first = askFirstKeyword(door);
    // Wipes the 35 characters of the message about the missing keyword, which may still stand
    // there.
    printAt(door, 20, 23, std::string(35, ' '));
    const std::string second = askSecondKeyword(door);
    const SearchMode mode = second.empty() ? SearchMode::FirstOnly : askMode(door);

    const KeywordTest test(first, second, mode);
    const int table = door.database.tableHandle;

    double scanPosition = 1;
    double direction = +1;
    long recordsSinceCheck = 0;
    clearScreen(door);
    printAt(door, 23, 1, door.controls.blankLine);
    showSearching(door);
    for (;;) {
        checkDuringWalk(door, recordsSinceCheck);
        const WalkStretch stretch =
            walkRecords(door.dbase, table, door.database.keywordField, test, scanPosition,
                        int(direction), kRecordsBetweenWalkChecks - recordsSinceCheck);
        recordsSinceCheck += stretch.tested;
        if (stretch.status != 0) {
            // A record that cannot be read matches nothing; one the header
            // counts that the file no longer holds is a damaged table.
            tableStatus(door, stretch.status, scanPosition);
            // The stretch did not count the failed record, so it is counted and stepped over here;
            // without the step the loop would read it again without end.
            ++recordsSinceCheck;
            scanPosition += direction;
        } else if (stretch.found) {
            // A matching record was just read: the display's own status
            // decides nothing here, the found menu follows whatever it drew.
            door.browse.currentRecord = scanPosition;
            recordView(door, scanPosition, search);
            const FoundChoice choice = foundMenu(door);
            if (choice == FoundChoice::NewSearch) {
                clearScreen(door);
                return Screen::SearchMenu;
            }
            // The direction stays until the next choice. After a match at record 12, Previous goes
            // on from 11 and Next from 13.
            direction = choice == FoundChoice::Next ? +1 : -1;
            scanPosition += direction;
            printAt(door, 22, 1, door.controls.blankLine);
            printAt(door, 23, 1, door.controls.blankLine);
            showSearching(door);
        }
        if (scanPosition > door.database.recordCount) {
            // Records that the header counts past those the file holds are
            // missing, not records that did not match.
            std::string_view record;
            // The record's content is not used, just the status of reading past the count: a cut
            // file raises the error here, otherwise the search ends normally.
            tableStatus(door,
                        door.dbase.ViewRecord(door.database.tableHandle, scanPosition, record),
                        scanPosition);
            return endOfDatabase(door);
        }
        // Reached by walking backwards past record 1. Going on starts at record 1 again, so
        // matches already shown come up once more.
        if (scanPosition < 1) {
            if (!proceedFromBeginning(door)) return Screen::SearchMenu;
            direction = +1;
            scanPosition = 1;
        }
    }
}

}  // namespace tarnwell
