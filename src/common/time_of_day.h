// The door's clock: the time of day in whole seconds, and pauses counted in
// timer ticks.
#pragma once

#include <string_view>

#include "platform/clock.h"

namespace tarnwell {

// 3600 x hours + 60 x minutes + seconds of a clock text "hh:mm:ss", each
// field taken by its numeric value, cut to a whole number. 0 at midnight.
long timeOfDay(std::string_view clockText);

// Waits n seconds as n x 18 changes of the timer tick (so slightly less than
// n real seconds); n of 0 or less returns at once. Serves nothing meanwhile.
void pauseSeconds(Clock& clock, double seconds);

}  // namespace tarnwell
