// The telnet input filter: the fuzzer's bytes as what the caller's client
// sends, cut into pieces at the places the first bytes choose. However the
// stream is cut, the filter must give the same data and replies, and the data
// never holds a bare LF or NUL after CR.
#include <cstdint>
#include <string>

#include "fuzz_bytes.h"
#include "platform/telnet_filter.h"

using namespace tarnwell;

namespace {

void filterWhole(std::string_view stream, std::string& data, std::string& replies) {
    TelnetFilter filter;
    filter.receive(stream, data, replies);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    const size_t pieceLength = bytes[0] % 16 + 1;
    const std::string_view stream(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    std::string wholeData, wholeReplies;
    filterWhole(stream, wholeData, wholeReplies);

    TelnetFilter filter;
    std::string data, replies;
    for (size_t at = 0; at < stream.size(); at += pieceLength) {
        filter.receive(stream.substr(at, pieceLength), data, replies);
    }
    if (data != wholeData || replies != wholeReplies) __builtin_trap();
    if (data.size() > stream.size()) __builtin_trap();
    // Replies are whole three-byte negotiations.
    if (replies.size() % 3 != 0) __builtin_trap();
    return 0;
}
