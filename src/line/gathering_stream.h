// A filter that gathers the writes to the stream below: a screen's prints,
// each a few bytes of position, colour and text, leave in one write instead
// of dozens (on a socket each write is a segment, and with Nagle's algorithm
// and the caller's delayed acknowledgements a run of small writes before a
// read can hold a screen back by tens of milliseconds). The bytes and their
// order are unchanged; they leave on flush, when a look for input finds none
// waiting (the door is about to wait for the caller), when kGatherBytes have
// gathered, when the carrier is found gone, and on close.
#pragma once

#include <memory>
#include <string>

#include "line/byte_stream.h"

namespace tarnwell {

class GatheringStream : public ByteStream {
public:
    static constexpr size_t kGatherBytes = 16 * 1024;

    explicit GatheringStream(std::unique_ptr<ByteStream> below) : below_(std::move(below)) {}

    bool carrier() override;
    bool hasInput() override;
    WakeSource wakeSource() const override { return below_->wakeSource(); }
    uint8_t readByte() override { return below_->readByte(); }
    void write(std::string_view bytes) override;
    // The gathered bytes are taken out first: a write below that fails
    // leaves nothing to send again.
    void flush() override;
    void close() override;

private:
    std::unique_ptr<ByteStream> below_;
    std::string gathered_;
};

}  // namespace tarnwell
