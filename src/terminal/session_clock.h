// The session clock: the time of day in whole seconds that keeps counting
// past midnight within one run, so that a time limit or an idle deadline
// beyond midnight is still reached and the minutes left stay true.
#pragma once

#include <chrono>

#include "door/door.h"

namespace tarnwell {

// Seconds after the midnight that began the visit: timeOfDay of the clock,
// plus 86400 for each midnight passed since the first reading.
double sessionSeconds(Door& door);

// Whole minutes left before endTime, rounded down (179 s give 2, -30 s -1).
double minutesLeft(Door& door);

// How long until sessionSeconds(door) > deadline first holds: until the
// start of the first whole second past the deadline (0 when it holds
// already, at most a day).
std::chrono::milliseconds untilPassed(Door& door, double deadline);

}  // namespace tarnwell
