// The error trap's state: the scope in force and the error being handled.
#pragma once

#include "common/run_time_error.h"

namespace tarnwell {

struct ErrorTrapState {
    bool armed = false;
    bool busy = false;  // a logged error is being handled: later errors are not trapped
    ErrorScope scope = ErrorScope::StartupEarly;
    ErrorCode currentError = ErrorCode::UnknownSystemError;
};

}  // namespace tarnwell
