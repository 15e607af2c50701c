// The format of a serial line, and the two ways the door states it: the COM
// device text and the FOSSIL set-line code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "line/serial.h"

namespace tarnwell {

struct LineSettings {
    long speed = 2400;  // bits per second; any positive rate
    char parity = 'N';  // 'N' none, 'E' even, 'O' odd
    int dataBits = 8;   // 5-8
    int stopBits = 1;   // 1 or 2
    bool operator==(const LineSettings&) const = default;
};

struct ComDeviceText {
    int port = 1;  // n of "COMn"
    LineSettings settings;
};

// Parses a device text "COMn: speed,parity,data,stop[,option...]", such as
// "COM1: 2400,N,8,1,CS,DS,CD". Blanks around items are ignored, and so is
// case. The options (CSn, DSn, CDn, OPn, RS, LF, BIN, ASC, TB, RB) are
// accepted and have no effect: the line never waits for CTS, DSR or carrier.
// An empty item keeps the default of LineSettings. Any positive speed is
// taken (whether the device can run at it is the device's business). Throws
// RunTimeError 64 (bad file name) for a text that is not of this form.
ComDeviceText parseComDeviceText(std::string_view text);

// The settings of a FOSSIL set-line code (function 00h, AL): bits 7-5 the
// speed (010 300, 011 600, 100 1200, 101 2400, 110 4800, 111 9600, 000 19200,
// 001 38400), bits 4-3 the parity (00 or 10 none, 01 odd, 11 even), bit 2
// the stop bits (0 one, 1 two), bits 1-0 the word length (00 5 ... 11 8).
LineSettings lineSettingsFromFossilCode(uint8_t code);

// The settings of the extended line control (function 1Eh). Mark and space
// parity are not offered: they give no parity.
LineSettings lineSettingsFromExtendedLine(const FossilDriver::ExtendedLine& line);

}  // namespace tarnwell
