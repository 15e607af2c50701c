// The clock: the local time of day and date as texts, and the PC's timer tick.
#pragma once

#include <chrono>
#include <string>

namespace tarnwell {

class Clock {
public:
    virtual ~Clock() = default;
    // The local time of day, "hh:mm:ss" (24-hour clock, two digits each).
    virtual std::string timeText() = 0;
    // The local date, "mm-dd-yyyy".
    virtual std::string dateText() = 0;
    // Waits for `ticks` changes of the timer tick count (about 18.2 per
    // second). Serves nothing meanwhile.
    virtual void pauseTicks(long ticks) = 0;
    // How long until timeText moves on to its next second (more than 0, at
    // most a second): so that a wait can end when the time of day first
    // passes a deadline.
    virtual std::chrono::milliseconds untilNextSecond() = 0;
};

// How long `ticks` changes of the PC's timer tick take: 1193182 Hz / 65536,
// about 18.2 ticks a second.
std::chrono::nanoseconds tickTime(long ticks);

}  // namespace tarnwell
