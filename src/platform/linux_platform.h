// The platform of a real run on Linux: the console chosen for the terminal
// (or headless), the system clock, the local files, the caller's line
// (serial device, standard input/output or socket) and the wait on them.
#pragma once

#include <memory>

#include "console/linux_waiter.h"
#include "files/posix_file_system.h"
#include "line/linux_line_opener.h"
#include "line/posix_fossil_driver.h"
#include "line/serial_uart_ports.h"
#include "platform/platform.h"
#include "system/linux_clock.h"

namespace tarnwell {

class LinuxPlatform {
public:
    // Watches for SIGHUP and SIGTERM (watchStopSignals), then chooses the
    // console (makeConsole, told whether the caller is on standard input and
    // output); a curses console takes over its terminal until this object is
    // destroyed.
    explicit LinuxPlatform(bool callerOnStandardIo = false);
    explicit LinuxPlatform(std::unique_ptr<Console> console);
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // The set handed to the door; valid while this object lives.
    Platform& platform() { return platform_; }
    // For the tests' door alone: see LinuxWaiter::scalePauses.
    void scalePauses(double scale) { waiter_.scalePauses(scale); }

private:
    std::unique_ptr<Console> console_;
    LinuxClock clock_;
    PosixFileSystem files_;
    LinuxLineOpener lines_;
    SerialUartPorts uart_;
    PosixFossilDriver fossil_;
    LinuxWaiter waiter_;
    Platform platform_;
};

}  // namespace tarnwell
