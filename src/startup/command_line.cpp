/*
 * Parses the command tail into a CommandLine, which the Door overload then copies into the
 * session. The drop file's path is cut out first, because the helpers after it search the whole
 * remaining text for their switches. Each helper writes only its own fields, so their order among
 * themselves does not matter.
 */
#include "startup/command_line.h"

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
    // Record 2 belongs to node 1, so a tail without a number, or with a negative one, ends up as
    // node 1: -5 gives -4, raised to 2. A tail starting with 3 gives record 4 and node " 3".
    if (line.rbbsRecord < 2) line.rbbsRecord = 2;
    line.nodeNumber = numberText(static_cast<double>(line.rbbsRecord) - 1);
}

void readLockedSpeed(CommandLine& line, const std::string& tail) {
    // "/C=" contains "/C" too, so 19200 is set first and then replaced; it stays when nothing
    // follows the equals sign.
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
    // Nine digits at most give 999999999, which fits a 32-bit int, and std::stoi would throw on an
    // empty string, hence the test.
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
    // The search resumes at the same position because the erase has moved the rest of the tail
    // there. "2 /D=C:\DOOR.SYS /RAW" leaves "2  /RAW".
    for (size_t at = upperCase(tail).find("/D="); at != std::string::npos;
         at = upperCase(tail).find("/D=", at)) {
        size_t end = at + 3;
        while (end < tail.size() && !isWordEnd(tail[end])) ++end;
        // Tested by flag, not by an empty path, so a bare "/D=" that comes first still wins over a
        // later one.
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

void parseCommandLine(Door& door, std::string_view tail) {
    const CommandLine line = parseCommandLine(tail);
    DoorSession& session = door.session;
    session.nodeGiven = line.nodeGiven;
    session.rbbsRecord = line.rbbsRecord;
    session.nodeNumber = line.nodeNumber;
    session.pcboard14 = line.pcboard14;
    session.lockedSpeed = line.lockedSpeed;
    if (line.socketHandle) {
        session.socketHandle = *line.socketHandle;
        session.handleGiven = true;
    }
    session.rawSocket = line.rawSocket;
    session.utf8Caller = line.utf8Caller;
    if (!line.dropFilePath.empty()) session.dropFileFromCommandLine = line.dropFilePath;
}

}  // namespace tarnwell
