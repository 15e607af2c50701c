// The local keyboard: sysop keys served between any two steps of the
// program, other keys queued for the caller's input.
#pragma once

#include <string>

#include "door/door.h"

namespace tarnwell {

// Moves waiting local keys into the queue, offering each to the sysop-key
// hook first (which runs the handler of an F8, F9 or F10). Called between
// steps: in every print, every input poll, every screen clearing, the
// dispatcher and the exits. While the F8 question or the chat reads the
// keyboard itself, nothing is moved: the keys are its input.
void serviceSysopKeys(Door& door);

// The next local key meant for the caller's input, or the empty text.
std::string takeLocalKey(Door& door);

}  // namespace tarnwell
