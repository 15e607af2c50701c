/*
 * Shows one index record at a time: browseRecord draws the record in door.browse, reads a menu
 * answer and returns the screen to run next. A step hands currentKey and currentRecord to
 * IndexMove, then names BrowseRecord again, so the next run draws whatever record that state
 * holds. The shortPrompt flag carries over between runs and decides how much of the menu is
 * printed.
 */
#include "browser/browse.h"

#include "browser/database_damage.h"
#include "browser/record_view.h"
#include "common/basic_text.h"
#include "errors/exits.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

constexpr int kRed = 1;

// A damaged index throws inside indexStatus; other nonzero statuses come back and lead to the
// not-found screen.
Screen stepIndex(Door& door, const ChosenSearch& search, int direction) {
    BrowseState& browse = door.browse;
    const int index = search.indexHandle;
    const int status = indexStatus(
        door, door.dbase.IndexMove(index, browse.currentKey, direction, browse.currentRecord),
        index);
    browse.shortPrompt = true;
    return browseOrNotFound(status);
}

void showBrowseMenu(Door& door) {
    if (door.browse.shortPrompt) {
        // The full menu puts "[N]" at 61 and "ext:  " at 64 to 69; a blank at 69 leaves the cursor
        // at the same place, column 70.
        printAt(door, 23, 69, " " + door.controls.localErase);
    } else {
        printMenuLine(door, 15, "(B)rowse, (P)revious, (S)earch again, (Q)uit,", 61, kRed);
    }
}

}  // namespace

void printMenuLine(Door& door, int column, std::string_view entries, int bracketColumn,
                   int background) {
    printAt(door, 23, column, entries);
    door.output.background = background;
    printAt(door, 23, bracketColumn, "[N]");
    // Reset before "ext:" is printed, so that only the brackets are coloured.
    door.output.background = 0;
    printAt(door, 23, bracketColumn + 3, "ext:  " + door.controls.localErase);
}

// Leading blanks are not trimmed: " b" gives a blank, which the browse menu rejects.
char choiceOf(const std::string& answer) {
    return answer.empty() ? '\0' : upperCase(answer.substr(0, 1))[0];
}

Screen browseOrNotFound(int stepStatus) {
    return stepStatus == 0 ? Screen::BrowseRecord : Screen::NotFoundScreen;
}

Screen browseRecord(Door& door, const ChosenSearch& search) {
    const RecordDisplay shown = recordView(door, door.browse.currentRecord, search);
    // Stored before the status check, so a failed display updates it too.
    door.browse.layoutLineCount = shown.layoutLineCount;
    if (shown.status != 0) return Screen::NotFoundScreen;
    for (;;) {
        showBrowseMenu(door);
        switch (choiceOf(readLine(door))) {
            case 'B':
                door.browse.shortPrompt = false;
                return Screen::ResultList;
            case 'S':
                clearScreen(door);
                door.browse.shortPrompt = false;
                return Screen::SearchMenu;
            case 'Q':
                // Never returns, so Q cannot fall through into the step forward.
                returnToBoard(door);
            case 'N':
            case '\0':
                return stepIndex(door, search, +1);
            case 'P':
                return stepIndex(door, search, -1);
            default:
                printAt(door, 24, 34, "<INVALID CHOICE>");
        }
    }
}

Screen notFoundScreen(Door& door) {
    printAt(door, 22, 25, "Sorry that record was not found.");
    // The trailing blanks run past column 69, covering what the browse menu left on this row.
    printAt(door, 23, 15, "   <Press enter to continue, Q to exit program>         ");
    const std::string answer = trimBlanks(upperCase(readLine(door)));
    if (!answer.empty() && answer[0] == 'Q') returnToBoard(door);
    clearScreen(door);
    return Screen::SearchMenu;
}

}  // namespace tarnwell
