// The door's command tail: the fuzzer's bytes are the tail as the board
// passes it. The parse never fails and gives what its contract says: a
// record number of at least 2 and a node number one below it, and the switch
// flags exactly when their text is in the upper-cased tail; the unknown
// switches are words of the tail.
#include "startup/command_line.h"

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
    std::string upper(tail);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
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
