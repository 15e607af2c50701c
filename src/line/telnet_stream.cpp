#include "line/telnet_stream.h"

namespace tarnwell {

namespace {

// How much typed input the carrier check takes in ahead of the door's reads.
constexpr size_t kTelnetLookAhead = 64 * 1024;
// The most bytes taken from the stream below at once.
constexpr size_t kPullBytes = 4096;

}  // namespace

void TelnetStream::pull() {
    if (inputStart_ >= input_.size()) {
        input_.clear();
        inputStart_ = 0;
    }
    std::string received;
    while (received.size() < kPullBytes && wire_->hasInput()) {
        received.push_back(static_cast<char>(wire_->readByte()));
    }
    if (received.empty()) return;
    std::string replies;
    filter_.receive(received, input_, replies);
    if (!replies.empty()) wire_->write(replies);
}

bool TelnetStream::carrier() {
    if (input_.size() - inputStart_ < kTelnetLookAhead) pull();
    return wire_->carrier();
}

bool TelnetStream::hasInput() {
    if (inputStart_ < input_.size()) return true;
    pull();
    return inputStart_ < input_.size();
}

uint8_t TelnetStream::readByte() {
    if (!hasInput()) return 0;
    return static_cast<uint8_t>(input_[inputStart_++]);
}

void TelnetStream::write(std::string_view bytes) {
    wire_->write(TelnetFilter::escape(bytes));
}

}  // namespace tarnwell
