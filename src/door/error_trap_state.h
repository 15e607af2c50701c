// The error trap's state: the scope in force and the error being handled.
#pragma once

#include <string>

#include "common/run_time_error.h"

namespace tarnwell {

struct ErrorTrapState {
    bool armed = false;
    bool busy = false;  // a logged error is being handled: later errors are not trapped
    ErrorScope scope = ErrorScope::StartupEarly;
    ErrorCode currentError = ErrorCode::UnknownSystemError;
    // Why the visit ended, for the sysop once the console is gone: the
    // trap's message (a logged error's entry, and whether ERRORS.DOR took
    // it). Empty when the visit ended without an error.
    std::string report;
};

}  // namespace tarnwell
