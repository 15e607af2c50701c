/*
 * Translates errno values into the program's numbered errors and builds the exception for a failed
 * system call. posixError joins file, action and the system's reason into one message; it returns
 * the exception, so throwing it is up to the caller.
 */
#include "common/run_time_error.h"

#include <cerrno>
#include <cstring>

namespace tarnwell {

ErrorCode errorCodeFromErrno(int error) {
    switch (error) {
        // The system also reports ENOENT when a directory on the way is missing, so that case is
        // FileNotFound; PathNotFound means a part of the path is not a directory.
        case ENOENT: return ErrorCode::FileNotFound;
        case ENOTDIR: return ErrorCode::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return ErrorCode::PermissionDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ErrorCode::DiskFull;
        case EMFILE:
        case ENFILE: return ErrorCode::TooManyFiles;
        case ENAMETOOLONG:
        case EILSEQ: return ErrorCode::BadFileName;
        case EISDIR:
        case ELOOP: return ErrorCode::PathFileAccessError;
        case ENOMEM: return ErrorCode::OutOfMemory;
        case EIO: return ErrorCode::DiskMediaError;
        case ENXIO:
        case ENODEV:
        case EBUSY: return ErrorCode::DeviceUnavailable;
        case ETIMEDOUT: return ErrorCode::DeviceTimeout;
        case EBADF: return ErrorCode::BadFileNumber;
        case EAGAIN: return ErrorCode::DeviceTimeout;
        default: return ErrorCode::UnknownSystemError;
    }
}

// strerror may reuse its buffer, so the text is copied at once.
std::string systemReason(int error) { return std::strerror(error); }

RunTimeError posixError(ErrorCode code, const std::string& file, const std::string& action,
                        int error) {
    return RunTimeError(code, file, file + " " + action + ": " + systemReason(error));
}

// Derives the code from `error`; the other overload lets the caller choose it.
RunTimeError posixError(const std::string& file, const std::string& action, int error) {
    return posixError(errorCodeFromErrno(error), file, action, error);
}

}  // namespace tarnwell
