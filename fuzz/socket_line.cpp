// The socket reader with telnet: the fuzzer's bytes are what the caller's
// client sends on a socket pair, written in pieces (byte 0 mod 16 + 1 bytes
// each) with the door's reads and carrier checks in between. The door reads
// the same data, and the client gets the same replies, as the telnet filter
// gives for the whole stream at once.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "line/stream_line.h"
#include "line/telnet_stream.h"
#include "telnet/telnet_filter.h"

using namespace tarnwell;

namespace {

// Reads what waits on `fd` without blocking.
std::string drain(int fd) {
    std::string got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) return got;
        got.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0 || size > 16384) return 0;
    const size_t pieceLength = bytes[0] % 16 + 1;
    const bool checkCarrier = (bytes[0] & 16) != 0;
    const std::string_view stream(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    std::string wholeData, wholeReplies;
    TelnetFilter().receive(stream, wholeData, wholeReplies);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    std::string data, replies;
    {
        TelnetStream line(std::make_unique<StreamLine>(pair[0], pair[0], StreamLine::Kind::Socket));
        for (size_t at = 0; at < stream.size(); at += pieceLength) {
            const std::string_view piece = stream.substr(at, pieceLength);
            if (::send(pair[1], piece.data(), piece.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(piece.size())) {
                __builtin_trap();
            }
            if (checkCarrier && !line.carrier()) __builtin_trap();
            while (line.hasInput()) data.push_back(static_cast<char>(line.readByte()));
            replies += drain(pair[1]);
        }
        if (!line.carrier()) __builtin_trap();
        while (line.hasInput()) data.push_back(static_cast<char>(line.readByte()));
        replies += drain(pair[1]);
        ::close(pair[1]);
        // The client gone: the carrier drops once what it sent is read.
        while (line.hasInput()) data.push_back(static_cast<char>(line.readByte()));
        if (line.carrier()) __builtin_trap();
    }
    ::close(pair[0]);
    if (data != wholeData || replies != wholeReplies) __builtin_trap();
    return 0;
}
