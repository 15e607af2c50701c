#include "terminal/carrier.h"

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
    if (door.session.localDisplay != 0) localLine(door, "(**CARRIER DROPPED**)");
    endOnLostCarrier(door);
}

}  // namespace tarnwell
