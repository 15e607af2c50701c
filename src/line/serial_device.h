// One serial device (a tty) as the door drives it: raw bytes, no waiting for
// modem lines, DTR kept raised when it closes, and the UART's modem
// registers read from and written to the device's modem lines.
//
// A device without modem lines (a pseudo-terminal, as test rigs and
// terminal-server bridges use) has no carrier line to read. For it, carrier
// means "the other end is still open": the pty slave reports POLLHUP, and
// reads and writes fail with EIO, once the master side has closed. Its DTR
// and RTS are kept in a shadow register so that the door reads back what it
// wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "line/line_settings.h"
#include "line/uart_bits.h"
#include "system/waiter.h"

namespace tarnwell {

// The device of COMn: the environment variable TARNWELL_COMn when set and
// not empty, else /dev/ttyS(n-1).
std::string comDevicePath(int portNumber);

class SerialDevice {
public:
    enum class OpenMode {
        Line,   // raw mode, CLOCAL, HUPCL cleared, DTR and RTS raised
        Probe,  // only HUPCL cleared: a short look at the modem lines
    };
    enum class WriteEnd { Done, HungUp, TimedOut, Failed };
    struct WriteResult {
        size_t written = 0;
        WriteEnd end = WriteEnd::Done;
        int error = 0;  // errno when end is Failed
    };

    SerialDevice() = default;
    ~SerialDevice() { close(); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens `path` (O_RDWR | O_NOCTTY | O_NONBLOCK). Returns 0 on success,
    // else the errno of the failure (ENOTTY for a file that is not a
    // terminal). An open device is closed first.
    int open(const std::string& path, OpenMode mode);
    bool isOpen() const { return fd_ >= 0; }
    // Closes the device; DTR stays as it was, since HUPCL is cleared.
    void close();

    // Sets speed, parity, data and stop bits; returns false on failure. A
    // rate without a termios constant is set exactly (termios2); a device
    // without modem lines has no rate of its own, and keeps the one it has.
    bool applySettings(const LineSettings& settings);
    // Starts or ends a break on the line.
    void setBreak(bool on);
    // Hardware (CTS/RTS) and software (XON/XOFF out, in) flow control.
    bool setFlowControl(bool ctsRts, bool xonXoffOut, bool xonXoffIn);

    // The UART registers: modem status (carrier, CTS, DSR, ring) and modem
    // control (DTR, RTS and the OUT bits).
    uint8_t modemStatus();
    uint8_t modemControl();
    void setModemControl(uint8_t value);
    bool carrier() { return (modemStatus() & kModemStatusCarrier) != 0; }
    bool hasModemLines() const { return hasModemLines_; }

    // True when a received byte is waiting. Never blocks.
    bool hasInput();
    // The next received byte without taking it, or -1 when none waits.
    int peekByte();
    // Takes the next received byte; 0 when none waits.
    uint8_t readByte();
    // Waits up to `limit` for a received byte; true when one waits.
    bool waitForInput(std::chrono::milliseconds limit);
    // What the door's wait watches: the device, for input and for its other
    // end hanging up (a pseudo-terminal's); a device with modem lines has
    // its carrier read again after a second at the latest.
    WakeSource wakeSource() const { return {fd_, fd_ >= 0 && hasModemLines_}; }

    // Writes all bytes, waiting (poll) while the device is full, for at most
    // `limit` in all. Stops at once when the far end has hung up.
    WriteResult write(std::string_view bytes, std::chrono::milliseconds limit);
    // True when the device can take more output now.
    bool canWrite();
    // True when every byte written has left the device.
    bool outputDrained();

private:
    bool otherEndOpen();
    void noteHangUp() { hungUp_ = true; }
    void fillInput();

    int fd_ = -1;
    bool hasModemLines_ = false;
    bool hungUp_ = false;
    uint8_t shadowControl_ = kModemControlDtr | kModemControlRts | kModemControlOut2;
    std::string input_;
    size_t inputStart_ = 0;
};

}  // namespace tarnwell
