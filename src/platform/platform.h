// Everything the door reaches outside itself, handed to the door as one set.
//
// The platform floor: the Linux world behind interfaces (console, clock,
// files, the COM channel with the UART registers, the FOSSIL driver, the
// standard I/O and socket lines with the telnet filter, the stop signals,
// the wait) and their Linux implementations. It may use common (and
// ncurses) only; nothing of the door.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/waiter.h"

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
