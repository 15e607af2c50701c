// Telnet stacked on a byte stream: the caller's data with IAC doubled going
// out, and with the commands and negotiations taken out coming in, the
// client's option requests answered on the stream below (TelnetFilter).
#pragma once

#include <memory>
#include <string>

#include "line/byte_stream.h"
#include "telnet/telnet_filter.h"

namespace tarnwell {

class TelnetStream : public ByteStream {
public:
    explicit TelnetStream(std::unique_ptr<ByteStream> wire) : wire_(std::move(wire)) {}

    // Takes in what the client sent first, so that its option requests are
    // answered while the door is busy writing (it checks the carrier after
    // every print) and not only when it reads.
    bool carrier() override;
    bool hasInput() override;
    // The stream below's: the bytes it brings may be commands alone, which
    // the door's next read takes and answers.
    WakeSource wakeSource() const override { return wire_->wakeSource(); }
    uint8_t readByte() override;
    void write(std::string_view bytes) override;
    void close() override { wire_->close(); }

private:
    void pull();

    std::unique_ptr<ByteStream> wire_;
    TelnetFilter filter_;
    std::string input_;
    size_t inputStart_ = 0;
};

}  // namespace tarnwell
