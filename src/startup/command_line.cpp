#include "startup/command_line.h"

#include <string>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

constexpr double kLockedSpeedDefault = 19200;
// Six characters, one more than DOS boards needed, so that 115200 fits.
constexpr size_t kLockedSpeedDigits = 6;

void readNodeNumber(Door& door, const std::string& tail) {
    const double node = numericValue(tail);
    DoorSession& session = door.session;
    session.nodeGiven = node > 0;
    session.rbbsRecord = roundToInt(node + 1);
    if (session.rbbsRecord < 2) session.rbbsRecord = 2;
    session.nodeNumber = numberText(static_cast<double>(session.rbbsRecord) - 1);
}

void readLockedSpeed(Door& door, const std::string& tail) {
    if (tail.find("/C") != std::string::npos) door.session.lockedSpeed = kLockedSpeedDefault;
    const size_t equals = tail.find("/C=");
    if (equals == std::string::npos) return;
    const std::string speed = tail.substr(equals + 3, kLockedSpeedDigits);
    if (!speed.empty()) door.session.lockedSpeed = numericValue(speed);
}

// "/H=" and the digits after it: the caller's inherited socket.
void readSocketHandle(Door& door, const std::string& tail) {
    const size_t equals = tail.find("/H=");
    if (equals == std::string::npos) return;
    const size_t start = equals + 3;
    size_t end = start;
    while (end < tail.size() && end - start < 9 && tail[end] >= '0' && tail[end] <= '9') ++end;
    if (end > start) door.session.socketHandle = std::stoi(tail.substr(start, end - start));
}

}  // namespace

void parseCommandLine(Door& door, std::string_view tail) {
    const std::string text = upperCase(trimLeadingBlanks(tail));
    readNodeNumber(door, text);
    door.session.pcboard14 = text.find("/P=14") != std::string::npos;
    readLockedSpeed(door, text);
    readSocketHandle(door, text);
    door.session.rawSocket = text.find("/RAW") != std::string::npos;
    door.session.utf8Caller = text.find("/U") != std::string::npos;
}

}  // namespace tarnwell
