// The clock of the machine the door runs on.
#pragma once

#include <ctime>
#include <string>

#include "system/clock.h"

namespace tarnwell {

class LinuxClock : public Clock {
public:
    // Local time, as the TZ setting of the process gives it.
    std::string timeText() override;
    std::string dateText() override;
    // Sleeps ticks / 18.2 seconds (nothing for ticks <= 0) in one poll,
    // which a stop signal (SIGHUP, SIGTERM) ends early.
    void pauseTicks(long ticks) override;
    // Rounded up to the next millisecond, so that a wait of that long ends
    // in the next second.
    std::chrono::milliseconds untilNextSecond() override;

private:
    bool timeTextMade_ = false;
    std::time_t timeTextSecond_ = 0;  // the second timeText_ was made for
    std::string timeText_;
};

}  // namespace tarnwell
