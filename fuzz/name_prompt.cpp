// tarnwell-serve's name prompt: the fuzzer's bytes as what a caller types
// (after telnet). A name, once given, is one the door takes (printable,
// bounded, blanks made plain); the prompt gives up within its byte bound;
// what goes back is the echo and the prompt's own texts, never a byte the
// caller typed that is not printable.
#include <cstdint>
#include <string>

#include "serve/name_prompt.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    NamePrompt prompt;
    std::string reply;
    size_t taken = 0;
    for (; taken < size; ++taken) {
        if (prompt.take(bytes[taken], reply) != NamePrompt::State::Typing) break;
    }
    if (taken > NamePrompt::kMaxBytes) __builtin_trap();
    if (prompt.state() == NamePrompt::State::Named && !acceptableName(prompt.name())) {
        __builtin_trap();
    }
    for (char c : reply) {
        const auto byte = static_cast<uint8_t>(c);
        const bool allowed = (byte >= 0x20 && byte <= 0x7E) || c == '\r' || c == '\n' ||
                             c == '\b' || c == '\a';
        if (!allowed) __builtin_trap();
    }
    const NamePrompt::State state = prompt.state();
    std::string after;
    for (size_t at = taken; at < size; ++at) {
        if (prompt.take(bytes[at], after) != state) __builtin_trap();
    }
    if (!after.empty()) __builtin_trap();
    return 0;
}
