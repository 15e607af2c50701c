#include "line/line_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/run_time_error.h"
#include "line/serial_device.h"
#include "line/stream_line.h"
#include "line/telnet_stream.h"
#include "system/stop_signals.h"

namespace tarnwell {

namespace {

constexpr uint8_t kStreamModemStatus = kModemStatusCarrier | kModemStatusDsr | kModemStatusCts;
constexpr uint8_t kStreamModemControl = kModemControlDtr | kModemControlRts | kModemControlOut2;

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

// A stream on an inherited descriptor: telnet (or raw bytes) on a socket;
// on a terminal or pipe plain bytes, as on standard input and output. A pipe
// runs one way, and descriptor 0 is standard input: both are answered on
// standard output.
std::unique_ptr<ByteStream> handleStream(const Handle& handle, bool telnet) {
    if (handle.socket) {
        auto socket = std::make_unique<StreamLine>(handle.fd, handle.fd, StreamLine::Kind::Socket);
        if (!telnet) return socket;
        return std::make_unique<TelnetStream>(std::move(socket));
    }
    const int out = handle.fd == STDIN_FILENO || handle.pipe ? STDOUT_FILENO : handle.fd;
    return std::make_unique<StreamLine>(handle.fd, out, StreamLine::Kind::StandardIo);
}

}  // namespace

bool isStandardIoHandle(int fd) {
    struct stat handle {};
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

LineTransport lineTransport(const LineSpec& line) {
    if (line.socketHandle >= 0) return LineTransport::InheritedHandle;
    if (namesStandardIo(line.portName)) return LineTransport::StandardIo;
    return LineTransport::SerialDevice;
}

std::string LineChannel::deviceName(const LineSpec& line) const {
    switch (lineTransport(line)) {
        case LineTransport::InheritedHandle:
            return (line.rawSocket ? "SOCKET " : "TELNET ") + std::to_string(line.socketHandle);
        case LineTransport::StandardIo:
            return "STDIO";
        case LineTransport::SerialDevice:
            break;
    }
    const int port = serialPortOf(line.portName);
    return port > 0 ? comDevicePath(port) : lineNameOf(line.portName);
}

void LineChannel::open(const LineSpec& line, std::string_view connectSpeed) {
    close();
    streamControl_ = kStreamModemControl;
    switch (lineTransport(line)) {
        case LineTransport::InheritedHandle:
            stream_ = handleStream(inheritedHandle(line.socketHandle), !line.rawSocket);
            return;
        case LineTransport::StandardIo:
            stream_ = std::make_unique<StreamLine>(STDIN_FILENO, STDOUT_FILENO,
                                                   StreamLine::Kind::StandardIo);
            return;
        case LineTransport::SerialDevice:
            // The serial device takes the port, speed and format as one text.
            serial_.open(line.portName + ":" + std::string(connectSpeed) + line.lineParameters);
            return;
    }
}

bool LineChannel::isOpen() const {
    return stream_ != nullptr || serial_.isOpen();
}

void LineChannel::write(std::string_view bytes) {
    if (stream_) {
        stream_->write(bytes);
    } else {
        serial_.write(bytes);
    }
}

WakeSource LineChannel::wakeSource() const {
    return stream_ ? stream_->wakeSource() : serial_.wakeSource();
}

bool LineChannel::hasInput() {
    return stream_ ? stream_->hasInput() : serial_.hasInput();
}

uint8_t LineChannel::readByte() {
    return stream_ ? stream_->readByte() : serial_.readByte();
}

void LineChannel::close() {
    stream_.reset();
    serial_.close();
}

uint8_t LineChannel::readPort(uint16_t address) {
    if (!stream_) {
        const uint8_t value = serial_.readPort(address);
        // A stop signal ends a serial visit as a lost carrier does.
        if ((address & 7) == 6 && stopSignalled()) return value & ~kModemStatusCarrier;
        return value;
    }
    switch (address & 7) {
        case 6:
            return stream_->carrier() ? kStreamModemStatus : 0;
        case 4:
            return streamControl_;
        default:
            return 0xFF;
    }
}

void LineChannel::writePort(uint16_t address, uint8_t value) {
    if (!stream_) {
        serial_.writePort(address, value);
        return;
    }
    if ((address & 7) == 4) streamControl_ = value;
}

}  // namespace tarnwell
