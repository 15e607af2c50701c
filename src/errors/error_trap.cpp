#include "errors/error_trap.h"

#include <new>
#include <string>

#include "common/basic_text.h"
#include "dropfile/drop_file_format.h"
#include "errors/exits.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

// The text the trap shows for an error in a drop-file scope, followed by the
// drop file's path; null for other scopes.
const char* dropFileScopeText(ErrorScope scope) {
    const DropFileFormat* format = findDropFileFormat(scope);
    return format == nullptr ? nullptr : format->trapText;
}

[[noreturn]] void reportAndReturn(Door& door, const std::string& message) {
    door.trap.report = message;
    localLine(door, message);
    door.trap.busy = false;
    dropFileErrorExit(door);
}

[[noreturn]] void handleError(Door& door, ErrorCode code) {
    const ErrorScope scope = door.trap.scope;
    door.trap.currentError = code;
    if (code == ErrorCode::FileNotFound) {
        reportAndReturn(door, "Unable to find/open " + door.session.currentFile);
    }
    if (code == ErrorCode::InputPastEndOfFile) {
        reportAndReturn(door, "There's an extra line in " + door.session.currentFile +
                                  " Line > " + numberItem(static_cast<int>(scope)));
    }
    if (const char* text = dropFileScopeText(scope)) {
        reportAndReturn(door, text + door.session.dropFilePath);
    }
    door.trap.busy = true;
    writeErrorLog(door);
}

std::string logEntry(Door& door) {
    const std::string stamp = door.session.title + " " + logDate(door);
    if (door.session.errorText.size() > 1) return door.session.errorText + stamp;
    return "Error >" + numberText(static_cast<int>(door.trap.currentError)) + " File >" + stamp;
}

}  // namespace

void appendErrorLog(Door& door, std::string_view line) {
    door.platform.files.appendFile(door.errorLogPath, std::string(line) + "\r\n");
}

std::string logDate(Door& door) {
    Clock& clock = door.platform.clock;
    return "Date >" + clock.dateText() + " " + clock.timeText();
}

ErrorCode errorCodeOf(const std::exception& error) {
    if (const auto* runTimeError = dynamic_cast<const RunTimeError*>(&error)) {
        return runTimeError->code();
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return ErrorCode::OutOfMemory;
    return ErrorCode::UnknownSystemError;
}

std::string causeOf(const std::exception& error) {
    if (const auto* runTimeError = dynamic_cast<const RunTimeError*>(&error)) {
        return runTimeError->cause();
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "out of memory";
    return {};
}

void errorTrap(Door& door, const std::exception& error) {
    door.trap.cause = causeOf(error);
    errorTrap(door, errorCodeOf(error));
}

void errorTrap(Door& door, ErrorCode code) {
    // Reporting an error can raise another one (a line that fails while the
    // message goes out); while the trap is armed that one is handled in turn.
    // A bound keeps a line that fails for good from looping.
    for (int nested = 0; nested < 8; ++nested) {
        try {
            handleError(door, code);
        } catch (const std::exception& error) {
            if (door.trap.busy) break;
            code = errorCodeOf(error);
            door.trap.cause = causeOf(error);
        }
    }
    throw ProgramEnd{};
}

void writeErrorLog(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    door.time.sessionEnding = true;
    const std::string entry = logEntry(door);
    door.trap.report = entry;
    printOutput(door, entry, true);
    closeCallerLine(door);
    try {
        appendErrorLog(door, entry);
        door.trap.report = entry + " (written to " + door.errorLogPath + ")";
        door.trap.logged = true;
    } catch (const RunTimeError& error) {
        // The log cannot be written (no permission, disk full): the entry is
        // lost, and the caller still goes back to the board.
        door.trap.report = entry + " (" + door.errorLogPath + " could not be written: error " +
                           std::to_string(static_cast<int>(error.code())) + ")";
    }
    errorLogExit(door);
}

}  // namespace tarnwell
