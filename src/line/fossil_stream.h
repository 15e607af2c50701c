// The caller's line through the FOSSIL driver's functions on one port, as a
// byte stream: the board's driver carries the bytes and tells the carrier.
#pragma once

#include "line/byte_stream.h"
#include "line/serial.h"

namespace tarnwell {

class FossilStream : public ByteStream {
public:
    // `port` is DX (0 = COM1); the driver was initialised for it.
    FossilStream(FossilDriver& driver, int port) : driver_(driver), port_(port) {}

    // The status function's carrier bit (03h).
    bool carrier() override;
    // A byte waits when the peek function (0Ch) finds one.
    bool hasInput() override;
    WakeSource wakeSource() const override { return driver_.wakeSource(port_); }
    // The receive function (02h).
    uint8_t readByte() override { return driver_.receive(port_); }
    // The block write (19h), once.
    void write(std::string_view bytes) override { driver_.writeBlock(port_, bytes); }
    // Does nothing: the driver stays initialised for the board, and bytes
    // sent after close still go through it.
    void close() override {}

private:
    FossilDriver& driver_;
    int port_;
};

}  // namespace tarnwell
