// The sysop's function keys: F8 sets the caller's minutes left, F9 switches
// the local display (snoop), F10 opens a chat. They are polled out of the
// local keyboard between any two steps of the program (every print, every
// input poll, every screen clearing, the dispatcher and the exits); other
// keys stay queued for the caller's input.
#pragma once

#include <string>

#include "door/door.h"

namespace tarnwell {

// Moves waiting local keys into the queue, running the handler of each F8,
// F9 or F10 found (once sysop keys are enabled; a handler already running
// is not started again and its key is dropped).
void serviceSysopKeys(Door& door);

// The next local key meant for the caller's input, or the empty text.
std::string takeLocalKey(Door& door);

void sysopForceOff(Door& door);  // F8
void toggleSnoop(Door& door);    // F9
void sysopChat(Door& door);      // F10

}  // namespace tarnwell
