// The menu of searches: one index search per topic, plus the keyword search
// when the table has a keyword field; and the index search itself.
#pragma once

#include <string>

#include "door/door.h"
#include "door/screen.h"
#include "doorfiles/search_files.h"

namespace tarnwell {

// Shows the menu of the search entries (doorfiles/search_table.h) when
// there is more than one, takes the choice, draws the chosen search's screen
// and hands over the chosen search to its own screen (Screen::Search). "Q"
// ends the visit.
Handover searchMenu(Door& door);

// The index search, on the search screen the menu drew: reads the key, cut
// to the search's key length, and seeks it in the search's index
// (upper-cased on an index whose key expression is UPPER( a field ), as
// typed on any other); the browse shows what was found.
Screen indexSearch(Door& door, const ChosenSearch& search);

// The menu prompt for `searchCount` entries, localErase included.
std::string menuPrompt(const Door& door, int searchCount);

// The value of a menu answer (trimmed) from 1 to searchCount, or 0 when it
// is refused: too long, out of range, or holding a path separator (the
// answer becomes part of a file name).
int menuChoice(const std::string& answer, int searchCount);

}  // namespace tarnwell
