// The FOSSIL driver's functions, served by the serial devices themselves:
// port p (DX) is the device of COM(p+1) (see comDevicePath); a negative
// port has no device.
#pragma once

#include <map>
#include <memory>

#include "line/serial.h"
#include "line/serial_device.h"

namespace tarnwell {

class PosixFossilDriver : public FossilDriver {
public:
    // How long receive() waits for a byte and writeBlock() for room.
    static constexpr std::chrono::milliseconds kWaitLimit{10000};

    // 06h: raises or lowers DTR (on a port not initialised, the device is
    // opened for the moment of the call).
    void setDtr(int port, bool raise) override;
    // 04h: opens the port's device as a raw line (DTR raised, HUPCL
    // cleared, the speed it had); kSignature when that worked, else 0.
    uint16_t init(int port) override;
    // 0Fh: bit 1 of the mask turns CTS/RTS handshake on, bit 0 XON/XOFF on
    // output, bit 3 XON/XOFF on input.
    void flowControl(int port, uint8_t mask) override;
    // 00h: the line format of the code (see lineSettingsFromFossilCode).
    void setLine(int port, uint8_t lineCode) override;
    // 03h: AH 01h data waiting, 20h room to send, 40h all sent; AL 80h
    // carrier and 08h (always set, as the FOSSIL standard has it).
    uint16_t status(int port) override;
    // 0Ch: the next byte, left waiting, or kNothingWaiting.
    uint16_t peek(int port) override;
    // 02h: the next byte, waiting for it up to kWaitLimit (0 when none came).
    uint8_t receive(int port) override;
    // 19h: writes the bytes, waiting for room up to kWaitLimit in all; the
    // count taken (bytes after a hang-up are not taken).
    uint16_t writeBlock(int port, std::string_view bytes) override;
    // 05h: closes the port's device; DTR stays raised.
    void deinit(int port) override;
    // 1Eh: the break, then the line format at the exact rate (see
    // SerialDevice::applySettings).
    void extendedLineControl(int port, const ExtendedLine& line) override;
    // The port's device (SerialDevice::wakeSource).
    WakeSource wakeSource(int port) const override;

private:
    // The port's open device, or null when the port is not initialised.
    SerialDevice* device(int port);

    std::map<int, std::unique_ptr<SerialDevice>> devices_;
};

}  // namespace tarnwell
