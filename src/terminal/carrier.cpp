#include "terminal/carrier.h"

#include <chrono>

#include "common/basic_text.h"
#include "terminal/line.h"
#include "terminal/local_output.h"

namespace tarnwell {

void endOnLostCarrier(Door& door) {
    if (door.hooks.carrierLost) door.hooks.carrierLost(door);
    throw ProgramEnd{};
}

void endOnInterrupt(Door& door) {
    if (door.hooks.interrupted) door.hooks.interrupted(door);
    throw ProgramEnd{};
}

void checkCarrier(Door& door) {
    // A stop signal (SIGHUP, SIGTERM) ends a local visit too: as a lost carrier.
    if (door.platform.console.stopRequested()) endOnLostCarrier(door);
    // Ctrl-C gives the caller the normal return; an exit under way goes on.
    if (!door.time.sessionEnding && door.platform.console.interruptRequested()) {
        endOnInterrupt(door);
    }
    if (!door.line->remote()) return;
    if (door.line->carrierPresent()) return;
    if (door.session.caller.localDisplay != 0) localLine(door, "(**CARRIER DROPPED**)");
    endOnLostCarrier(door);
}

namespace {

// As checkCarrier: an interrupt leaves an exit under way (the normal return
// it gives) alone.
bool pauseBroken(Door& door) {
    Console& console = door.platform.console;
    if (console.stopRequested()) return true;
    if (!door.time.sessionEnding && console.interruptRequested()) return true;
    return door.line && door.line->remote() && !door.line->carrierPresent();
}

}  // namespace

void pauseSeconds(Door& door, double seconds) {
    if (seconds <= 0) return;
    sendGathered(door);
    std::chrono::nanoseconds left = tickTime(roundHalfAway(seconds * 18));
    const WakeSource line = door.line ? door.line->wakeSource() : WakeSource{};
    while (left > std::chrono::nanoseconds(0) && !pauseBroken(door)) {
        left = door.platform.waiter.pause(line, left);
    }
}

}  // namespace tarnwell
