// Helpers shared by the fuzz targets: the fuzzer's bytes taken apart into
// choices, counts and pieces, and a Door on the fake platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door.h"
#include "support/fake_platform.h"

namespace tarnwell::fuzz {

// The input read front to back; once it runs out every read gives zeros or
// the empty text, so a target never needs to check the size itself.
class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) {}

    bool empty() const { return pos_ >= bytes_.size(); }
    size_t left() const { return bytes_.size() - pos_; }

    uint8_t byte() { return empty() ? 0 : static_cast<uint8_t>(bytes_[pos_++]); }

    // Two bytes, low byte first.
    uint16_t word() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }

    // The next `length` bytes, or fewer when the input ends first.
    std::string take(size_t length) {
        const size_t n = length < left() ? length : left();
        std::string piece(bytes_.substr(pos_, n));
        pos_ += n;
        return piece;
    }

    // A piece whose length is given by the byte in front of it.
    std::string shortText() { return take(byte()); }

    // Everything not read yet.
    std::string rest() { return take(left()); }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

// A Door on a fresh fake platform with nothing set up: what main has before
// the start-up reads its files.
struct FuzzDoor {
    testing::FakePlatform fake;
    Door door{fake.platform};
};

}  // namespace tarnwell::fuzz
