/*
 * Passes text out to the caller's line and takes received bytes in one at a time, reducing a key's
 * escape sequence to its ESC. The place within a sequence is held in door.input (lineEscape,
 * escapeLength), so it lasts from one receiveFromLine call to the next. Sends share one path,
 * which adds the checks for lines that ask for them.
 */
#include "terminal/line.h"

#include <string>

#include "terminal/caller_wait.h"
#include "terminal/carrier.h"

namespace tarnwell {

namespace {

constexpr uint8_t kEscape = 27;

bool parameterOrIntermediate(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x3F;
}
bool finalByte(uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// Takes one byte of the caller's line through the escape state: true when it
// belongs to a key's sequence and is dropped.
bool dropsInSequence(InputState& in, uint8_t byte) {
    switch (in.lineEscape) {
        case LineEscape::Escape:
            if (byte == '[' || byte == 'O') {
                in.lineEscape = byte == '[' ? LineEscape::ControlSequence : LineEscape::Sequence;
                in.escapeLength = 1;
                return true;
            }
            break;
        case LineEscape::ControlSequence:
            // Tested before finalByte, whose range holds '[' (5Bh): otherwise ESC [ [ A would end
            // at the second '[' and its A would be taken as typed.
            if (byte == '[') {
                in.lineEscape = LineEscape::ConsoleKey;
                return true;
            }
            in.lineEscape = LineEscape::Sequence;
            [[fallthrough]];
        case LineEscape::Sequence:
            if (finalByte(byte)) {
                in.lineEscape = LineEscape::None;
                return true;
            }
            if (parameterOrIntermediate(byte)) {
                // Too long for a key: what follows is typing again.
                if (++in.escapeLength >= kLongestSequence) in.lineEscape = LineEscape::None;
                return true;
            }
            break;
        case LineEscape::ConsoleKey:
            if (finalByte(byte)) {
                in.lineEscape = LineEscape::None;
                return true;
            }
            break;
        case LineEscape::None:
            break;
    }
    // The byte did not fit, so the caller gets it; an ESC also starts a new sequence, even in the
    // middle of another.
    in.lineEscape = byte == kEscape ? LineEscape::Escape : LineEscape::None;
    return false;
}

void sendBytes(Door& door, std::string_view text) {
    door.line->send(text);
    if (!door.line->checksEachSend()) return;
    // Throws ProgramEnd when the carrier is gone, so the hook below is then not run.
    checkCarrier(door);
    if (door.hooks.afterOutput) door.hooks.afterOutput(door);
}

}  // namespace

void sendRaw(Door& door, std::string_view text) {
    sendBytes(door, text);
}

void sendGathered(Door& door) { door.line->flush(); }

void sendLine(Door& door, std::string_view text) {
    std::string line(text);
    // Joined first so that text and CR are one send, with one round of checks.
    line += door.controls.cr;
    sendRaw(door, line);
}

std::optional<char> receiveFromLine(Door& door) {
    InputState& in = door.input;
    for (;;) {
        std::optional<uint8_t> byte = door.line->receive();
        if (!byte && in.lineEscape != LineEscape::None) {
            waitForCallerOrKey(door, kEscapeMoment);
            byte = door.line->receive();
            // Forgets the sequence, so that a '[' typed later than this is received as a
            // character.
            if (!byte) in.lineEscape = LineEscape::None;
        }
        if (!byte) return std::nullopt;
        if (!dropsInSequence(in, *byte)) return static_cast<char>(*byte);
    }
}

}  // namespace tarnwell
