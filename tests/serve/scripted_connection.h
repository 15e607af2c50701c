// A connection played from a script, so that the server's steps run
// in-process without a network and without waiting: what the client sends
// (bytes, there at once), silences and a hang-up, in their order; everything
// the server writes is kept, with the time on the connection's clock.
//
// The clock stands still while bytes are read. A silence lasts until the
// next wait that has a deadline ahead: that wait times out at once and the
// clock is put forward to its deadline. A client waiting for the server's
// words is silent, wait after wait, until they are written. Past the
// script's end the client is silent for good (every wait times out at its
// deadline), unless the script ends with a hang-up.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "serve/connection.h"

namespace tarnwell {

class ScriptedConnection : public Connection {
public:
    // A socket by default (telnet, rlogin, raw); for --stdio a terminal or
    // pipes.
    enum class Kind { Socket, Terminal, Pipes };
    explicit ScriptedConnection(Kind kind = Kind::Socket, std::string peer = "");

    // The script, in its order.
    ScriptedConnection& send(const std::string& bytes);
    ScriptedConnection& silence();
    // The client sends nothing more until the server has written `text`.
    ScriptedConnection& waitFor(const std::string& text);
    // The client hangs up: once the server meets it, reads and peeks are
    // Closed and writes fail.
    ScriptedConnection& hangUp();

    // Everything the server wrote, in its order.
    const std::string& written() const { return written_; }
    // Where on the clock (from the start) the server had written `text`
    // whole; -1 ms when it never did.
    std::chrono::milliseconds whenWritten(const std::string& text) const;
    // The bytes sent that the server has not read: what the door would read
    // first.
    std::string unread() const;
    // How far the clock went from the start.
    std::chrono::milliseconds elapsed() const;

    ServeClock::time_point now() const override { return now_; }
    Read readSome(ServeClock::time_point deadline, size_t most, std::string& into) override;
    Read peekByte(ServeClock::time_point deadline, uint8_t& byte) override;
    bool write(std::string_view bytes) override;
    std::string peerAddress() const override { return peer_; }
    bool isSocket() const override { return kind_ == Kind::Socket; }
    bool isTerminal() const override { return kind_ == Kind::Terminal; }

private:
    struct Event {
        enum Type { Bytes, Silence, WaitFor, HangUp } type;
        std::string bytes;  // for Bytes: what is still unread; for WaitFor the text
    };
    struct Write {
        ServeClock::time_point at;
        size_t end;  // written_ up to here
    };

    // Drops bytes read whole and waits that are over; Bytes, Silence,
    // WaitFor (not yet written) or HangUp at the front, nullptr past the end.
    Event* next();
    // Nothing came by `deadline`: a silence ends there, the clock goes on.
    Read timeOut(ServeClock::time_point deadline);
    // The server has met the hang-up.
    Read closed();

    Kind kind_;
    std::string peer_;
    ServeClock::time_point start_;
    ServeClock::time_point now_;
    std::vector<Event> script_;
    size_t at_ = 0;  // the next event
    bool hungUp_ = false;
    std::string written_;
    std::vector<Write> writes_;
};

}  // namespace tarnwell
