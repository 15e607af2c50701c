// The COM channel of ComDevice mode and the UART registers, on the serial
// devices of COMn (see comDevicePath).
#pragma once

#include "line/serial.h"
#include "line/serial_device.h"

namespace tarnwell {

// The serial device alone, opened from the COM device text; LineChannel
// chooses it for a serial port name.
class PosixComChannel : public UartPorts {
public:
    // How long a write may wait for a full device to take its bytes.
    static constexpr std::chrono::milliseconds kWriteLimit{10000};

    // Opens the device of the port the text names with its line format
    // (see parseComDeviceText): raw bytes, CLOCAL, HUPCL cleared, DTR and RTS
    // raised. An open channel is closed first. Throws RunTimeError 64 for a
    // bad text, the errno's number (53, 70, 68, ...) when the device cannot
    // be opened (68 when it is not a terminal, 57 for EIO), 5 when it refuses the
    // line format.
    void open(std::string_view deviceText);
    bool isOpen() const { return device_.isOpen(); }
    // Writes all bytes. Throws RunTimeError 24 (device timeout) when the
    // device stays full for kWriteLimit, 57 on a line error, 52 when the
    // channel is closed. Bytes written after the far end hung up are
    // dropped; the carrier check is what notices the hang-up.
    void write(std::string_view bytes);
    bool hasInput() { return device_.hasInput(); }
    WakeSource wakeSource() const { return device_.wakeSource(); }
    uint8_t readByte() { return device_.readByte(); }
    // Leaves DTR raised and RTS lowered (a pseudo-terminal has no such lines:
    // nothing to do there), then closes the device.
    void close();

    // 0x3FE/0x3FC are COM1's modem status and control; 0x2FE/0x2FC the other
    // port's: the port the channel is open on when that is not COM1, else
    // COM2. A port whose device is not open here is opened for the moment
    // of the access (without changing its line format); when it cannot be
    // opened, both registers read 0 and writes are lost. Other addresses
    // read 0xFF (no device there).
    uint8_t readPort(uint16_t address) override;
    void writePort(uint16_t address, uint8_t value) override;

    // The COM port number the channel is open on (0 when closed).
    int openPort() const { return device_.isOpen() ? port_ : 0; }

private:
    int portOfRegister(uint16_t address) const;

    SerialDevice device_;
    int port_ = 0;
};

}  // namespace tarnwell
