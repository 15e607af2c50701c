// The serial device the door opens for a caller on a COM port: the device
// named by TARNWELL_COMn, or its default, must be a terminal the door's user
// may read and write.
#include "check/com_device_check.h"

#include <cstdlib>
#include <cstring>

#include "common/basic_text.h"
#include "line/line_kinds.h"
#include "line/line_names.h"
#include "line/serial_device.h"

namespace tarnwell {

Findings checkComDevice(const CheckContext& context) {
    Findings findings;
    // The door opens a device only for a serial port; COM0 (and a setting
    // that names no port) opens none.
    const LinePlan plan = context.plan();
    const LineSpec& callerLine = plan.line;
    const int port = serialPortOf(callerLine.portName);
    if (port == 0) return findings;
    const size_t line = context.itemLine(4);
    const std::string com = "COM" + std::to_string(port);
    switch (lineKindOf(callerLine).id) {
        case LineKindId::SerialPort:
            break;
        case LineKindId::Handle:
            findings.note(
                kConfigFileName, line,
                "the caller is on the board's socket, so the door opens no device for " + com);
            return findings;
        case LineKindId::StandardIo:
            return findings;
    }
    const std::string variable = "TARNWELL_" + com;
    const char* set = std::getenv(variable.c_str());
    const bool named = set != nullptr && *set != '\0';
    const std::string path = comDevicePath(port);
    const std::string device =
        "the device of " + com + ", " + path + " (" +
        (named ? "from " + variable : variable + " is not set: the default") + ")";
    const DeviceProbe probe =
        context.options.probeDevice ? context.options.probeDevice(path) : probeSerialDevice(path);
    std::string fault;
    switch (probe.state) {
        case DeviceState::Usable:
            findings.note(kConfigFileName, line,
                          com + " is " + path + ", a terminal the door can open");
            return findings;
        case DeviceState::Missing:
            fault = "is not there";
            break;
        case DeviceState::NotATerminal:
            fault = "is not a terminal (a serial device)";
            break;
        case DeviceState::NoAccess:
            fault = "cannot be opened for reading and writing by this user (" +
                    std::string(std::strerror(probe.error)) +
                    "); the board's user needs both, often through the dialout group";
            break;
        case DeviceState::Unopenable:
            fault = "cannot be opened (" + std::string(std::strerror(probe.error)) + ")";
            break;
    }
    const std::string advice =
        " Set " + variable + " to the caller's serial device where the board starts the door (" +
        variable +
        "=/dev/ttyUSB0), or write STDIO or COM0 in item 4 if the caller is not on a "
        "serial line.";
    // What the door shows: a device that is not there is named; any other
    // failure to open it falls to the start-up step's own message, which
    // names the drop file.
    const bool fossil = callerLine.fossilDriver;
    const std::string shown =
        fossil ? "goes back to the board: the FOSSIL-style driver opens the device before the "
                 "drop file is read, for local log-ons too, and the door logs \"Error "
                 "initializing Fossil\" to ERRORS.DOR"
        : probe.state == DeviceState::Missing
            ? "meets \"Unable to find/open " + path + "\" and goes back to the board"
            : "goes back to the board, and the door reports \"ERRROR WITH RBBS's MESSAGE FILE " +
                  context.dropFilePath() +
                  "\" (the drop file is named, but the device is at fault)";
    // A local log-on is never put on the line, but the next caller is.
    if (!fossil && context.dropFile && numericValue(context.dropFile->caller.connectSpeed) < 1) {
        findings.warning(
            kConfigFileName, line,
            "The port is " + com + ", and " + device + " " + fault +
                ". This drop file's caller is a local log-on, which opens no line, but a "
                "caller on the line " +
                shown + "." + advice);
        return findings;
    }
    findings.problem(kConfigFileName, line,
                     "The port is " + com + ", and " + device + " " + fault + ": every caller " +
                         shown + "." + advice);
    return findings;
}

}  // namespace tarnwell
