// The caller's line as a stream of bytes, whatever carries it (a serial
// device, the FOSSIL driver, standard input and output, an inherited socket,
// a terminal or pipe): a transport is one implementation, and filters
// (telnet, gathering, UTF-8) stack on one as another. The line folder is
// described in line/line_kinds.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "system/waiter.h"

namespace tarnwell {

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // False once the other end has gone or a stop signal has arrived. Never
    // blocks.
    virtual bool carrier() = 0;
    // True when a data byte is waiting. Never blocks.
    virtual bool hasInput() = 0;
    // What the door's wait watches for the next received bytes and for the
    // other end going (Waiter). Bytes a stream has taken in but not handed
    // out are no input there: the door reads until none is left first.
    virtual WakeSource wakeSource() const = 0;
    // The next data byte; 0 when none waits.
    virtual uint8_t readByte() = 0;
    // Writes all bytes; those written after the caller has gone are dropped
    // (the carrier check notices it). Throws RunTimeError 24 (device
    // timeout) when the stream stays full too long.
    virtual void write(std::string_view bytes) = 0;
    // Sends now what a filter gathered from the writes before (see
    // GatheringStream); a stream that gathers nothing has nothing to do.
    virtual void flush() {}
    // Puts back what opening changed (a terminal's modes); the descriptors
    // stay open for the board.
    virtual void close() = 0;
};

}  // namespace tarnwell
