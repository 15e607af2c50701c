// tarnwell-serve's reader of the rlogin handshake: the fuzzer's bytes as what
// the client sends first. The reader must end Complete only after four zero
// bytes, never keep a string longer than its bound or holding a byte that is
// not printable, and stay in its end state whatever follows.
#include <cstdint>
#include <string>

#include "serve/name_prompt.h"
#include "serve/rlogin_handshake.h"

using namespace tarnwell;

namespace {

bool printableText(const std::string& text) {
    if (text.size() > RloginHandshake::kMaxStringLength) return false;
    for (char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    RloginHandshake handshake;
    size_t zeros = 0;
    size_t taken = 0;
    for (; taken < size; ++taken) {
        if (bytes[taken] == 0) ++zeros;
        if (handshake.take(bytes[taken]) != RloginHandshake::State::Reading) break;
    }
    const RloginHandshake::State state = handshake.state();
    if (state == RloginHandshake::State::Complete && zeros != 4) __builtin_trap();
    if (state == RloginHandshake::State::Malformed && handshake.fault().empty()) __builtin_trap();
    // The bytes a handshake can hold are bounded: four strings and their ends.
    if (taken > 3 * RloginHandshake::kMaxStringLength + 4) __builtin_trap();
    for (const std::string& text :
         {handshake.clientUser(), handshake.serverUser(), handshake.terminalType()}) {
        if (!printableText(text)) __builtin_trap();
    }
    // What tarnwell-serve makes of the server user name is a name or nothing.
    const std::string name = plainName(handshake.serverUser());
    if (!name.empty() && name.size() <= NamePrompt::kMaxNameLength && !acceptableName(name)) {
        __builtin_trap();
    }
    (void)terminalTypeIsUtf8(handshake.terminalType());
    for (size_t at = taken; at < size; ++at) {
        if (handshake.take(bytes[at]) != state) __builtin_trap();
    }
    return 0;
}
