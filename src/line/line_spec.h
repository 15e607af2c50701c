// The caller's line as the door describes it: which driver, which port or
// handle, at what speed and in what format, and what runs over it. The line
// plan (doorfiles/line_plan.h) makes it from TARNWELL.DEF, the command line
// and the drop file; the line is then made from it once, and nothing above
// asks the mode again.
//
// The door's files, start-up, the platform and the checker share it (the
// line folder is described in line/line_kinds.h).
#pragma once

#include <cstdint>
#include <string>

namespace tarnwell {

enum class CommMode { Local, ComDevice, Fossil };

// UART register addresses of the two ports.
constexpr uint16_t kCom1ModemControl = 0x3FC;
constexpr uint16_t kCom1ModemStatus = 0x3FE;
constexpr uint16_t kCom2ModemControl = 0x2FC;
constexpr uint16_t kCom2ModemStatus = 0x2FE;

struct LineSpec {
    // The line mode start-up chose; the caller's line (Door::line) is its
    // implementation, so nothing else needs to test it.
    CommMode commMode = CommMode::Local;
    bool fossilDriver = false;
    std::string portName;
    int fossilPort = 0;
    uint16_t modemControlPort = 0;  // 0 until the port is known
    uint16_t modemStatusPort = 0;
    int32_t lineSpeed = 0;
    // The caller's inherited socket (/H=n, or DOOR32.SYS comm type 2); -1:
    // the line is the one the port setting names.
    int socketHandle = -1;
    bool rawSocket = false;   // /RAW: the socket carries plain bytes, no telnet
    bool utf8Caller = false;  // /U: the caller's terminal takes and sends UTF-8
    // The format the drop file asks for: 8 data bits and no parity, else 7E1.
    bool eightBitLine = false;
    // The line format chosen from eightBitLine: the COM device's parameter
    // text and the FOSSIL set-line codes.
    std::string lineParameters;
    int fossilParity = 0;
    int fossilWordLength = 0;
    int fossilStopBits = 0;

    bool operator==(const LineSpec&) const = default;
};

}  // namespace tarnwell
