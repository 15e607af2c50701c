// The caller's time in the door: checked after every output.
#pragma once

#include "door/door.h"

namespace tarnwell {

// The minutes of the visit: timeLimitMinutes, or the board's minutes left
// (boardMinutesLeft, from a DOOR32.SYS or DOOR.SYS) when those are fewer.
double visitMinutes(const Door& door);

// Sets endTime to visitMinutes from now, ansiOutput from graphicsMode, and
// starts the time checks.
void startSessionClock(Door& door);

// The checks after an output: the time limit, then the low-time warning.
// Nothing before the session clock has started or once the visit is ending.
void afterOutput(Door& door);

// When the time is strictly past endTime: "TIME LIMIT EXCEEDED! +" and the
// normal return to the board. Does not return then.
void checkTimeLimit(Door& door);

// Within 180 seconds of endTime, once, while the whole minutes left are
// below warningThreshold: BEL and CR to the caller, then the warning line.
void warnLowTime(Door& door);

}  // namespace tarnwell
