// The door's waits for its caller and the sysop. Each sleeps in the
// platform's wait (system/waiter.h) until something comes or its time is
// up; the door then looks for itself at what came (a byte, a key, the
// carrier, a stop signal), as it did before it slept.
#pragma once

#include <chrono>

#include "door/door.h"

namespace tarnwell {

// The longest one wait sleeps when no deadline is nearer: so that a time of
// day set forward meanwhile is looked at again within a minute.
inline constexpr std::chrono::milliseconds kLongestWait{60000};

// Sends what the caller's line gathered, then sleeps until the caller sends
// a byte or hangs up (in a remote session), a local key or a stop signal
// comes, or `limit` passes.
void waitForCallerOrKey(Door& door, std::chrono::milliseconds limit = kLongestWait);

// As waitForCallerOrKey, but the caller's bytes do not end it (the line is
// not read meanwhile); a hang-up still does. For the sysop's own answers.
void waitForKey(Door& door, std::chrono::milliseconds limit = kLongestWait);

}  // namespace tarnwell
