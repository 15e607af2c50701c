// The one error trap, and the error log ERRORS.DOR.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "door/door.h"

namespace tarnwell {

// Handles a run-time error raised in the current error scope: 53 and 62 and
// the drop-file scopes are reported on the local screen (and kept in
// trap.report) and end through dropFileErrorExit; everything else is logged
// through writeErrorLog. Never returns. An error raised while a logged error
// is on its way out is not trapped again: the program just ends. (Device
// errors, 57, are retried where they happen, in the line layer.)
[[noreturn]] void errorTrap(Door& door, ErrorCode code);
// The same for a raised error: its number (errorCodeOf), and its cause
// (causeOf) for the sysop's report in trap.cause.
[[noreturn]] void errorTrap(Door& door, const std::exception& error);

// Composes the log entry (the standard one, or errorText's start-up failure
// entry), shows it, closes all files, appends it with CR LF to ERRORS.DOR
// (created when missing; an entry that cannot be written is lost, and the
// visit still ends normally) and leaves through errorLogExit. trap.report
// gets the entry and whether ERRORS.DOR took it.
[[noreturn]] void writeErrorLog(Door& door);

// Appends one line and CR LF to the error log (ERRORS.DOR, created when
// missing). Raises the file's RunTimeError when it cannot be written.
void appendErrorLog(Door& door, std::string_view line);

// The moment of logging as the log's entries end with it: "Date >", the
// date as MM-DD-YYYY, a blank and the time as hh:mm:ss.
std::string logDate(Door& door);

// The error number of an exception: a RunTimeError's own, 7 for memory
// exhausted, 100 for anything else.
ErrorCode errorCodeOf(const std::exception& error);

// What a raised error says actually failed: a RunTimeError's cause, "out of
// memory", or the empty text.
std::string causeOf(const std::exception& error);

// Runs `body` under the trap: an error it raises goes to errorTrap.
template <typename Body>
[[noreturn]] void runTrapped(Door& door, Body body) {
    try {
        body();
    } catch (const std::exception& error) {
        errorTrap(door, error);
    }
    throw ProgramEnd{};
}

}  // namespace tarnwell
