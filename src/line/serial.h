// The serial port's two drivers as the door knows them: the UART's modem
// registers and the FOSSIL driver's functions. Both reach the same serial
// devices: COMn is the device named by the environment variable
// TARNWELL_COMn (default /dev/ttyS(n-1)); FOSSIL port p uses the device of
// COM(p+1).
#pragma once

#include <cstdint>
#include <string_view>

#include "line/uart_bits.h"
#include "system/waiter.h"

namespace tarnwell {

// The UART's modem registers at their I/O addresses: 0x3FE/0x3FC for COM1,
// 0x2FE/0x2FC for COM2. Modem status bit 7 is carrier detect; modem control
// bit 0 is DTR. A device without modem lines (a pseudo-terminal) reports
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
