// The UART's modem registers on the serial devices of COMn (see
// comDevicePath), for what the door asks of them while no line is open: the
// carrier test of the sysop's log-on, and DTR raised after a start-up file
// error. An open line tells its own carrier (ByteStream::carrier).
#pragma once

#include "line/serial.h"

namespace tarnwell {

class SerialUartPorts : public UartPorts {
public:
    // 0x3FE/0x3FC are COM1's modem status and control, 0x2FE/0x2FC COM2's.
    // The port's device is opened for the moment of the access (without
    // changing its line format); when it cannot be opened, both registers
    // read 0 and writes are lost. Other addresses read 0xFF (no device
    // there). Once a stop signal has arrived, the modem status shows no
    // carrier.
    uint8_t readPort(uint16_t address) override;
    void writePort(uint16_t address, uint8_t value) override;
};

}  // namespace tarnwell
