// The caller's connection as tarnwell-serve meets it, before the door takes
// it over: bytes read one at a time (so that whatever the caller typed ahead
// stays unread for the door), writes that give up on a caller who does not
// read, and every wait bounded by a deadline read on the connection's own
// clock. An interface: DescriptorConnection is the one on standard input and
// output; the tests play a script through one of their own.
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
    virtual ~Connection() = default;

    // The time every deadline is read against (the steady clock's for a
    // real connection): the server takes its deadlines from it too.
    virtual ServeClock::time_point now() const = 0;

    enum class Read { Byte, Timeout, Closed };
    // Waits until `deadline` for bytes and appends what has come to `into`,
    // at most `most` of them (never more, so that what follows stays
    // unread): Byte once one or more came, Timeout when none came by the
    // deadline, Closed at end of file, on a hang-up or a read error.
    virtual Read readSome(ServeClock::time_point deadline, size_t most, std::string& into) = 0;
    // On a socket, the next byte, left unread, when one arrives by
    // `deadline`; Timeout when none did, Closed when the connection has
    // closed, and always Closed for a terminal or pipe (which cannot give a
    // byte back).
    virtual Read peekByte(ServeClock::time_point deadline, uint8_t& byte) = 0;

    // Writes all bytes; false when the caller is gone or takes nothing for
    // too long.
    virtual bool write(std::string_view bytes) = 0;

    // The peer's address and port on an internet socket ("192.0.2.7:51234",
    // "[2001:db8::7]:51234", an IPv4 peer of an IPv6 socket as IPv4);
    // empty for anything else.
    virtual std::string peerAddress() const = 0;

    virtual bool isSocket() const = 0;
    virtual bool isTerminal() const = 0;

    // Waits until `deadline` for one byte and takes it (readSome of one).
    Read readByte(ServeClock::time_point deadline, uint8_t& byte);
    // The next byte, left unread, when one arrives within `wait`; nothing
    // otherwise (peekByte).
    std::optional<uint8_t> peekByteWithin(std::chrono::milliseconds wait);
};

}  // namespace tarnwell
