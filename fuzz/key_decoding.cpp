// The console's key decoding: the fuzzer's bytes as a series of 5-byte items,
// a kind byte (bit 0: a curses key code, else a typed character) and a 32-bit
// value, low byte first. A curses code gives nothing, Backspace or Enter, or
// a 0 byte and a scan code; a typed character gives nothing or one byte that
// is never the extended-key marker, and the byte of a code page 437 glyph
// is the character's own.
#include "console/key_decoding.h"

#include <cstdint>
#include <string>

#include "common/cp437.h"
#include "fuzz_bytes.h"

using namespace tarnwell;

namespace {

void checkCursesKey(int code) {
    const std::string key = keyForCursesCode(code);
    if (key.empty()) return;
    if (key.size() == 1) {
        if (key[0] != 8 && key[0] != 13) __builtin_trap();
        return;
    }
    if (key.size() != 2 || key[0] != '\0' || key[1] == '\0') __builtin_trap();
}

void checkTypedCharacter(char32_t character) {
    const std::string key = keyForTypedCharacter(character);
    if (key.empty()) return;
    if (key.size() != 1 || key[0] == '\0') __builtin_trap();
    const auto byte = static_cast<uint8_t>(key[0]);
    if (character == U'\n' || character == U'\r') {
        if (byte != 13) __builtin_trap();
    } else if (character == U'\b' || character == 127) {
        if (byte != 8) __builtin_trap();
    } else if (byte >= 32 && byte != 127 && kCp437ToUnicode[byte] != character) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes in(data, size);
    while (!in.empty()) {
        const uint8_t kind = in.byte();
        const uint32_t low = in.word();
        const uint32_t value = low | static_cast<uint32_t>(in.word()) << 16;
        if (kind & 1) {
            checkCursesKey(static_cast<int>(value));
        } else {
            checkTypedCharacter(static_cast<char32_t>(value));
        }
    }
    return 0;
}
