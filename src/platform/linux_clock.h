// The clock of the machine the door runs on.
#pragma once

#include "platform/clock.h"

namespace tarnwell {

class LinuxClock : public Clock {
public:
    // Local time, as the TZ setting of the process gives it.
    std::string timeText() override;
    std::string dateText() override;
    // Sleeps ticks / 18.2 seconds (nothing for ticks <= 0).
    void pauseTicks(long ticks) override;
    // Sleeps about two milliseconds.
    void idle() override;
};

}  // namespace tarnwell
