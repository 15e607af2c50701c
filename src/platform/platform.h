// Everything the door reaches outside itself, handed to the door as one set.
//
// The platform floor: the Linux world behind interfaces (console, clock,
// files, the COM channel with the UART registers, the FOSSIL driver, the
// standard I/O and socket lines with the telnet filter, the stop signals,
// the wait) and their Linux implementations. It may use common (and
// ncurses) only; nothing of the door.
#pragma once

#include "console/console.h"
#include "files/files.h"
#include "line/serial.h"
#include "system/clock.h"
#include "system/waiter.h"

namespace tarnwell {

struct Platform {
    Console& console;
    Clock& clock;
    FileSystem& files;
    ComChannel& com;
    UartPorts& uart;
    FossilDriver& fossil;
    Waiter& waiter;
};

}  // namespace tarnwell
