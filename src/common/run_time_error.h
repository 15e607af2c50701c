// Run-time errors: the numbered failures that every file, device, text and
// number operation raises, and the scopes that select the trap's message.
#pragma once

#include <stdexcept>
#include <string>

namespace tarnwell {

// Error numbers as they are written into ERRORS.DOR. Numbers of our own, for
// failures that have no match here, start at 100 and do not collide.
enum class ErrorCode : int {
    IllegalFunctionCall = 5,  // a text position or length outside the text
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,  // an index outside a table's size
    OutOfStringSpace = 14,
    DeviceTimeout = 24,
    DeviceFault = 25,
    OutOfPaper = 27,
    CaseElseExpected = 39,  // a value no case of a choice covers
    BadFileNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    DeviceIoError = 57,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    BadFileName = 64,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    CommBufferOverflow = 69,
    PermissionDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    PathFileAccessError = 75,
    PathNotFound = 76,
    UnknownSystemError = 100,
    DamagedDatabase = 101,  // a table, memo file or index that no longer holds what it counts
};

// The stretch of the program an error happened in.
enum class ErrorScope : int {
    StartupEarly = 0,
    Configuration = 1001,
    PcBoard = 1002,  // also the FOSSIL start, the UART choice and the kind detection
    WildCat = 1003,
    DorInfo = 1004,
    Rbbs = 1005,  // also every start-up step from the name split on
    Opus = 1006,
    Door32 = 1007,   // the DOOR32.SYS reader
    DoorSys = 1008,  // the DOOR.SYS reader
    ReturnToBoard = 60,
    PrintLineWrapper = 80,
    PrintTextWrapper = 100,
    ReadLineWrapper = 400,
    Session = 500,
};

class RunTimeError : public std::runtime_error {
public:
    explicit RunTimeError(ErrorCode code, const std::string& what = "")
        : std::runtime_error(what.empty() ? "run-time error " + std::to_string(int(code)) : what),
          code_(code) {}
    ErrorCode code() const { return code_; }

private:
    ErrorCode code_;
};

// The error number for a failed system call's errno.
ErrorCode errorCodeFromErrno(int error);

[[noreturn]] void throwRunTimeError(ErrorCode code, const std::string& what = "");

}  // namespace tarnwell
