#include "terminal/carrier.h"

#include "terminal/local_output.h"

namespace tarnwell {

void endOnLostCarrier(Door& door) {
    if (door.hooks.carrierLost) door.hooks.carrierLost(door);
    throw ProgramEnd{};
}

void checkCarrier(Door& door) {
    // A stop signal (SIGHUP, SIGTERM) ends a local visit too: as a lost carrier.
    if (door.platform.console.stopRequested()) endOnLostCarrier(door);
    if (!door.line->remote()) return;
    if (door.line->carrierPresent()) return;
    if (door.session.localDisplay != 0) localLine(door, "(**CARRIER DROPPED**)");
    endOnLostCarrier(door);
}

}  // namespace tarnwell
