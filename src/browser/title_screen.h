// The title screen of the visit, with the credit lines.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "door/screen.h"

namespace tarnwell {

// The most title lines shown: the rows of the record area.
constexpr int kTitleRows = 22;

// The lines of a title file's text, at least one (an empty text is
// RunTimeError 62).
std::vector<std::string> readTitleLines(std::string content);

// Shows the title file centred on the screen (at most its first 22 lines,
// on rows 1 to 22), the credit lines, and waits for Enter; then the menu.
Screen titleScreen(Door& door);

}  // namespace tarnwell
