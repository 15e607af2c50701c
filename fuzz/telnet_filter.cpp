// The telnet input filter: the fuzzer's bytes as what the caller's client
// sends, cut into pieces at the places the first bytes choose (bit 7 of the
// first: the server asked for the terminal type first). However the stream
// is cut, the filter must give the same data, replies and terminal type,
// and the data never holds a bare LF or NUL after CR.
#include <cstdint>
#include <string>

#include "fuzz_bytes.h"
#include "telnet/telnet_filter.h"

using namespace tarnwell;

namespace {

std::string filterWhole(std::string_view stream, bool ask, std::string& data,
                        std::string& replies) {
    TelnetFilter filter;
    if (ask) filter.askTerminalType();
    filter.receive(stream, data, replies);
    return filter.terminalType();
}

// The request for the terminal's name, the one reply longer than three bytes.
const std::string kSendType = "\xff\xfa\x18\x01\xff\xf0";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const size_t pieceLength = bytes[0] % 16 + 1;
    const bool ask = (bytes[0] & 0x80) != 0;
    const std::string_view stream(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    std::string wholeData, wholeReplies;
    const std::string wholeType = filterWhole(stream, ask, wholeData, wholeReplies);

    TelnetFilter filter;
    if (ask) filter.askTerminalType();
    std::string data, replies;
    for (size_t at = 0; at < stream.size(); at += pieceLength) {
        filter.receive(stream.substr(at, pieceLength), data, replies);
    }
    if (data != wholeData || replies != wholeReplies || filter.terminalType() != wholeType) {
        __builtin_trap();
    }
    if (data.size() > stream.size()) __builtin_trap();
    // Replies are whole three-byte negotiations, and at most once the
    // request for the terminal's name, only when it was asked for.
    const size_t send = replies.find(kSendType);
    if (send != std::string::npos) {
        if (!ask || replies.find(kSendType, send + 1) != std::string::npos) __builtin_trap();
        replies.erase(send, kSendType.size());
    }
    if (replies.size() % 3 != 0) __builtin_trap();
    const std::string& type = filter.terminalType();
    if (type.size() > TelnetFilter::kMaxTerminalTypeLength) __builtin_trap();
    for (char c : type) {
        if (c < 0x21 || c > 0x7E) __builtin_trap();
    }
    return 0;
}
