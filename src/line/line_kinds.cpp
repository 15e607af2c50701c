#include "line/line_kinds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>

#include "common/run_time_error.h"
#include "line/line_names.h"
#include "line/serial_device.h"
#include "line/serial_stream.h"
#include "line/stream_line.h"
#include "line/telnet_stream.h"

namespace tarnwell {

namespace {

// An inherited descriptor, and whether it is a socket; a terminal, another
// character device or a pipe is served too.
struct Handle {
    int fd = -1;
    bool socket = false;
    bool pipe = false;
};

Handle inheritedHandle(int number) {
    struct stat status {};
    if (number < 0 || ::fstat(number, &status) != 0) {
        throw RunTimeError(ErrorCode::BadFileNumber,
                           "no descriptor " + std::to_string(number) + " was inherited");
    }
    if (S_ISSOCK(status.st_mode)) return {number, true, false};
    if (S_ISCHR(status.st_mode)) return {number, false, false};
    if (S_ISFIFO(status.st_mode)) return {number, false, true};
    throw RunTimeError(ErrorCode::BadFileNumber,
                       "descriptor " + std::to_string(number) + " is no socket, terminal or pipe");
}

// The inherited handle (/H=n, or the drop file's): telnet (or raw bytes with
// rawSocket) on a socket; on a terminal or pipe plain bytes, as on standard
// input and output. A pipe runs one way, and descriptor 0 is standard input:
// both are answered on standard output.
std::unique_ptr<ByteStream> openHandle(const LineSpec& line, std::string_view) {
    const Handle handle = inheritedHandle(line.socketHandle);
    if (handle.socket) {
        auto socket = std::make_unique<StreamLine>(handle.fd, handle.fd, StreamLine::Kind::Socket);
        if (line.rawSocket) return socket;
        return std::make_unique<TelnetStream>(std::move(socket));
    }
    const int out = handle.fd == STDIN_FILENO || handle.pipe ? STDOUT_FILENO : handle.fd;
    return std::make_unique<StreamLine>(handle.fd, out, StreamLine::Kind::StandardIo);
}

std::string handleName(const LineSpec& line) {
    return (line.rawSocket ? "SOCKET " : "TELNET ") + std::to_string(line.socketHandle);
}

// True when descriptor `fd` is no socket and is the same terminal, pipe or
// file as standard input or standard output.
bool handleOnStandardIo(const LineSpec& line) {
    struct stat handle {};
    const int fd = line.socketHandle;
    if (fd < 0 || ::fstat(fd, &handle) != 0 || S_ISSOCK(handle.st_mode)) return false;
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO}) {
        struct stat status {};
        if (::fstat(standard, &status) == 0 && status.st_dev == handle.st_dev &&
            status.st_ino == handle.st_ino) {
            return true;
        }
    }
    return false;
}

// Standard input and output: the board runs the door on a pseudo-terminal or
// pipes to the caller.
std::unique_ptr<ByteStream> openStandardIo(const LineSpec&, std::string_view) {
    return std::make_unique<StreamLine>(STDIN_FILENO, STDOUT_FILENO, StreamLine::Kind::StandardIo);
}

// The serial device of the port name, at the caller's speed: the device
// takes the port, speed and format as one text.
std::unique_ptr<ByteStream> openSerialPort(const LineSpec& line, std::string_view connectSpeed) {
    return std::make_unique<SerialStream>(line.portName + ":" + std::string(connectSpeed) +
                                          line.lineParameters);
}

// A COM port gives its device's path; a name that is no COM port (COM0,
// anything else) stays the name.
std::string serialPortName(const LineSpec& line) {
    const int port = serialPortOf(line.portName);
    return port > 0 ? comDevicePath(port) : lineNameOf(line.portName);
}

constexpr std::array<LineKind, 3> kLineKinds = {{
    {LineKindId::Handle, nullptr, true, openHandle, handleName, handleOnStandardIo},
    {LineKindId::StandardIo, namesStandardIo, true, openStandardIo,
     [](const LineSpec&) { return std::string("STDIO"); }, [](const LineSpec&) { return true; }},
    {LineKindId::SerialPort, [](std::string_view) { return true; }, false, openSerialPort,
     serialPortName, [](const LineSpec&) { return false; }},
}};

}  // namespace

std::span<const LineKind> lineKinds() {
    return kLineKinds;
}

const LineKind& lineKindOf(const LineSpec& line) {
    if (line.socketHandle >= 0) return kLineKinds.front();
    return lineKindNamed(line.portName);
}

const LineKind& lineKindNamed(std::string_view portSetting) {
    for (const LineKind& kind : kLineKinds) {
        if (kind.named != nullptr && kind.named(portSetting)) return kind;
    }
    return kLineKinds.back();
}

}  // namespace tarnwell
