#include "terminal/session_clock.h"

#include <cmath>

#include "common/time_of_day.h"

namespace tarnwell {

namespace {
constexpr long kDay = 24 * 3600;
}

double sessionSeconds(Door& door) {
    const long now = timeOfDay(door.platform.clock.timeText());
    SessionClock& clock = door.clock;
    // A jump back by more than half a day is midnight; smaller steps back
    // (the system clock being corrected) are taken as they are.
    if (clock.started && now + kDay / 2 < clock.lastTimeOfDay) clock.dayOffset += kDay;
    clock.started = true;
    clock.lastTimeOfDay = now;
    return static_cast<double>(now + clock.dayOffset);
}

double minutesLeft(Door& door) {
    return std::floor((door.session.endTime - sessionSeconds(door)) / 60);
}

}  // namespace tarnwell
