#include "terminal/caller_wait.h"

namespace tarnwell {

namespace {

void waitFor(Door& door, Waiter::LineEvents events, std::chrono::milliseconds limit) {
    // Whatever was gathered must have left before the door sleeps.
    door.line->flush();
    door.platform.waiter.wait(door.line->wakeSource(), events, limit);
}

}  // namespace

void waitForCallerOrKey(Door& door, std::chrono::milliseconds limit) {
    waitFor(door, Waiter::LineEvents::InputOrHangUp, limit);
}

void waitForKey(Door& door, std::chrono::milliseconds limit) {
    waitFor(door, Waiter::LineEvents::HangUpOnly, limit);
}

}  // namespace tarnwell
