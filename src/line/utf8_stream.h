// The filter for a caller whose terminal takes and sends UTF-8 (/U): code
// page 437 goes out as UTF-8 (escape sequences are ASCII and pass
// unchanged), and typed UTF-8 comes in as code page 437.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "line/byte_stream.h"

namespace tarnwell {

// What comes in: a character once its last byte has arrived, as its code
// page 437 byte; a character code page 437 lacks, and a broken sequence (a
// stray continuation byte, an overlong form, a surrogate, a lead that starts
// none), as "?". DEL, which the Backspace key of today's terminals sends,
// comes in as a backspace.
class Utf8Stream : public ByteStream {
public:
    explicit Utf8Stream(std::unique_ptr<ByteStream> below) : below_(std::move(below)) {}

    bool carrier() override { return below_->carrier(); }
    // Takes in the bytes below until a character is complete; the first
    // bytes of a character still arriving wait here for the next look.
    bool hasInput() override;
    WakeSource wakeSource() const override { return below_->wakeSource(); }
    uint8_t readByte() override;
    void write(std::string_view bytes) override;
    void flush() override { below_->flush(); }
    void close() override { below_->close(); }

private:
    std::optional<uint8_t> take(uint8_t byte);

    std::unique_ptr<ByteStream> below_;
    std::string pending_;           // the first bytes of a character still arriving
    std::optional<uint8_t> ready_;  // a character taken in, not yet read
};

}  // namespace tarnwell
