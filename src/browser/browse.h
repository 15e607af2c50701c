// Browsing the index of the chosen search one record at a time, and the
// screen that ends a browse when a record cannot be found.
#pragma once

#include "door/door.h"
#include "door/screen.h"

namespace tarnwell {

// Shows currentRecord with the search's layout and runs the browse menu: N
// (or Enter) and P step the search's index, B opens the result list, S a new
// search, Q ends the visit. A display whose last field could not be taken
// hands over to the not-found screen. Keeps the display's entry count for the
// result list.
Screen browseRecord(Door& door, const ChosenSearch& search);

// Where a step of the index (a seek or a move) hands over: the browse when it
// found a record (status 0), else the not-found screen, drawing nothing.
Screen browseOrNotFound(int stepStatus);

// "Sorry that record was not found."; Q ends the visit, anything else goes
// back to the search menu.
Screen notFoundScreen(Door& door);

// Prints the menu line of the browse (red-backed) or the keyword search
// (blue-backed): the entries, the bracketed default "[N]" at `bracketColumn`
// and "ext:" after it.
void printMenuLine(Door& door, int column, std::string_view entries, int bracketColumn,
                   int background);

// The first character of an answer, upper-cased; 0 for an empty answer.
char choiceOf(const std::string& answer);

}  // namespace tarnwell
