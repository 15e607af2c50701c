#include "terminal/session_clock.h"

#include <algorithm>
#include <cmath>

#include "common/time_of_day.h"

namespace tarnwell {

namespace {
constexpr long kDay = 24 * 3600;
constexpr double kMillisecondsPerSecond = 1000;
}  // namespace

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

std::chrono::milliseconds untilPassed(Door& door, double deadline) {
    // The fraction first: a second that turns between the two readings
    // makes the wait a second short (the door then waits again), never a
    // second long.
    const double fraction = static_cast<double>(door.platform.clock.untilNextSecond().count());
    const double now = sessionSeconds(door);
    const double passing = std::floor(deadline) + 1;  // the first whole second past it
    if (!(now < passing)) return std::chrono::milliseconds(0);
    const double milliseconds = std::min((passing - now - 1) * kMillisecondsPerSecond + fraction,
                                         kDay * kMillisecondsPerSecond);
    return std::chrono::milliseconds(static_cast<long long>(milliseconds));
}

}  // namespace tarnwell
