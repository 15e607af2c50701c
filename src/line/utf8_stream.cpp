/*
 * Turns the UTF-8 bytes of the stream below into code page 437 characters, one at a time, and the
 * output the other way. hasInput() feeds bytes to take() until one character is ready, and
 * readByte() hands that one over and empties the slot.
 */
#include "line/utf8_stream.h"

#include "common/cp437.h"

namespace tarnwell {

bool Utf8Stream::hasInput() {
    while (!ready_ && below_->hasInput()) ready_ = take(below_->readByte());
    return ready_.has_value();
}

uint8_t Utf8Stream::readByte() {
    if (!hasInput()) return 0;
    const uint8_t character = *ready_;
    ready_.reset();
    return character;
}

void Utf8Stream::write(std::string_view bytes) {
    below_->write(cp437ToUtf8(bytes));
}

// Takes one byte; gives the code page 437 character once one is complete.
std::optional<uint8_t> Utf8Stream::take(uint8_t byte) {
    if ((byte & 0xC0) != 0x80) {
        const bool cutShort = !pending_.empty();
        pending_.clear();
        if (byte == 0x7F) return '\b';
        if (byte < 0x80) return byte;  // a sequence it cuts short is dropped
        if (utf8SequenceLength(byte) == 0) return '?';
        pending_ = static_cast<char>(byte);
        // The new lead is already kept in pending_, so this ? answers for the sequence it cut
        // short: C3 C3 A9 gives ? and then the é.
        if (cutShort) return '?';
        return std::nullopt;
    }
    if (pending_.empty()) return '?';  // a stray continuation byte
    pending_ += static_cast<char>(byte);
    if (pending_.size() < utf8SequenceLength(static_cast<uint8_t>(pending_[0]))) {
        return std::nullopt;
    }
    const std::optional<Utf8Character> character = decodeUtf8(pending_);
    pending_.clear();
    if (!character) return '?';
    const std::optional<uint8_t> cp437 = unicodeToCp437(character->codePoint);
    return cp437 ? *cp437 : '?';
}

}  // namespace tarnwell
