// Line speeds in bits per second and their termios constants.
#pragma once

#include <termios.h>

#include <optional>

namespace tarnwell {

// The termios speed constant for `speed` bits per second, or nullopt when
// the system has none.
std::optional<speed_t> termiosSpeed(long speed);

// The bits per second of a termios speed constant, or 0 for one not known.
long speedOfTermios(speed_t constant);

}  // namespace tarnwell
