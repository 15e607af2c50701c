// Eight bytes looked at as one word: the tests a scan of text makes at once
// for eight bytes before it looks at them one by one.
#pragma once

#include <cstdint>
#include <cstring>

namespace tarnwell {

inline constexpr uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr uint64_t kTopBits = kEveryByte << 7;

// The eight bytes at `bytes`, in memory order.
inline uint64_t wordAt(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether a byte of `word` is below `bound` (1 to 128): such a byte, and only
// such a byte, borrows in the subtraction and so gets its top bit set where
// it had none (a byte after it may too; none before the first such byte).
inline bool holdsByteBelow(uint64_t word, unsigned bound) {
    return ((word - kEveryByte * bound) & ~word & kTopBits) != 0;
}

// Whether a byte of `word` is 80h or above.
inline bool holdsHighByte(uint64_t word) { return (word & kTopBits) != 0; }

}  // namespace tarnwell
