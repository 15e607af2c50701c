#include "platform/linux_platform.h"

#include "console/console_factory.h"
#include "system/stop_signals.h"

namespace tarnwell {

namespace {

// The signal handlers go in before curses starts, so that curses keeps them.
std::unique_ptr<Console> consoleAfterSignals(bool callerOnStandardIo) {
    watchStopSignals();
    return makeConsole(callerOnStandardIo);
}

}  // namespace

LinuxPlatform::LinuxPlatform(bool callerOnStandardIo)
    : LinuxPlatform(consoleAfterSignals(callerOnStandardIo)) {}

LinuxPlatform::LinuxPlatform(std::unique_ptr<Console> console)
    : console_(std::move(console)), waiter_(*console_), platform_{*console_, clock_, files_,
                                                                  lines_,    uart_,  fossil_,
                                                                  waiter_} {}

}  // namespace tarnwell
