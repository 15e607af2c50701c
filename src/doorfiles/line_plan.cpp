#include "doorfiles/line_plan.h"

#include <cstdint>

#include "common/basic_text.h"
#include "line/line_kinds.h"

namespace tarnwell {

namespace {

// The speed a caller on a stream counts as when the drop file gives none.
constexpr double kSpeedOfAStream = 38400;

// The port name of the local workstation: no line at all.
constexpr const char* kLocalWorkstation = "COM0";

// "/F" in the port setting asks for the FOSSIL driver; the setting is then
// cut to its first 4 characters (COM2/F becomes COM2) and the port number is
// the last of them minus 1.
void planDriver(const std::string& setting, LineSpec& line) {
    line.portName = setting;
    if (setting.find("/F") != std::string::npos) {
        line.fossilDriver = true;
        line.portName = trimLeadingBlanks(setting).substr(0, 4);
        const std::string cut = trimTrailingBlanks(line.portName);
        const std::string last = cut.empty() ? std::string() : cut.substr(cut.size() - 1);
        line.fossilPort = roundToInt(numericValue(last) - 1);
    }
    const bool com1 = line.portName == "COM1";
    line.modemControlPort = com1 ? kCom1ModemControl : kCom2ModemControl;
    line.modemStatusPort = com1 ? kCom1ModemStatus : kCom2ModemStatus;
}

// Whether the caller is on a stream the board connected (an inherited
// handle, or standard input and output) rather than on a serial line.
bool onStreamLine(const LineSpec& line) {
    return lineKindOf(line).connectedByBoard;
}

// Whether the port setting names a stream the board connected (STDIO): the
// line of its own that the sysop configured.
bool namesBoardStream(std::string_view setting) {
    return lineKindNamed(setting).connectedByBoard;
}

// The line the sysop configured wins over the drop file's: /H=n names the
// caller's line whatever the port setting and the drop file say; with STDIO
// (a stream the board connected, named by item 4) the caller is there
// whatever the drop file says (a handle); with COM0 and no /H=n the session is local, so a drop
// file's handle is no line either.
void takeDropFileLine(const DropFileLine& drop, bool handleGiven, LineSpec& line) {
    if (drop.localLogOn) line.portName = kLocalWorkstation;
    if (!handleGiven && drop.socketHandle) line.socketHandle = *drop.socketHandle;
    if (!handleGiven && (namesBoardStream(line.portName) || line.portName == kLocalWorkstation)) {
        line.socketHandle = -1;
    }
    line.eightBitLine = drop.eightBitLine;
}

void planLineFormat(LineSpec& line) {
    if (line.eightBitLine) {
        line.lineParameters = ",N,8,1,CS,DS,CD";
        line.fossilParity = 2;
        line.fossilWordLength = 3;
    } else {
        line.lineParameters = ",E,7,1,CS,DS,CD";
        line.fossilParity = 3;
        line.fossilWordLength = 2;
    }
    line.fossilStopBits = 0;
}

// On a stream the drop file's local log-on is a caller at 38400; /C= then
// replaces any speed but 0.
void planSpeed(const LineFacts& facts, LinePlan& plan) {
    std::string speed = facts.connectSpeed;
    if (plan.onStream && numericValue(speed) < 1) {
        speed = numberText(kSpeedOfAStream);
        plan.servedDespiteLocal = true;
    }
    const double locked = facts.switches.lockedSpeed;
    if (locked != 0 && numericValue(speed) != 0) speed = numberText(locked);
    plan.connectSpeed = speed;
    plan.line.lineSpeed =
        static_cast<int32_t>(roundToInteger(numericValue(speed), INT32_MIN, INT32_MAX));
}

// A local session: no line speed, the local workstation, or the sysop at the
// board (on a serial line, without the driver's carrier).
bool plansLocal(const LineFacts& facts, const LinePlan& plan) {
    if (numericValue(plan.connectSpeed) < 1) return true;
    if (plan.localWorkstation) return true;
    return plan.asksCarrier && facts.driverCarrier == false;
}

}  // namespace

LinePlan planCallerLine(const LineFacts& facts) {
    LinePlan plan;
    LineSpec& line = plan.line;
    const CommandLine& switches = facts.switches;
    const bool handleGiven = switches.socketHandle.has_value();
    planDriver(facts.portSetting, line);
    line.socketHandle = switches.socketHandle.value_or(-1);
    line.rawSocket = switches.rawSocket;
    line.utf8Caller = switches.utf8Caller;
    plan.dropFileMayNameLine = !handleGiven && !namesBoardStream(facts.portSetting) &&
                               trimBlanks(facts.portSetting) != kLocalWorkstation;
    if (facts.dropFile) takeDropFileLine(*facts.dropFile, handleGiven, line);
    plan.onStream = onStreamLine(line);
    if (!facts.dropFile) return plan;

    planLineFormat(line);
    planSpeed(facts, plan);
    plan.asksCarrier = facts.callerIsSysop && !plan.onStream;
    plan.localWorkstation = line.portName == kLocalWorkstation && !handleGiven;
    line.commMode = plansLocal(facts, plan) ? CommMode::Local
                    : line.fossilDriver     ? CommMode::Fossil
                                            : CommMode::ComDevice;
    return plan;
}

std::string dropFilePathOf(const DoorConfig& config, const CommandLine& switches) {
    return switches.dropFilePath.empty() ? config.dropFilePath : switches.dropFilePath;
}

}  // namespace tarnwell
