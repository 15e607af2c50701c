// The door's wait on Linux: one poll on the caller's line, the local
// keyboard and the stop signals' pipe.
#pragma once

#include "platform/console.h"
#include "platform/waiter.h"

namespace tarnwell {

class LinuxWaiter : public Waiter {
public:
    // Watches the console's keyboard (Console::keyboardSource) besides the
    // line each wait names.
    explicit LinuxWaiter(Console& console) : console_(console) {}

    // A keyboard whose terminal has gone (hung up, closed) is not watched
    // again: it would end every wait at once.
    Woken wait(const WakeSource& line, LineEvents events, std::chrono::milliseconds limit) override;

    // How many times a wait has slept in poll (each one a wake-up).
    long polls() const { return polls_; }

private:
    Console& console_;
    bool keyboardGone_ = false;
    long polls_ = 0;
};

}  // namespace tarnwell
