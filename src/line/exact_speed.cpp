/*
 * Both functions work on a termios2 read by TCGETS2; setting a rate edits that copy and writes it
 * back.
 */
#include "line/exact_speed.h"

// Only the kernel's own termios types here: never <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tarnwell {

bool setExactSpeed(int fd, long bitsPerSecond) {
    if (bitsPerSecond <= 0 || bitsPerSecond > 0x7FFFFFFF) return false;
    struct termios2 modes {};
    if (::ioctl(fd, TCGETS2, &modes) != 0) return false;
    // Clears the output and the input rate code; bits left from the old rate would mix with BOTHER
    // into another code.
    modes.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    modes.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    modes.c_ispeed = static_cast<speed_t>(bitsPerSecond);
    modes.c_ospeed = static_cast<speed_t>(bitsPerSecond);
    return ::ioctl(fd, TCSETS2, &modes) == 0;
}

long exactSpeed(int fd) {
    struct termios2 modes {};
    if (::ioctl(fd, TCGETS2, &modes) != 0) return 0;
    return static_cast<long>(modes.c_ospeed);
}

}  // namespace tarnwell
