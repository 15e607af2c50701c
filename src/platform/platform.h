// Everything the door reaches outside itself, handed to the door as one set.
//
// The platform folder: this set (the console, the clock, the files, the
// opener of the caller's line, the UART's ports, the FOSSIL driver, the
// wait) and LinuxPlatform, which makes it from the Linux pieces of the
// folders below. It may use console, files and line (and through them
// system, telnet and common); nothing of the door.
#pragma once

#include "console/console.h"
#include "files/files.h"
#include "line/line_opener.h"
#include "line/serial.h"
#include "system/clock.h"
#include "system/waiter.h"

namespace tarnwell {

struct Platform {
    Console& console;
    Clock& clock;
    FileSystem& files;
    LineOpener& lines;
    UartPorts& uart;
    FossilDriver& fossil;
    Waiter& waiter;
};

}  // namespace tarnwell
