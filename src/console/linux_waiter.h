// The door's wait on Linux: one poll on the caller's line, the local
// keyboard and the stop signals' pipe.
#pragma once

#include "console/console.h"
#include "system/waiter.h"

namespace tarnwell {

class LinuxWaiter : public Waiter {
public:
    // Watches the console's keyboard (Console::keyboardSource) besides the
    // line each wait names.
    explicit LinuxWaiter(Console& console) : console_(console) {}

    // A keyboard whose terminal has gone (hung up, closed) is not watched
    // again: it would end every wait at once.
    Woken wait(const WakeSource& line, LineEvents events, std::chrono::milliseconds limit) override;
    // One poll on the line's hang-up and the signals' pipe alone.
    std::chrono::nanoseconds pause(const WakeSource& line,
                                   std::chrono::nanoseconds length) override;

    // For the tests' door alone (main.cpp, TARNWELL_TEST_PAUSES): each pause
    // sleeps `scale` times its length (0 < scale <= 1), so that a visit does
    // not wait out its real seconds. The waits are not scaled.
    void scalePauses(double scale) { pauseScale_ = scale; }

    // How many times a wait or a pause has slept in poll (each one a
    // wake-up).
    long polls() const { return polls_; }

private:
    // One poll on the line for `lineEvents`, the keyboard when `keyboard`
    // says so, and the signals' pipe.
    Woken sleep(const WakeSource& line, short lineEvents, bool keyboard,
                std::chrono::milliseconds limit);

    Console& console_;
    bool keyboardGone_ = false;
    double pauseScale_ = 1;
    long polls_ = 0;
};

}  // namespace tarnwell
