/*
 * Passes text and single bytes between the door and door.line, following a send with the carrier
 * check and the afterOutput hook only when that line asks for it.
 */
#include "terminal/line.h"

#include <string>

#include "terminal/carrier.h"

namespace tarnwell {

namespace {

void sendBytes(Door& door, std::string_view text) {
    door.line->send(text);
    if (!door.line->checksEachSend()) return;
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
    line += door.controls.cr;
    sendRaw(door, line);
}

std::optional<char> receiveFromLine(Door& door) {
    const std::optional<uint8_t> byte = door.line->receive();
    if (!byte) return std::nullopt;
    // Bytes from 128 up turn negative where char is signed, so readLine casts back before
    // comparing with 32.
    return static_cast<char>(*byte);
}

}  // namespace tarnwell
