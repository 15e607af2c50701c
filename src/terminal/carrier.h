// Whether the caller's modem still holds the carrier.
#pragma once

#include "door/door.h"

namespace tarnwell {

// Reads the carrier as the line driver in use sees it: with the FOSSIL
// driver, bit 7 of the status word of fossilPort; otherwise bit 7 of the
// UART's modem-status register at modemStatusPort. Makes no decision about
// local sessions: callers that must not test a local line check that first.
bool carrierPresent(Door& door);

}  // namespace tarnwell
