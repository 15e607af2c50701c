// The caller's time: the checks after every output, and the session clock.
#pragma once

namespace tarnwell {

// The time checks after every output.
struct TimeChecks {
    bool clockStarted = false;
    bool warningArmed = false;
    int warningThreshold = 0;
    bool sessionEnding = false;
};

// The session clock: the time of day that keeps counting past midnight
// within one run, so that deadlines beyond midnight are still reached.
struct SessionClock {
    bool started = false;
    long lastTimeOfDay = 0;
    long dayOffset = 0;
};

}  // namespace tarnwell
