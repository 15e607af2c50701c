// The caller's line: the COM channel with the UART's modem registers, and
// the FOSSIL driver's functions. Both reach the same serial devices:
// COMn is the device named by the environment variable TARNWELL_COMn
// (default /dev/ttyS(n-1)); FOSSIL port p uses the device of COM(p+1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "line/line_spec.h"
#include "line/uart_bits.h"
#include "system/waiter.h"

namespace tarnwell {

// The COM channel of ComDevice mode.
class ComChannel {
public:
    virtual ~ComChannel() = default;
    // Opens the line the LineSpec names (see LineChannel), a serial port at
    // `connectSpeed` in the format of lineParameters (such as
    // ",N,8,1,CS,DS,CD": parity, data bits, stop bits; CS, DS and CD mean no
    // waiting for CTS, DSR or carrier). Closing later leaves only DTR raised.
    // Throws RunTimeError (53/68/70/...) when the device cannot be opened,
    // 64 for a port name or format it cannot use.
    virtual void open(const LineSpec& line, std::string_view connectSpeed) = 0;
    // The device the line opens, as a sysop knows it (the serial device's
    // path for COMn, such as /dev/ttyUSB0): the name that messages about a
    // line that cannot be opened give. Never throws.
    virtual std::string deviceName(const LineSpec& line) const { return line.portName; }
    virtual bool isOpen() const = 0;
    // Writes all bytes; throws RunTimeError 57 on a line error, 24 when the
    // device stays full too long. Bytes written after the far end hung up
    // are dropped without an error: the carrier check reports the hang-up.
    virtual void write(std::string_view bytes) = 0;
    // True when received bytes are waiting. Never blocks.
    virtual bool hasInput() = 0;
    // The next received byte; only called after hasInput() said yes.
    virtual uint8_t readByte() = 0;
    // What the door's wait watches for received bytes and the carrier
    // (Waiter); nothing while the channel is closed.
    virtual WakeSource wakeSource() const { return {}; }
    // Closes the port with the modem-control lines at DTR alone: DTR raised,
    // so that the modem keeps the caller for the board, and RTS lowered.
    // Closing a closed port does nothing.
    virtual void close() = 0;
};

// The UART's modem registers at their I/O addresses: 0x3FE/0x3FC for COM1,
// 0x2FE/0x2FC for the other port (COM2, or the port the COM channel is open
// on when that is not COM1). Modem status bit 7 is carrier detect; modem
// control bit 0 is DTR. A device without modem lines (a pseudo-terminal) reports
// carrier while its other end is open.
class UartPorts {
public:
    virtual ~UartPorts() = default;
    virtual uint8_t readPort(uint16_t address) = 0;
    virtual void writePort(uint16_t address, uint8_t value) = 0;
};

// The FOSSIL driver's functions with the register values the door relies
// on; `port` is DX (0 = COM1).
class FossilDriver {
public:
    static constexpr uint16_t kSignature = 0x1954;
    static constexpr uint16_t kNothingWaiting = 0xFFFF;
    static constexpr uint16_t kStatusCarrier = 0x0080;

    virtual ~FossilDriver() = default;
    virtual void setDtr(int port, bool raise) = 0;                     // 06h
    virtual uint16_t init(int port) = 0;                               // 04h: AX
    virtual void flowControl(int port, uint8_t mask) = 0;              // 0Fh
    virtual void setLine(int port, uint8_t lineCode) = 0;              // 00h: AL
    virtual uint16_t status(int port) = 0;                             // 03h: AX
    virtual uint16_t peek(int port) = 0;                               // 0Ch: AX
    virtual uint8_t receive(int port) = 0;                             // 02h: AL
    virtual uint16_t writeBlock(int port, std::string_view bytes) = 0;  // 19h: AX
    virtual void deinit(int port) = 0;                                 // 05h

    // The extended line control of later drivers (1Eh): AL break, BH
    // parity, BL stop bits, CH word length, and the rate, here in bits per
    // second so that any rate can be asked for.
    struct ExtendedLine {
        bool breakOn = false;    // AL 1: send a break until it is turned off
        uint8_t parity = 0;      // BH: 0 none, 1 odd, 2 even, 3 mark, 4 space
        uint8_t stopBits = 0;    // BL: 0 one, 1 two
        uint8_t wordLength = 3;  // CH: 0 five bits ... 3 eight
        long bitsPerSecond = 0;
    };
    virtual void extendedLineControl(int port, const ExtendedLine& line) = 0;  // 1Eh

    // Not a driver function: what the door's wait watches for the port's
    // received bytes and carrier (Waiter); nothing for a port not
    // initialised.
    virtual WakeSource wakeSource(int port) const {
        (void)port;
        return {};
    }
};

}  // namespace tarnwell
