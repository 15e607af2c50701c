// The one way the door sleeps while it waits for its caller or the sysop: a
// wait that ends as soon as anything it waits for happens, and costs nothing
// meanwhile (no polling in slices).
#pragma once

#include <chrono>

namespace tarnwell {

// One thing a wait watches, as its platform piece describes it: the
// caller's line or the local keyboard.
struct WakeSource {
    // Looked at for input and for its other end hanging up; -1: nothing to
    // look at.
    int descriptor = -1;
    // The carrier is a modem line, which no wait reports: a wait on this
    // source ends after a second at the latest, so that it is read again.
    bool carrierOnModemLine = false;
};

class Waiter {
public:
    // What of the caller's line ends a wait besides its hang-up.
    enum class LineEvents {
        InputOrHangUp,  // a received byte too (the door reads the line)
        HangUpOnly,     // the line is not read meanwhile (the sysop's answer)
    };
    enum class Woken { Event, TimeUp };

    virtual ~Waiter() = default;
    // Sleeps until the line has input (as `events` says) or hangs up, a key
    // waits at the local keyboard, a stop or interrupt signal arrives, or
    // `limit` has passed (at once for 0). It may end early (a signal of
    // another kind, the carrier's second); the door then looks for itself.
    // TimeUp when nothing woke it before the limit.
    virtual Woken wait(const WakeSource& line, LineEvents events,
                       std::chrono::milliseconds limit) = 0;
    // Sleeps `length` (not at all for 0 or less) for a pause, which serves
    // nothing: the local keyboard and the line's bytes do not end it (they
    // wait, unread, for the pause to end), but the line's hang-up and a stop
    // or interrupt signal do. It may also end early for a signal of another
    // kind or the carrier's second; the door then looks for itself and
    // sleeps on for what is left. Gives what is left of `length`: 0 when it
    // has all passed.
    virtual std::chrono::nanoseconds pause(const WakeSource& line,
                                           std::chrono::nanoseconds length) = 0;
};

}  // namespace tarnwell
