// The screen dispatcher: the caller's dialogue as a chain of screens, each
// naming the next one, run by a small loop until an exit ends the visit.
//
// The top floor: main, this dispatcher and the trap driver (run_door.h).
// It may use every floor.
#pragma once

#include "door/door.h"
#include "door/screen.h"

namespace tarnwell {

// Runs screens from `first` on; never returns (every path ends in an exit).
[[noreturn]] void runScreens(Door& door, Screen first);

}  // namespace tarnwell
