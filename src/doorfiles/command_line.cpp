#include "doorfiles/command_line.h"

#include <string>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

constexpr double kLockedSpeedDefault = 19200;
// Six characters, one more than DOS boards needed, so that 115200 fits.
constexpr size_t kLockedSpeedDigits = 6;

void readNodeNumber(CommandLine& line, const std::string& tail) {
    const double node = numericValue(tail);
    line.nodeGiven = node > 0;
    line.rbbsRecord = roundToInt(node + 1);
    if (line.rbbsRecord < 2) line.rbbsRecord = 2;
    line.nodeNumber = numberText(static_cast<double>(line.rbbsRecord) - 1);
}

void readLockedSpeed(CommandLine& line, const std::string& tail) {
    if (tail.find("/C") != std::string::npos) line.lockedSpeed = kLockedSpeedDefault;
    const size_t equals = tail.find("/C=");
    if (equals == std::string::npos) return;
    const std::string speed = tail.substr(equals + 3, kLockedSpeedDigits);
    if (!speed.empty()) line.lockedSpeed = numericValue(speed);
}

// "/H=" and the digits after it: the caller's inherited socket.
void readSocketHandle(CommandLine& line, const std::string& tail) {
    const size_t equals = tail.find("/H=");
    if (equals == std::string::npos) return;
    const size_t start = equals + 3;
    size_t end = start;
    while (end < tail.size() && end - start < 9 && tail[end] >= '0' && tail[end] <= '9') ++end;
    if (end > start) line.socketHandle = std::stoi(tail.substr(start, end - start));
}

bool isWordEnd(char c) {
    return c == ' ' || c == '\t';
}

// Takes every "/D=" (either case) and the rest of its word out of `tail`;
// gives the first one's word.
std::string takeDropFilePath(std::string& tail) {
    std::string path;
    bool found = false;
    for (size_t at = upperCase(tail).find("/D="); at != std::string::npos;
         at = upperCase(tail).find("/D=", at)) {
        size_t end = at + 3;
        while (end < tail.size() && !isWordEnd(tail[end])) ++end;
        if (!found) path = tail.substr(at + 3, end - at - 3);
        found = true;
        tail.erase(at, end - at);
    }
    return path;
}

}  // namespace

CommandLine parseCommandLine(std::string_view tail) {
    CommandLine line;
    std::string rest(tail);
    line.dropFilePath = takeDropFilePath(rest);
    const std::string text = upperCase(trimLeadingBlanks(rest));
    readNodeNumber(line, text);
    line.pcboard14 = text.find("/P=14") != std::string::npos;
    readLockedSpeed(line, text);
    readSocketHandle(line, text);
    line.rawSocket = text.find("/RAW") != std::string::npos;
    line.utf8Caller = text.find("/U") != std::string::npos;
    return line;
}

std::vector<std::string> unknownSwitches(std::string_view tail) {
    static constexpr std::string_view kWholeWords[] = {"/C", "/RAW", "/U"};
    static constexpr std::string_view kPrefixes[] = {"/P=", "/C=", "/H=", "/D="};
    std::vector<std::string> unknown;
    size_t at = 0;
    while (at < tail.size()) {
        const size_t start = tail.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        size_t end = tail.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = tail.size();
        at = end;
        const std::string_view word = tail.substr(start, end - start);
        if (word[0] != '/') continue;
        const std::string upper = upperCase(word);
        bool known = false;
        for (const std::string_view whole : kWholeWords) known = known || upper == whole;
        for (const std::string_view prefix : kPrefixes) {
            known = known || upper.compare(0, prefix.size(), prefix) == 0;
        }
        if (!known) unknown.emplace_back(word);
    }
    return unknown;
}

}  // namespace tarnwell
