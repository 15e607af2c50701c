// The rlogin handshake (RFC 1282) as the server reads it: four strings, each
// ended by a zero byte: an empty one, the user name on the client, the user
// name asked for on the server, and the terminal type with its speed
// ("xterm/38400"). The server answers one zero byte; after that the
// connection carries plain bytes. A pure reader, fed one byte at a time, so
// that it can be tested and fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwell {

class RloginHandshake {
public:
    enum class State { Reading, Complete, Malformed };

    // Longest string taken (without its zero byte); real clients send user
    // names and terminal types of a few dozen bytes at most.
    static constexpr size_t kMaxStringLength = 256;

    // Takes the next byte of the handshake. Reading while more is needed;
    // Complete after the fourth zero byte; Malformed (and stays so) when the
    // first string is not empty, a string is longer than kMaxStringLength, or
    // one holds a control byte (below 20h, or 7Fh). Bytes after Complete or
    // Malformed are not looked at: the caller stops feeding.
    State take(uint8_t byte);

    State state() const { return state_; }
    // Why the handshake is Malformed, as a sentence for the sysop's log.
    const std::string& fault() const { return fault_; }

    const std::string& clientUser() const { return strings_[1]; }
    const std::string& serverUser() const { return strings_[2]; }
    // The terminal type without its speed ("xterm" of "xterm/38400").
    std::string terminalType() const;

private:
    State fail(const char* why);

    State state_ = State::Reading;
    int index_ = 0;  // which of the four strings is being read
    std::string strings_[4];
    std::string fault_;
};

}  // namespace tarnwell
