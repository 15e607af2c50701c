// The termios side of a serial line: speed constants and the line format.
#pragma once

#include <termios.h>

#include <optional>

#include "line/line_settings.h"

namespace tarnwell {

// The termios speed constant for `speed` bits per second, or nullopt when
// the system has none.
std::optional<speed_t> termiosSpeed(long speed);

// The bits per second of a termios speed constant, or 0 for one not known.
long speedOfTermios(speed_t constant);

// Puts the line format into `modes`: speed both ways, then the frame
// (setFrameFormat). Returns false, with `modes` unchanged, for a speed
// termios has no constant for.
//
// A pseudo-terminal keeps the speed but forces 8 data bits and no parity
// (Linux pty_set_termios), so only a real port shows those two.
bool setLineFormat(termios& modes, const LineSettings& settings);

// Puts the frame into `modes`, their speed unchanged: data bits, parity, stop
// bits, and always CLOCAL and CREAD with HUPCL cleared (the line never waits
// for carrier, and closing it leaves DTR raised).
void setFrameFormat(termios& modes, const LineSettings& settings);

}  // namespace tarnwell
