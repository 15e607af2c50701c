/*
 * Edits a termios structure in memory only, so a new format takes effect once the caller applies
 * it to a device. One table serves the speed lookup in both directions, and the frame is set apart
 * from the speed so that it can be used alone.
 */
#include "line/termios_line.h"

#include <algorithm>

namespace tarnwell {

namespace {

struct Speed {
    long bitsPerSecond;
    speed_t constant;
};

const Speed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

}  // namespace

std::optional<speed_t> termiosSpeed(long speed) {
    for (const Speed& s : kSpeeds) {
        // Only an exact match counts: 14400 is not rounded but ends in nullopt, and setLineFormat
        // then refuses it.
        if (s.bitsPerSecond == speed) return s.constant;
    }
    return std::nullopt;
}

long speedOfTermios(speed_t constant) {
    for (const Speed& s : kSpeeds) {
        if (s.constant == constant) return s.bitsPerSecond;
    }
    return 0;
}

bool setLineFormat(termios& modes, const LineSettings& settings) {
    const auto speed = termiosSpeed(settings.speed);
    if (!speed) return false;
    ::cfsetispeed(&modes, *speed);
    ::cfsetospeed(&modes, *speed);
    setFrameFormat(modes, settings);
    return true;
}

void setFrameFormat(termios& modes, const LineSettings& settings) {
    // Cleared first because the steps below only add bits: a leftover CS8 would swallow CS7.
    modes.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL);
    static constexpr tcflag_t kSizes[4] = {CS5, CS6, CS7, CS8};
    // The clamp keeps the index within 0 to 3: 7 gives CS7, 9 gives CS8.
    modes.c_cflag |= kSizes[std::clamp(settings.dataBits, 5, 8) - 5];
    if (settings.parity == 'E') modes.c_cflag |= PARENB;
    // Odd parity needs both bits; letters other than E and O leave parity off.
    if (settings.parity == 'O') modes.c_cflag |= PARENB | PARODD;
    if (settings.stopBits == 2) modes.c_cflag |= CSTOPB;
    modes.c_cflag |= CLOCAL | CREAD;
}

}  // namespace tarnwell
