// The caller's line on a serial device (COMn, see comDevicePath) as a byte
// stream: the carrier is the device's own (carrier detect, or for a device
// without modem lines its other end still open), and false once a stop
// signal has arrived.
#pragma once

#include <chrono>
#include <string_view>

#include "line/byte_stream.h"
#include "line/serial_device.h"

namespace tarnwell {

class SerialStream : public ByteStream {
public:
    // How long a write may wait for a full device to take its bytes.
    static constexpr std::chrono::milliseconds kWriteLimit{10000};

    // Opens the device of the port the text names with its line format (see
    // parseComDeviceText): raw bytes, CLOCAL, HUPCL cleared, DTR and RTS
    // raised. Throws RunTimeError 64 for a bad text, the errno's number (53,
    // 70, 68, ...) when the device cannot be opened (68 when it is not a
    // terminal, 57 for EIO), 5 when it refuses the line format.
    explicit SerialStream(std::string_view deviceText);
    ~SerialStream() override = default;
    SerialStream(const SerialStream&) = delete;
    SerialStream& operator=(const SerialStream&) = delete;

    bool carrier() override;
    bool hasInput() override { return device_.hasInput(); }
    // The device, for input and for its other end hanging up; a device with
    // modem lines has its carrier read again after a second at the latest.
    WakeSource wakeSource() const override { return device_.wakeSource(); }
    uint8_t readByte() override { return device_.readByte(); }
    // Writes all bytes. Throws RunTimeError 24 (device timeout) when the
    // device stays full for kWriteLimit, 57 on a line error. Bytes written
    // after the far end hung up, or after close, are dropped; the carrier
    // check is what notices the hang-up.
    void write(std::string_view bytes) override;
    // Leaves DTR raised, so that the modem keeps the caller for the board,
    // and RTS lowered (a pseudo-terminal has no such lines: nothing to do
    // there), then closes the device. Closing again does nothing.
    void close() override;

private:
    SerialDevice device_;
};

}  // namespace tarnwell
