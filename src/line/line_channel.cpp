/*
 * Routes each call to one of two backends: stream_ when it is set, otherwise serial_. open()
 * closes both and then fills one, so a set stream_ is what marks a stream line. Bytes pass
 * straight through, while register access on a stream is emulated from its carrier and
 * streamControl_.
 */
#include "line/line_channel.h"

#include <string>

#include "line/line_kinds.h"
#include "system/stop_signals.h"

namespace tarnwell {

namespace {

constexpr uint8_t kStreamModemStatus = kModemStatusCarrier | kModemStatusDsr | kModemStatusCts;
constexpr uint8_t kStreamModemControl = kModemControlDtr | kModemControlRts | kModemControlOut2;

}  // namespace

std::string LineChannel::deviceName(const LineSpec& line) const {
    return lineKindOf(line).deviceName(line);
}

void LineChannel::open(const LineSpec& line, std::string_view connectSpeed) {
    // Closed first, so when opening throws the former line is gone and stream_ stays null.
    close();
    streamControl_ = kStreamModemControl;
    const LineKind& kind = lineKindOf(line);
    if (kind.id == LineKindId::SerialPort) {
        // The serial device takes the port, speed and format as one text.
        serial_.open(line.portName + ":" + std::string(connectSpeed) + line.lineParameters);
        return;
    }
    stream_ = kind.open(line, connectSpeed);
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
    // The low three bits pick the register: 3FEh & 7 = 6 is the modem status, 3FCh & 7 = 4 the
    // modem control; others read FFh.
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
    // Kept for reading back only: the value never reaches the stream, so dropping DTR here does
    // not hang up.
    if ((address & 7) == 4) streamControl_ = value;
}

}  // namespace tarnwell
