// The sysop's status line on row 25 of the local screen: the caller, the
// program, the node and the time the door was entered. Never sent to the
// caller.
#pragma once

#include "door/door.h"

namespace tarnwell {

void drawStatusLine(Door& door);

}  // namespace tarnwell
