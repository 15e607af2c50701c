// tarnwell-serve's reader of the rlogin handshake: the fuzzer's bytes as what
// the client sends first. The reader must end Complete only after four zero
// bytes, never keep a string longer than its bound or holding a control
// byte, and stay in its end state whatever follows.
#include "serve/rlogin_handshake.h"

#include <cstdint>
#include <string>

#include "serve/code_page.h"
#include "serve/name_prompt.h"

using namespace tarnwell;

namespace {

bool withoutControls(const std::string& text) {
    if (text.size() > RloginHandshake::kMaxStringLength) return false;
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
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
        if (!withoutControls(text)) __builtin_trap();
    }
    // What tarnwell-serve makes of the server user name: a name, or the
    // question; an ASCII one short enough is always a name.
    const std::string name = plainName(handshake.serverUser());
    bool ascii = true;
    for (char c : name) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (!name.empty() && ascii && name.size() <= NamePrompt::kMaxNameLength &&
        !acceptableName(name)) {
        __builtin_trap();
    }
    (void)codePageOfTerminalType(handshake.terminalType());
    // A name read as code page 437 where it is no UTF-8 is UTF-8.
    const std::string utf8 = nameFromTransport(handshake.serverUser());
    if (nameFromTransport(utf8) != utf8) __builtin_trap();
    for (size_t at = taken; at < size; ++at) {
        if (handshake.take(bytes[at]) != state) __builtin_trap();
    }
    return 0;
}
