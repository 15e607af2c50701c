// The title screen of the visit, with the credit lines.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "door/screen.h"
#include "doorfiles/title_file.h"

namespace tarnwell {

// Shows the title file centred on the screen (at most its first 22 lines,
// on rows 1 to 22), the credit lines, and waits for Enter; then the menu.
Screen titleScreen(Door& door);

}  // namespace tarnwell
