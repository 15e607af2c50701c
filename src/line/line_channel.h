// The caller's line of ComDevice mode with all its transports, chosen from
// the LineSpec (lineTransport):
//   a serial device  the port name COMn, opened at the caller's speed in the
//                    line format of lineParameters;
//   standard I/O     the port name STDIO;
//   an inherited     socketHandle n: telnet stacked on the socket (raw bytes
//   handle           with rawSocket).
// A descriptor n that is no socket but a terminal (or another character
// device) or a pipe is served as standard input and output are, plain bytes
// without telnet: read on n and written on n, except that a pipe (which runs
// one way) and descriptor 0 (standard input) are answered on standard output.
// A new transport is a ByteStream of its own and one case in
// LineChannel::open. The UART registers answer for whichever transport is
// open: on a stream the modem status shows carrier (with DSR and CTS) while
// the stream is open, and the modem control keeps what the door writes.
#pragma once

#include <memory>
#include <string_view>

#include "line/byte_stream.h"
#include "line/line_names.h"
#include "line/line_spec.h"
#include "line/posix_com_channel.h"
#include "line/serial.h"

namespace tarnwell {

class LineChannel : public ComChannel, public UartPorts {
public:
    // Throws as PosixComChannel::open for a serial device; RunTimeError 52
    // (bad file number) for a handle that is no open descriptor, or one of a
    // regular file or directory.
    void open(const LineSpec& line, std::string_view connectSpeed) override;
    // A serial port gives its device's path (comDevicePath), the other
    // transports their name (STDIO, TELNET 5, SOCKET 5).
    std::string deviceName(const LineSpec& line) const override;
    bool isOpen() const override;
    void write(std::string_view bytes) override;
    bool hasInput() override;
    WakeSource wakeSource() const override;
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
