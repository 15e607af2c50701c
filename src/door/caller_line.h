// The caller's line as the door uses it, whatever carries it. Start-up picks
// one implementation (terminal/caller_lines.h) for the line mode: the COM
// device, the FOSSIL driver, or a local session's line, which carries
// nothing. Output, input, the sysop keys, the exits and the time checks
// call it and never ask which mode it is. Until start-up has chosen, the
// door holds this base: no line at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "system/waiter.h"

namespace tarnwell {

struct Door;

class CallerLine {
public:
    virtual ~CallerLine() = default;

    // True when bytes reach a caller: false for a local session.
    virtual bool remote() const { return false; }
    // Whether the caller's modem holds the carrier, as the line driver sees
    // it (also for a local session, whose driver still answers).
    virtual bool carrierPresent() { return false; }
    // Opens the line at the session's speed and format.
    virtual void open(Door&) {}
    // Sends the bytes unchanged, or gathers them to go out with the next
    // flush: a remote line sends what a screen gathered in one write. A line
    // already closed takes nothing.
    virtual void send(std::string_view) {}
    // Sends the gathered bytes now, in the order they came. The door calls
    // it where the bytes must have left: before a pause, before it works
    // long without printing, and before it ends the visit; a line also sends
    // when a receive finds no byte waiting (the door then waits for one),
    // when its gathered bytes fill its buffer, and when it finds the carrier
    // gone.
    virtual void flush() {}
    // True when every send is followed by the carrier check and the time
    // checks (the FOSSIL driver's writes).
    virtual bool checksEachSend() const { return false; }
    // One received byte, when one waits.
    virtual std::optional<uint8_t> receive() { return std::nullopt; }
    // What the door's wait watches for the caller's next byte and for the
    // carrier (Waiter): nothing for a local session or a line not open.
    // Bytes the line has taken in but not handed out are not seen there:
    // the door receives until none is left before it waits.
    virtual WakeSource wakeSource() const { return {}; }
    // Sends the gathered bytes and closes the line; DTR stays raised.
    virtual void close() {}
    // After a start-up file error: DTR raised at the UART, or the FOSSIL
    // driver released.
    virtual void release() {}
};

}  // namespace tarnwell
