// The three implementations of the caller's line, one per line mode.
#pragma once

#include <memory>
#include <string>

#include "door/door.h"

namespace tarnwell {

// The caller's line for the session as it stands. commMode picks the
// implementation: ComDevice the COM channel, with the carrier read from the
// UART's modem-status register at modemStatusPort; Fossil the FOSSIL driver
// on fossilPort; Local a line that carries nothing but keeps the driver that
// fossilDriver names, for the carrier test of the log-on and for its release
// after an error. A remote line gathers its sends, and for a UTF-8 caller
// (utf8Caller) carries the UTF-8 filter on top.
std::unique_ptr<CallerLine> makeCallerLine(Door& door);

// door.line = makeCallerLine(door). Start-up calls it once the driver and
// the ports are known, and a remote line takes over once it is open.
void installCallerLine(Door& door);

// The FOSSIL set-line call (00h) for the speeds of its table (300 to 38400);
// any other positive speed is set by the extended line control (1Eh) with the
// same format, and `speed` keeps its value. A speed that is not positive
// makes no call and becomes -1.
void fossilSetLine(Door& door, int32_t& speed, int parity, int stopBits, int wordLength);

}  // namespace tarnwell
