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
// after an error.
std::unique_ptr<CallerLine> makeCallerLine(Door& door);

// door.line = makeCallerLine(door). Start-up calls it once the driver and
// the ports are known, and a remote line takes over once it is open.
void installCallerLine(Door& door);

// The device the port setting opens, as the COM channel names it: the port
// name, or "TELNET n" / "SOCKET n" for an inherited socket.
std::string lineDeviceName(const DoorSession& session);

// The FOSSIL set-line call: speeds 300 to 38400 have a code; for any other
// speed no call is made and `speed` becomes -1.
void fossilSetLine(Door& door, int32_t& speed, int parity, int stopBits, int wordLength);

}  // namespace tarnwell
