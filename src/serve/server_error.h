// The failures of tarnwell-serve's own system calls (a node lock, the call's
// folder, the door's start) as the project's numbered error, so that they
// are raised and caught as every other failure is.
#pragma once

#include <string>

#include "common/run_time_error.h"

namespace tarnwell {

// The error of a failed system call on `path`: the number errno stands for
// (errorCodeFromErrno), the path, and the cause as the sysop's log reads it,
// "<what> <path>: <reason>" ("cannot lock /var/lib/tarnwell/nodes/NODE1.LCK:
// No space left on device"). posixError puts the path first; the server's
// lines name the step first.
RunTimeError serverError(const std::string& what, const std::string& path, int reason);

}  // namespace tarnwell
