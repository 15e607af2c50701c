// The caller's line of ComDevice mode with all its backends. The device
// text the door opens names the backend:
//   "COMn: speed,parity,data,stop,..."  the serial device of COMn;
//   "STDIO:..."                         standard input and output;
//   "TELNET n:..."                      the inherited socket n, speaking telnet;
//   "SOCKET n:..."                      the inherited socket n, bytes as they are.
// A descriptor n that is no socket but a terminal (or another character
// device) or a pipe is served as standard input and output are, plain bytes
// without telnet: read on n and written on n, except that a pipe (which runs
// one way) and descriptor 0 (standard input) are answered on standard output.
// What follows the colon matters only to the serial device. The UART
// registers answer for whichever backend is open: on a stream the modem
// status shows carrier (with DSR and CTS) while the stream is open, and the
// modem control keeps what the door writes.
#pragma once

#include <memory>
#include <string_view>

#include "platform/posix_com_channel.h"
#include "platform/serial.h"
#include "platform/byte_stream.h"

namespace tarnwell {

// True when the port setting (or device text) names standard input and
// output, ignoring case and blanks around it.
bool namesStandardIo(std::string_view setting);

// True when descriptor `fd` is no socket and is the same terminal, pipe or
// file as standard input or standard output: a caller there shares the
// console's terminal.
bool isStandardIoHandle(int fd);

class LineChannel : public ComChannel, public UartPorts {
public:
    // Throws as PosixComChannel::open for a serial device; RunTimeError 52
    // (bad file number) for a number that is no open descriptor, or one of a
    // regular file or directory; 64 for a TELNET or SOCKET text without a
    // number.
    void open(std::string_view deviceText) override;
    // COMn gives the serial device's path (comDevicePath), the other
    // backends their name (STDIO, TELNET 5, ...).
    std::string deviceName(std::string_view deviceText) const override;
    bool isOpen() const override;
    void write(std::string_view bytes) override;
    bool hasInput() override;
    bool waitForInput(std::chrono::milliseconds limit) override;
    uint8_t readByte() override;
    void close() override;

    uint8_t readPort(uint16_t address) override;
    void writePort(uint16_t address, uint8_t value) override;

private:
    PosixComChannel serial_;
    std::unique_ptr<ByteStream> stream_;
    uint8_t streamControl_ = 0;
};

}  // namespace tarnwell
