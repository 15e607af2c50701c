// A look at a serial device without taking it over, for the sysop's check of
// a door directory: whether the door could open it as a caller's line.
#pragma once

#include <string>

namespace tarnwell {

enum class DeviceState {
    Usable,        // a terminal, opened for reading and writing
    Missing,       // no such file
    NotATerminal,  // a regular file, a directory, a FIFO, /dev/null, ...
    NoAccess,      // not readable and writable by this user
    Unopenable,    // a terminal device whose open fails otherwise (no hardware behind it, ...)
};

struct DeviceProbe {
    DeviceState state = DeviceState::Usable;
    int error = 0;  // the errno behind NoAccess and Unopenable
};

// Looks at `path`. Only a character device is opened (read-write, without
// becoming the controlling terminal, without waiting), asked whether it is a
// terminal and closed again, its settings untouched; nothing else is opened,
// so nothing can block.
DeviceProbe probeSerialDevice(const std::string& path);

}  // namespace tarnwell
