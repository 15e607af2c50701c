// The door's command tail: the fuzzer's bytes are the tail as the board
// passes it. The parse never fails and gives what its contract says: a
// record number of at least 2 and a node number one below it, the drop file's
// path of the first "/D=" word as written, the switch flags exactly when
// their text is in the upper-cased tail once the "/D=" words are out, and the
// unknown switches are words of the tail.
#include "doorfiles/command_line.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/basic_text.h"

using namespace tarnwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view tail(reinterpret_cast<const char*>(data), size);
    const CommandLine line = parseCommandLine(tail);
    if (line.rbbsRecord < 2) __builtin_trap();
    if (line.nodeNumber != numberText(static_cast<double>(line.rbbsRecord) - 1)) __builtin_trap();
    if (line.socketHandle && *line.socketHandle < 0) __builtin_trap();
    const auto upperCased = [](std::string text) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return text;
    };
    std::string rest(tail);
    std::string firstPath;
    bool found = false;
    for (size_t at; (at = upperCased(rest).find("/D=")) != std::string::npos;) {
        const size_t end = rest.find_first_of(" \t", at);
        const size_t stop = end == std::string::npos ? rest.size() : end;
        if (!found) firstPath = rest.substr(at + 3, stop - at - 3);
        found = true;
        rest.erase(at, stop - at);
    }
    if (line.dropFilePath != firstPath) __builtin_trap();
    const std::string upper = upperCased(rest);
    if (line.pcboard14 != (upper.find("/P=14") != std::string::npos)) __builtin_trap();
    if (line.rawSocket != (upper.find("/RAW") != std::string::npos)) __builtin_trap();
    if (line.utf8Caller != (upper.find("/U") != std::string::npos)) __builtin_trap();
    if ((upper.find("/C") == std::string::npos) && line.lockedSpeed != 0) __builtin_trap();
    if (!line.socketHandle && upper.find("/H=") != std::string::npos) {
        const size_t at = upper.find("/H=") + 3;
        if (at < upper.size() && upper[at] >= '0' && upper[at] <= '9') __builtin_trap();
    }
    // Each unknown switch is a word of the tail as typed, beginning with "/".
    for (const std::string& word : unknownSwitches(tail)) {
        if (word.empty() || word[0] != '/' || tail.find(word) == std::string_view::npos) {
            __builtin_trap();
        }
    }
    return 0;
}
