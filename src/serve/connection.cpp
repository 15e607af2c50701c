/*
 * Builds one-byte reads and peeks on the virtual calls, so that implementations need not repeat
 * them.
 */
#include "serve/connection.h"

namespace tarnwell {

Connection::Read Connection::readByte(ServeClock::time_point deadline, uint8_t& byte) {
    std::string one;
    const Read read = readSome(deadline, 1, one);
    // On Timeout or Closed `byte` keeps its old value.
    if (read == Read::Byte) byte = static_cast<uint8_t>(one[0]);
    return read;
}

std::optional<uint8_t> Connection::peekByteWithin(std::chrono::milliseconds wait) {
    uint8_t byte = 0;
    if (peekByte(now() + wait, byte) != Read::Byte) return std::nullopt;
    return byte;
}

}  // namespace tarnwell
