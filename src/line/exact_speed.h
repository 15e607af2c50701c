// Rates without a termios constant (14400, 28800, 33600, ...), set through
// the Linux arbitrary-rate interface: termios2 with BOTHER. Apart from the
// rest of the termios code because <asm/termbits.h> clashes with <termios.h>.
#pragma once

namespace tarnwell {

// Sets the terminal open on `fd` to `bitsPerSecond` both ways, its other
// modes unchanged. False when the rate is not positive or the device refuses
// it.
bool setExactSpeed(int fd, long bitsPerSecond);

// The output rate of the terminal open on `fd` in bits per second, or 0 when
// it cannot be read.
long exactSpeed(int fd);

}  // namespace tarnwell
