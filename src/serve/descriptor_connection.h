// The connection on the descriptors systemd or inetd hand tarnwell-serve:
// a socket (telnet, rlogin, raw), or a terminal or pipes (--stdio).
#pragma once

#include <termios.h>

#include <optional>

#include "serve/connection.h"

namespace tarnwell {

class DescriptorConnection : public Connection {
public:
    // How long a write may wait for a connection that takes no bytes.
    static constexpr std::chrono::seconds kWriteLimit{10};

    // Reads from `in`, writes to `out` (the same descriptor for a socket).
    // The descriptors are not closed.
    DescriptorConnection(int in, int out);

    ServeClock::time_point now() const override { return ServeClock::now(); }
    Read readSome(ServeClock::time_point deadline, size_t most, std::string& into) override;
    Read peekByte(ServeClock::time_point deadline, uint8_t& byte) override;
    // False also when the caller takes nothing for kWriteLimit.
    bool write(std::string_view bytes) override;
    std::string peerAddress() const override;
    bool isSocket() const override { return socket_; }
    bool isTerminal() const override { return terminal_; }

private:
    int in_;
    int out_;
    bool socket_;
    bool terminal_;
};

// A terminal on standard input (an SSH caller with a pseudo-terminal) in raw
// mode while the call is served; the door keeps it so, and the modes it had
// come back when the object ends. Nothing is changed on anything but a
// terminal.
class RawTerminal {
public:
    explicit RawTerminal(int fd);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

private:
    int fd_;
    std::optional<termios> saved_;
};

}  // namespace tarnwell
