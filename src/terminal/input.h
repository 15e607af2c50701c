// The caller's answers: one line at a time, from keystrokes left over from
// an earlier line, the local keyboard and the caller's line, in that order.
#pragma once

#include <string>

#include "door/door.h"

namespace tarnwell {

// Reads one line, echoing to both sides, with rub-out (8 or 7), control
// characters and extended keys ignored, and at most 255 characters stored
// (more are echoed but dropped). Ends at Enter; the text from the first ";"
// on is kept in typeAhead, each further ";" becoming an Enter. Not trimmed,
// not case-converted. Does not return when the caller is idle too long, the
// carrier drops or the time runs out: the visit ends instead.
std::string readLine(Door& door);

// One poll of the sources: the first character of typeAhead; else (after a
// carrier check) the next local key (an extended key as two characters);
// else one byte from the line. The empty text when nothing waits.
std::string nextChar(Door& door);

}  // namespace tarnwell
