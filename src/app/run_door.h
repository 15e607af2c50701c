// One visit from start to end: start-up, then the screens, under the trap.
#pragma once

#include <string_view>

#include "door/door.h"

namespace tarnwell {

// Runs the visit. Returns when the visit has ended (whichever way); the
// door's exit code is then 0.
void runDoor(Door& door, std::string_view commandTail);

}  // namespace tarnwell
