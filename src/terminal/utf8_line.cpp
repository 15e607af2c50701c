#include "terminal/utf8_line.h"

#include <string>

#include "common/cp437.h"

namespace tarnwell {

namespace {

class Utf8Line : public CallerLine {
public:
    explicit Utf8Line(std::unique_ptr<CallerLine> line) : line_(std::move(line)) {}

    bool remote() const override { return line_->remote(); }
    bool carrierPresent() override { return line_->carrierPresent(); }
    void open(Door& door) override { line_->open(door); }
    void send(std::string_view bytes) override { line_->send(cp437ToUtf8(bytes)); }
    void flush() override { line_->flush(); }
    bool checksEachSend() const override { return line_->checksEachSend(); }
    // The bytes of a character still arriving wait here for the next receive.
    std::optional<uint8_t> receive() override {
        for (;;) {
            const std::optional<uint8_t> byte = line_->receive();
            if (!byte) return std::nullopt;
            if (const std::optional<uint8_t> c = take(*byte)) return c;
        }
    }
    WakeSource wakeSource() const override { return line_->wakeSource(); }
    void close() override { line_->close(); }
    void release() override { line_->release(); }

private:
    // Takes one byte; gives the code page 437 character once one is complete.
    std::optional<uint8_t> take(uint8_t byte) {
        if ((byte & 0xC0) != 0x80) {
            const bool cutShort = !pending_.empty();
            pending_.clear();
            if (byte == 0x7F) return '\b';
            if (byte < 0x80) return byte;  // a sequence it cuts short is dropped
            if (utf8SequenceLength(byte) == 0) return '?';
            pending_ = static_cast<char>(byte);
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

    std::unique_ptr<CallerLine> line_;
    std::string pending_;  // the first bytes of a character still arriving
};

}  // namespace

std::unique_ptr<CallerLine> withUtf8Filter(std::unique_ptr<CallerLine> line) {
    return std::make_unique<Utf8Line>(std::move(line));
}

}  // namespace tarnwell
