#include "app/run_door.h"

#include <unistd.h>

#include <utility>

#include "app/screens.h"
#include "errors/error_trap.h"
#include "files/same_file.h"
#include "line/line_names.h"
#include "startup/startup_sequence.h"

namespace tarnwell {

void runDoor(Door& door, StartupInputs inputs) {
    try {
        prepareStartup(door);
        runTrapped(door, [&] {
            runStartup(door, std::move(inputs));
            runScreens(door, Screen::OpenDatabase);
        });
    } catch (const ProgramEnd&) {
    }
    // Whatever ended the visit, the bytes it gathered for the caller leave;
    // a line that fails now has nothing more to report to.
    try {
        door.line->flush();
    } catch (const std::exception&) {
    }
}

namespace {

// The trap's report, followed by what actually failed when that is known.
std::string reportWithCause(const Door& door) {
    if (door.trap.cause.empty()) return door.trap.report;
    std::string report = door.trap.report;
    while (!report.empty() && report.back() == ' ') report.pop_back();
    return report + "; " + door.trap.cause;
}

}  // namespace

std::vector<std::string> sysopReport(const Door& door) {
    std::vector<std::string> lines = door.trap.notices;
    if (!door.trap.report.empty()) lines.push_back(reportWithCause(door));
    return lines;
}

void logSysopReport(Door& door) {
    std::vector<std::string> lines = door.trap.notices;
    if (door.trap.logged) {
        // The entry stands in the log already; only its cause is new there.
        if (!door.trap.cause.empty()) lines.push_back(door.trap.cause);
    } else if (!door.trap.report.empty()) {
        lines.push_back(reportWithCause(door));
    }
    for (const std::string& line : lines) {
        try {
            appendErrorLog(door, line + " " + logDate(door));
        } catch (const std::exception&) {
            // A log that cannot be written loses the line, as it loses an
            // entry of the trap's.
        }
    }
}

bool standardErrorIsCallersLine(Door& door, const FirstLook& firstLook) {
    const LineSpec& line = door.session.linePlanned ? door.session.lineSpec : firstLook.plan.line;
    if (firstLook.callerOnStandardIo || namesStandardIo(firstLook.plan.line.portName) ||
        namesStandardIo(line.portName)) {
        if (sameFile(STDERR_FILENO, STDIN_FILENO) || sameFile(STDERR_FILENO, STDOUT_FILENO)) {
            return true;
        }
    }
    if (line.socketHandle >= 0 && sameFile(STDERR_FILENO, line.socketHandle)) return true;
    LineSpec serial;
    serial.portName = line.portName;
    const std::string device = door.platform.lines.deviceName(serial);
    return device.rfind('/', 0) == 0 && descriptorIsPath(STDERR_FILENO, device);
}

}  // namespace tarnwell
