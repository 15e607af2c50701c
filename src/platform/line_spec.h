// The caller's line as start-up describes it: which driver, which port or
// handle, at what speed and in what format, and what runs over it. Start-up
// fills it from TARNWELL.DEF, the command line and the drop file; the line
// is then made from it once, and nothing above asks the mode again.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwell {

enum class CommMode { Local, ComDevice, Fossil };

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
    double lockedSpeed = 0;  // /C=n; 0 when the command line gives none
    // The caller's inherited socket (/H=n, or DOOR32.SYS comm type 2); -1:
    // the line is the one the port setting names.
    int socketHandle = -1;
    // /H=n gave the handle: it names the caller's line whatever the port
    // setting and the drop file say.
    bool handleGiven = false;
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
