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

// Waits n `seconds` as n x 18 changes of the PC's timer tick (about 18.2 a
// second, so slightly less than n real seconds; n of 0 or less returns at
// once), having sent what the line gathered. Serves nothing meanwhile (no
// sysop key, no time check, no input): it sleeps in the platform's pause
// (Waiter::pause), which ends early only for a hang-up of the line or a stop
// or interrupt signal. It then looks at the carrier and the console's stop
// and interrupt requests, and ends the wait early on any of them (on an
// interrupt only while no exit is under way, as checkCarrier), so that what
// follows (the next output's carrier check, or the exit under way) goes on
// at once; else it sleeps on for what is left.
void pauseSeconds(Door& door, double seconds);

// End the visit through the carrier-lost or the interrupt hook; never return.
[[noreturn]] void endOnLostCarrier(Door& door);
[[noreturn]] void endOnInterrupt(Door& door);

}  // namespace tarnwell
