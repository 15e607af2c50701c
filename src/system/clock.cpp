/*
 * Converts timer ticks to real time, rounded to whole nanoseconds: 91 ticks give 5 seconds.
 */
#include "system/clock.h"

namespace tarnwell {

namespace {

constexpr double kTicksPerSecond = 18.2;

}  // namespace

std::chrono::nanoseconds tickTime(long ticks) {
    return std::chrono::round<std::chrono::nanoseconds>(
        std::chrono::duration<double>(ticks / kTicksPerSecond));
}

}  // namespace tarnwell
