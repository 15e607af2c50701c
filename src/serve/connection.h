// The caller's connection as tarnwell-serve meets it, before the door takes
// it over: bytes read one at a time (so that whatever the caller typed ahead
// stays unread for the door), writes that give up on a caller who does not
// read, and every wait bounded by a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

using ServeClock = std::chrono::steady_clock;

class Connection {
public:
    // How long a write may wait for a connection that takes no bytes.
    static constexpr std::chrono::seconds kWriteLimit{10};

    // Reads from `in`, writes to `out` (the same descriptor for a socket).
    // The descriptors are not closed.
    Connection(int in, int out);

    enum class Read { Byte, Timeout, Closed };
    // Waits until `deadline` for one byte and takes it. Closed at end of
    // file, on a hang-up or a read error.
    Read readByte(ServeClock::time_point deadline, uint8_t& byte);
    // Waits until `deadline` for bytes and appends what has come to `into`,
    // at most `most` of them (never more, so that what follows stays
    // unread): Byte once one or more came, Closed as readByte.
    Read readSome(ServeClock::time_point deadline, size_t most, std::string& into);

    // On a socket, the next byte, left unread, when one arrives within
    // `wait`; nothing otherwise, and always nothing for a terminal or pipe
    // (which cannot give a byte back).
    std::optional<uint8_t> peekByte(std::chrono::milliseconds wait);
    // The same until `deadline`, telling a time-out from a connection that
    // has closed (Closed also for a terminal or pipe).
    Read peekByte(ServeClock::time_point deadline, uint8_t& byte);

    // Writes all bytes; false when the caller is gone or takes nothing for
    // kWriteLimit.
    bool write(std::string_view bytes);

    // The peer's address and port on an internet socket ("192.0.2.7:51234",
    // "[2001:db8::7]:51234", an IPv4 peer of an IPv6 socket as IPv4);
    // empty for anything else.
    std::string peerAddress() const;

    bool isSocket() const { return socket_; }
    bool isTerminal() const { return terminal_; }

private:
    int in_;
    int out_;
    bool socket_;
    bool terminal_;
};

}  // namespace tarnwell
