// The implementations of the caller's line: a remote one on a stream, and
// a local session's.
#pragma once

#include <memory>
#include <string>

#include "door/door.h"

namespace tarnwell {

// The caller's line for the session as it stands. commMode picks the
// implementation: ComDevice the stream that the line's row opens
// (line/line_kinds.h) through the platform's LineOpener; Fossil the FOSSIL
// driver on fossilPort as a stream; Local a line that carries nothing. Each
// keeps the driver that fossilDriver names (the UART's registers at
// modemStatusPort and modemControlPort, or the FOSSIL driver), for the
// carrier test of the log-on before the line is open and for its release
// after an error. A remote line's stream carries the caller's filters
// (line/line_filters.h): its sends are gathered, and for a UTF-8 caller
// (utf8Caller) converted.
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
