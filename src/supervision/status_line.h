// The sysop's status line on row 25 of the local screen: the caller, the
// program, the node and the time the door was entered. Never sent to the
// caller.
#pragma once

#include "door/door.h"

namespace tarnwell {

// The name shows its first 34 characters, so that the title, the node and the
// time always stand at columns 35, 55 and 70.
void drawStatusLine(Door& door);

}  // namespace tarnwell
