// The menu of searches: one index search per topic, plus the keyword search
// when the table has a keyword field.
#pragma once

#include <string>

#include "door/door.h"
#include "door/screen.h"

namespace tarnwell {

// Shows the menu (when there is more than one search), takes the choice,
// draws the chosen search's screen and either seeks the typed key (then the
// browse) or starts the keyword search. "Q" ends the visit.
Screen searchMenu(Door& door);

// The menu prompt for `searchCount` entries, localErase included.
std::string menuPrompt(const Door& door, int searchCount);

// The value of a menu answer (trimmed) from 1 to searchCount, or 0 when it
// is refused: too long, out of range, or holding a path separator (the
// answer becomes part of a file name).
int menuChoice(const std::string& answer, int searchCount);

// `baseName` with `answer` inserted after at most 7 characters of the part
// before its first ".": MENU.SCR and 3 give MENU3.SCR.
std::string searchFileName(const std::string& baseName, const std::string& answer);

}  // namespace tarnwell
