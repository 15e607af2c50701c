#include "terminal/line.h"

#include <string>

#include "common/cp437.h"
#include "terminal/carrier.h"

namespace tarnwell {

namespace {

// Takes one byte from a UTF-8 caller; gives the code page 437 character once
// a character is complete. A character code page 437 lacks, and a broken
// sequence (an overlong form or a surrogate among them), give "?". DEL is what the Backspace key of today's terminals
// sends, so it comes in as a backspace.
std::optional<char> fromUtf8(Door& door, uint8_t byte) {
    std::string& pending = door.input.utf8Pending;
    if ((byte & 0xC0) != 0x80) {
        const bool cutShort = !pending.empty();
        pending.clear();
        if (byte == 0x7F) return '\b';
        if (byte < 0x80) return static_cast<char>(byte);  // a sequence it cuts short is dropped
        if (utf8SequenceLength(byte) == 0) return '?';
        pending = static_cast<char>(byte);
        if (cutShort) return '?';
        return std::nullopt;
    }
    if (pending.empty()) return '?';  // a stray continuation byte
    pending += static_cast<char>(byte);
    if (pending.size() < utf8SequenceLength(static_cast<uint8_t>(pending[0]))) return std::nullopt;
    const std::optional<Utf8Character> character = decodeUtf8(pending);
    pending.clear();
    if (!character) return '?';
    const auto cp437 = unicodeToCp437(character->codePoint);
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
    if (door.session.lineSpec.utf8Caller && door.line->remote()) {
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
        if (!door.session.lineSpec.utf8Caller) return static_cast<char>(*byte);
        if (const auto c = fromUtf8(door, *byte)) return c;
    }
}

}  // namespace tarnwell
