// The DOOR32.SYS tarnwell-serve writes, read back as the door reads it. Byte
// 0 bit 0: the name is the caller's answer to the prompt, else the server
// user name of an rlogin handshake, taken as the greeting takes a name the
// transport gives; bit 1: a UTF-8 caller at the prompt. Then 16-bit words
// (low byte first) for the security level, the minutes left and the node,
// each brought into the range tarnwell-serve's options allow; the rest is
// what the caller types, or the handshake. The file is the server's own
// (servedCaller, door32Text, as each call writes it). For every name
// tarnwell-serve takes, the file is eleven lines ended by LF, and the door
// reads the name as its code page 437 form (a character the code page lacks
// in its near form or "?"), and the security level, minutes, node and
// handle 0 as written.
#include <cstdint>
#include <optional>
#include <string>

#include "common/basic_text.h"
#include "common/cp437.h"
#include "common/run_time_error.h"
#include "dropfile/board_drop_files.h"
#include "fuzz_bytes.h"
#include "serve/door32_writer.h"
#include "serve/name_prompt.h"
#include "serve/rlogin_handshake.h"
#include "serve/serve_options.h"

using namespace tarnwell;

namespace {

// The name the caller answers, once the prompt takes one.
std::optional<std::string> answeredName(bool utf8, const std::string& typed) {
    NamePrompt prompt(utf8);
    std::string reply;
    for (char c : typed) {
        if (prompt.take(static_cast<uint8_t>(c), reply) != NamePrompt::State::Typing) break;
    }
    if (prompt.state() != NamePrompt::State::Named) return std::nullopt;
    return prompt.name();
}

// The name an rlogin handshake gives, when tarnwell-serve takes it (else it
// asks the caller).
std::optional<std::string> handshakeName(const std::string& sent) {
    RloginHandshake handshake;
    for (char c : sent) {
        if (handshake.take(static_cast<uint8_t>(c)) != RloginHandshake::State::Reading) break;
    }
    if (handshake.state() != RloginHandshake::State::Complete) return std::nullopt;
    return transportName(handshake.serverUser());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzBytes bytes(data, size);
    const uint8_t choice = bytes.byte();
    ServeOptions options;
    options.security = bytes.word() % 32768;    // --security: 0 to 32767
    options.minutes = bytes.word() % 1440 + 1;  // --minutes: 1 to 1440
    const int node = bytes.word() % 999 + 1;    // --nodes: 1 to 999
    const std::string rest = bytes.rest();
    const std::optional<std::string> name =
        (choice & 1) != 0 ? answeredName((choice & 2) != 0, rest) : handshakeName(rest);
    if (!name) return 0;

    const Door32Caller drop = servedCaller(options, *name, node);
    const std::string text = door32Text(drop);
    size_t lines = 0;
    for (char c : text) {
        if (c == '\n') ++lines;
        if (c == '\r' || c == '\0') __builtin_trap();
    }
    if (lines != 11 || text.back() != '\n') __builtin_trap();

    Caller caller;
    DropFileLine line;
    try {
        readDoor32File(text, DropFileContext{}, caller, line);
    } catch (const RunTimeError&) {
        __builtin_trap();  // a file the server wrote is always whole
    }
    if (caller.userName != boardTextToCp437(*name) + "   ") __builtin_trap();
    if (caller.securityLevel != std::to_string(options.security)) __builtin_trap();
    if (caller.boardMinutesLeft != options.minutes) __builtin_trap();
    if (numericValue(caller.nodeNumber) != node) __builtin_trap();
    if (line.socketHandle != 0) __builtin_trap();
    if (caller.graphicsMode != 2 || numericValue(caller.connectSpeed) != drop.speed) {
        __builtin_trap();
    }
    return 0;
}
