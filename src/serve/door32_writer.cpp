#include "serve/door32_writer.h"

#include "common/cp437.h"

namespace tarnwell {

std::string door32Text(const Door32Caller& caller) {
    const std::string name = boardTextToCp437(caller.name);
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
