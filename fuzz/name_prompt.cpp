// tarnwell-serve's name prompt: byte 0 bit 0 chooses a UTF-8 caller, the
// rest is what the caller types (after telnet). A name, once given, is one
// the door takes (bounded, blanks made plain, letters the code page has);
// the prompt gives up within its byte bound; what goes back holds no
// control code but CR, LF, BS and BEL, and never FFh (which telnet would
// read as a command).
#include <cstdint>
#include <string>

#include "serve/name_prompt.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    NamePrompt prompt((bytes[0] & 1) != 0);
    std::string reply;
    size_t taken = 1;
    for (; taken < size; ++taken) {
        if (prompt.take(bytes[taken], reply) != NamePrompt::State::Typing) break;
    }
    if (taken - 1 > NamePrompt::kMaxBytes) __builtin_trap();
    if (prompt.state() == NamePrompt::State::Named && !acceptableName(prompt.name())) {
        __builtin_trap();
    }
    for (char c : reply) {
        const auto byte = static_cast<uint8_t>(c);
        const bool control = byte < 0x20 || byte == 0x7F;
        if (control && c != '\r' && c != '\n' && c != '\b' && c != '\a') __builtin_trap();
        if (byte == 0xFF) __builtin_trap();
    }
    const NamePrompt::State state = prompt.state();
    std::string after;
    for (size_t at = taken; at < size; ++at) {
        if (prompt.take(bytes[at], after) != state) __builtin_trap();
    }
    if (!after.empty()) __builtin_trap();
    return 0;
}
