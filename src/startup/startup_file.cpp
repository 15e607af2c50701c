/*
 * Reads a whole file through the platform layer and folds the four error codes that mean it could
 * not be opened into one, so that callers handle a single file-not-found case.
 */
#include "startup/startup_file.h"

namespace tarnwell {

namespace {

bool cannotBeOpened(ErrorCode code) {
    switch (code) {
        case ErrorCode::FileNotFound:
        case ErrorCode::PathNotFound:
        case ErrorCode::PermissionDenied:
        case ErrorCode::PathFileAccessError:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string readStartupFile(Door& door, std::string_view name) {
    try {
        return door.platform.files.readFile(name);
    } catch (const RunTimeError& error) {
        if (!cannotBeOpened(error.code())) throw;
        throw RunTimeError(ErrorCode::FileNotFound, error.file(), error.cause());
    }
}

}  // namespace tarnwell
