// Whether the caller is still there.
#pragma once

#include "door/door.h"

namespace tarnwell {

// Returns normally while the carrier is present or the session is local;
// otherwise "(**CARRIER DROPPED**)" on the local screen (when localDisplay is
// not 0) and the visit ends through the carrier-lost hook. Once the console
// reports a stop request (SIGHUP or SIGTERM), the visit ends the same way at
// once, in every line mode; once it reports an interrupt (Ctrl-C), the visit
// ends through the interrupt hook (the normal return), unless an exit is
// under way.
void checkCarrier(Door& door);

// End the visit through the carrier-lost or the interrupt hook; never return.
[[noreturn]] void endOnLostCarrier(Door& door);
[[noreturn]] void endOnInterrupt(Door& door);

}  // namespace tarnwell
