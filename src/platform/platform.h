// Everything the door reaches outside itself, handed to the door as one set.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"

namespace tarnwell {

struct Platform {
    Console& console;
    Clock& clock;
    FileSystem& files;
    ComChannel& com;
    UartPorts& uart;
    FossilDriver& fossil;
};

}  // namespace tarnwell
