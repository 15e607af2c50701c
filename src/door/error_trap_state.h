// The error trap's state: the scope in force and the error being handled.
#pragma once

#include <string>
#include <vector>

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
    // The report is a logged error's entry that ERRORS.DOR took.
    bool logged = false;
    // What actually failed, with the system's reason, as the failing step
    // raised it ("the COM device /dev/ttyS0 could not be opened: Permission
    // denied"): for the sysop beside the report, never for the caller. Empty
    // when nothing more is known.
    std::string cause;
    // Lines for the sysop that do not end the visit (an unknown switch on
    // the command line), reported with the rest once the visit is over.
    std::vector<std::string> notices;
};

}  // namespace tarnwell
