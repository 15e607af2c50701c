// The caller's line over a descriptor: standard input and output (the board
// runs the door on a pseudo-terminal or pipes to the caller) or an inherited
// socket, bytes as they are (telnet stacks on it: TelnetStream). There are
// no modem lines: "carrier" means the stream is still open and no SIGHUP or
// SIGTERM has arrived.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line/byte_stream.h"

namespace tarnwell {

class StreamLine : public ByteStream {
public:
    enum class Kind { StandardIo, Socket };
    // How long a write may wait for a full stream to take its bytes.
    static constexpr std::chrono::milliseconds kWriteLimit{10000};
    // How long one look at the line answers the carrier checks that follow.
    static constexpr std::chrono::microseconds kCarrierAnswerAge{1000};

    // Reads from `inFd` and writes to `outFd` (the same socket for Kind
    // Socket). A terminal on `inFd` is put into raw mode until close(). The
    // descriptors are not closed: they belong to the board, which keeps the
    // caller connected after the door ends.
    StreamLine(int inFd, int outFd, Kind kind);
    ~StreamLine() override { close(); }
    StreamLine(const StreamLine&) = delete;
    StreamLine& operator=(const StreamLine&) = delete;

    // False once the other end has closed (end of file, hang-up, a read or
    // write error) or a stop signal has arrived. Never blocks. The line is
    // looked at (poll) at most once per kCarrierAnswerAge: a hang-up in
    // between is seen by the first call after that age.
    bool carrier() override;
    // True when a data byte is waiting. Never blocks.
    bool hasInput() override;
    // The input descriptor, while the stream is open.
    WakeSource wakeSource() const override;
    // The next data byte; 0 when none waits.
    uint8_t readByte() override;
    // Writes all bytes. Bytes written after the caller has gone are dropped;
    // the carrier check is what notices it. Throws RunTimeError 24 (device
    // timeout) when the stream stays full for kWriteLimit.
    void write(std::string_view bytes) override;
    // Puts a terminal's modes back; the stream itself stays open.
    void close() override;

private:
    void fill();
    void writeWire(std::string_view wire);
    ssize_t put(const char* bytes, size_t count);

    int inFd_;
    int outFd_;
    int ownOutFd_ = -1;  // standard output opened again without blocking, when it can be
    Kind kind_;
    bool open_ = true;
    bool hungUp_ = false;
    bool carrierAnswered_ = false;  // the last look found the line there ...
    std::chrono::steady_clock::time_point carrierAnsweredAt_{};  // ... at this moment
    std::optional<termios> savedModes_;
    std::string input_;
    size_t inputStart_ = 0;
};

}  // namespace tarnwell
