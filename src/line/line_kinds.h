// The kinds of the caller's line, one row each: the one place where the door
// chooses the line that a LineSpec names, opens it, and says what it is. The
// line plan, the door's opener (LinuxLineOpener), main's first look, the
// standard-error rule and the checker all read the rows; a new kind of line
// is its stream class and one row here.
//
// The line folder: the caller's line, from what the door's files say it is
// (LineSpec, the names of item 4, these rows) to the line itself as byte
// streams (line/byte_stream.h): the serial device (termios, exact speeds,
// the probe of a device), the FOSSIL driver, standard I/O and inherited
// sockets with telnet stacked on them, and the caller's filters (gathering,
// UTF-8); the UART's registers for the line before it opens. It may use
// common, system and telnet; it knows no console, no file system and
// nothing of the door.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "line/byte_stream.h"
#include "line/line_spec.h"

namespace tarnwell {

enum class LineKindId { Handle, StandardIo, SerialPort };

struct LineKind {
    LineKindId id;
    // Whether item 4 (a port setting, or a LineSpec's port name) names this
    // kind: STDIO (blanks around it and case ignored) standard input and
    // output; the serial row, asked last, takes every other name. The handle
    // row names nothing (null): an inherited handle (/H=n or the drop
    // file's) chooses it whatever item 4 says.
    bool (*named)(std::string_view portSetting);
    // A stream the board connected: a local log-on there is a caller at
    // 38400, and no carrier is asked before it opens.
    bool connectedByBoard;
    // Opens the line at the caller's speed in the LineSpec's format, with
    // telnet on a socket unless rawSocket. Throws RunTimeError: 52 (bad file
    // number) for a handle that is no open socket, terminal or pipe; for a
    // serial device as SerialStream::open.
    std::unique_ptr<ByteStream> (*open)(const LineSpec& line, std::string_view connectSpeed);
    // The name a sysop knows the line by, as messages about a line that
    // cannot be opened give it: the serial device's path (/dev/ttyS0), STDIO,
    // TELNET 5, SOCKET 5. Never throws.
    std::string (*deviceName)(const LineSpec& line);
    // Whether the caller there shares the console's terminal: standard input
    // and output, or a handle that is no socket but the same terminal, pipe
    // or file as one of them.
    bool (*onStandardIo)(const LineSpec& line);
};

// The rows, in the order they are asked.
std::span<const LineKind> lineKinds();

// The row of the line the LineSpec names: the handle row when it has a
// handle, else the row its port name names.
const LineKind& lineKindOf(const LineSpec& line);

// The first row that names the port setting (never the handle row).
const LineKind& lineKindNamed(std::string_view portSetting);

}  // namespace tarnwell
