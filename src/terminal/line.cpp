#include "terminal/line.h"

#include <string>

#include "common/cp437.h"
#include "terminal/carrier.h"

namespace tarnwell {

namespace {

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
size_t utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

char32_t utf8Decode(std::string_view sequence) {
    const auto lead = static_cast<uint8_t>(sequence[0]);
    char32_t code = lead & (0x7F >> sequence.size());
    for (size_t i = 1; i < sequence.size(); ++i) {
        code = code << 6 | (static_cast<uint8_t>(sequence[i]) & 0x3F);
    }
    return code;
}

// Takes one byte from a UTF-8 caller; gives the code page 437 character once
// a character is complete. A character code page 437 lacks, and a broken
// sequence, give "?". DEL is what the Backspace key of today's terminals
// sends, so it comes in as a backspace.
std::optional<char> fromUtf8(Door& door, uint8_t byte) {
    std::string& pending = door.input.utf8Pending;
    if ((byte & 0xC0) != 0x80) {
        const bool cutShort = !pending.empty();
        pending.clear();
        if (byte == 0x7F) return '\b';
        if (byte < 0x80) return static_cast<char>(byte);  // a sequence it cuts short is dropped
        if (utf8Length(byte) == 0) return '?';
        pending = static_cast<char>(byte);
        if (cutShort) return '?';
        return std::nullopt;
    }
    if (pending.empty()) return '?';  // a stray continuation byte
    pending += static_cast<char>(byte);
    if (pending.size() < utf8Length(static_cast<uint8_t>(pending[0]))) return std::nullopt;
    const auto cp437 = unicodeToCp437(utf8Decode(pending));
    pending.clear();
    return cp437 ? static_cast<char>(*cp437) : '?';
}

void sendBytes(Door& door, std::string_view text) {
    door.line->send(text);
    if (!door.line->checksEachSend()) return;
    checkCarrier(door);
    if (door.hooks.afterOutput) door.hooks.afterOutput(door);
}

}  // namespace

void sendRaw(Door& door, std::string_view text) {
    if (door.session.utf8Caller && door.line->remote()) {
        sendBytes(door, cp437ToUtf8(text));  // escape sequences are ASCII: they pass unchanged
    } else {
        sendBytes(door, text);
    }
}

void sendGathered(Door& door) { door.line->flush(); }

void sendLine(Door& door, std::string_view text) {
    std::string line(text);
    line += door.controls.cr;
    sendRaw(door, line);
}

std::optional<char> receiveFromLine(Door& door) {
    for (;;) {
        const auto byte = door.line->receive();
        if (!byte) return std::nullopt;
        if (!door.session.utf8Caller) return static_cast<char>(*byte);
        if (const auto c = fromUtf8(door, *byte)) return c;
    }
}

}  // namespace tarnwell
