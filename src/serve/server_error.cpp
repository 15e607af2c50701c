/*
 * Turns the errno value of a failed system call into the project's numbered RunTimeError.
 */
#include "serve/server_error.h"

namespace tarnwell {

RunTimeError serverError(const std::string& what, const std::string& path, int reason) {
    return RunTimeError(errorCodeFromErrno(reason), path,
                        what + " " + path + ": " + systemReason(reason));
}

}  // namespace tarnwell
