// The sysop's function keys: F8 sets the caller's minutes left, F9 switches
// the local display (snoop), F10 opens a chat. They are polled out of the
// local keyboard between any two steps of the program (every print, every
// input poll, every screen clearing, the dispatcher and the exits); other
// keys stay queued for the caller's input.
//
// The supervision floor: the sysop keys, the time limit and the status line,
// installed as hooks of the terminal floor by start-up. It may use the
// errors floor and those below it.
#pragma once

#include <string>

#include "door/door.h"
#include "terminal/local_keys.h"

namespace tarnwell {

// The sysop-key hook of the local keyboard (terminal/local_keys.h): runs the
// handler when the key is F8, F9 or F10 and sysop keys are enabled (a
// handler already running is not started again and its key is dropped).
// False for every other key, which stays the caller's.
bool serveSysopKey(Door& door, const std::string& key);

void sysopForceOff(Door& door);  // F8
void toggleSnoop(Door& door);    // F9
void sysopChat(Door& door);      // F10

}  // namespace tarnwell
