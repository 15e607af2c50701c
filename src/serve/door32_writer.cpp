#include "serve/door32_writer.h"

#include "common/cp437.h"
#include "common/version.h"

namespace tarnwell {

namespace {

// The name as the door's reader is to find it: the code page 437 form,
// unless the reader would take those bytes as UTF-8 and read another name.
std::string nameForTheDoor(const std::string& name) {
    const std::string cp437 = boardTextToCp437(name);
    if (boardTextToCp437(cp437) == cp437) return cp437;
    return cp437ToUtf8(cp437);
}

}  // namespace

Door32Caller servedCaller(const ServeOptions& options, const std::string& name, int node) {
    Door32Caller caller;
    caller.board = std::string("tarnwell-serve ") + kVersion;
    caller.name = name;
    caller.security = options.security;
    caller.minutes = options.minutes;
    caller.node = node;
    return caller;
}

std::string door32Text(const Door32Caller& caller) {
    const std::string name = nameForTheDoor(caller.name);
    const std::string lines[] = {
        "2",
        std::to_string(caller.handle),
        std::to_string(caller.speed),
        caller.board,
        "0",
        name,
        name,
        std::to_string(caller.security),
        std::to_string(caller.minutes),
        caller.ansi ? "1" : "0",
        std::to_string(caller.node),
    };
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace tarnwell
