// The caller and the line, as start-up leaves them for the rest of the visit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwell {

enum class CommMode { Local, ComDevice, Fossil };
enum class DropFileKind { None, PcBoard, WildCat, DorInfo, Rbbs, Opus, Door32, DoorSys };

struct DoorSession {
    // TARNWELL.DEF as main read it to choose the console, so that the file
    // is read once; start-up takes it (an empty value: read it then).
    std::optional<std::string> configText;
    std::string userName;
    std::string firstName;
    std::string lastName;
    std::string securityLevel;  // decimal text; empty when the drop file gives none
    int graphicsMode = 0;       // 2 = ANSI colour
    bool eightBitLine = false;
    int localDisplay = 0;  // -1 the sysop's screen shows the session, 0 it does not
    bool localMode = false;
    // The line mode start-up chose; the caller's line (Door::line) is its
    // implementation, so nothing else needs to test it.
    CommMode commMode = CommMode::Local;
    bool fossilDriver = false;
    std::string portName;
    int fossilPort = 0;
    uint16_t modemControlPort = 0;  // 0 until the port is known
    uint16_t modemStatusPort = 0;
    std::string connectSpeed;
    int32_t lineSpeed = 0;
    double lockedSpeed = 0;
    std::string nodeNumber = " 1";
    bool nodeGiven = false;
    int rbbsRecord = 2;
    bool pcboard14 = false;
    // The caller's inherited socket (/H=n, or DOOR32.SYS comm type 2); -1:
    // the line is the one the port setting names.
    int socketHandle = -1;
    // /H=n gave the handle: it names the caller's line whatever the port
    // setting and the drop file say.
    bool handleGiven = false;
    bool rawSocket = false;   // /RAW: the socket carries plain bytes, no telnet
    bool utf8Caller = false;  // /U: the caller's terminal takes and sends UTF-8
    // /D=PATH: the drop file read in place of the one TARNWELL.DEF names;
    // empty when the command line gives none.
    std::string dropFileFromCommandLine;
    DropFileKind dropFileKind = DropFileKind::None;
    // The minutes the board still gives the caller, from a DOOR32.SYS or
    // DOOR.SYS; 0 when the drop file says none (the other kinds never do).
    double boardMinutesLeft = 0;
    std::string title;
    std::string startTime;
    double endTime = 0;  // on the session clock (see sessionSeconds)
    bool ansiOutput = false;
    std::string errorText;
    std::string currentFile;
    // The line format chosen from eightBitLine: the COM device's parameter
    // text and the FOSSIL set-line codes.
    std::string lineParameters;
    int fossilParity = 0;
    int fossilWordLength = 0;
    int fossilStopBits = 0;
};

}  // namespace tarnwell
