#include "startup/startup_sequence.h"

#include <string>

#include "common/basic_text.h"
#include "common/version.h"
#include "doorfiles/command_line.h"
#include "doorfiles/config_file.h"
#include "errors/error_trap.h"
#include "errors/exits.h"
#include "platform/line_channel.h"
#include "startup/caller_name.h"
#include "startup/startup_files.h"
#include "supervision/status_line.h"
#include "supervision/sysop_keys.h"
#include "supervision/time_limit.h"
#include "terminal/caller_lines.h"

namespace tarnwell {

namespace {

// Boards pass odd arguments, so the door runs on without the words of the
// tail it does not know, and names them for the sysop.
void noteUnknownSwitches(Door& door, std::string_view commandTail) {
    const std::vector<std::string> words = unknownSwitches(commandTail);
    if (words.empty()) return;
    std::string note = words.size() == 1 ? "unknown switch" : "unknown switches";
    for (const std::string& word : words) note += " " + word;
    note += " ignored (the door's own are /P=, /C=, /C, /H=, /RAW, /U and /D=)";
    door.trap.notices.push_back(note);
}

// The speed a caller on a stream counts as when the drop file gives none.
constexpr double kSpeedOfAStream = 38400;

// Entry i is i with bits 0 and 2 exchanged: ANSI colour numbers have red in
// bit 0 and blue in bit 2, the local screen's the other way round.
void buildColourMap(Door& door) {
    for (int i = 0; i < 32; ++i) {
        door.colourMap[i] = (i & ~5) | ((i & 1) << 2) | ((i & 4) >> 2);
    }
}

// "/F" in the port setting asks for the FOSSIL driver; the setting is then
// cut to its first 4 characters (COM2/F becomes COM2) and the port number is
// the last of them minus 1.
void chooseLineDriver(Door& door) {
    std::string& setting = door.config.portSetting;
    if (setting.find("/F") == std::string::npos) return;
    door.session.lineSpec.fossilDriver = true;
    setting = trimLeadingBlanks(setting).substr(0, 4);
    const std::string cut = trimTrailingBlanks(setting);
    const std::string last = cut.empty() ? std::string() : cut.substr(cut.size() - 1);
    door.session.lineSpec.fossilPort = roundToInt(numericValue(last) - 1);
}

void startFossil(Door& door) {
    if (!door.session.lineSpec.fossilDriver) return;
    FossilDriver& fossil = door.platform.fossil;
    fossil.setDtr(door.session.lineSpec.fossilPort, true);
    if (fossil.init(door.session.lineSpec.fossilPort) != FossilDriver::kSignature) {
        door.session.errorText = "Error initializing Fossil";
        writeErrorLog(door);
    }
}

void chooseUartAddresses(Door& door) {
    door.session.lineSpec.portName = door.config.portSetting;
    const bool com1 = door.session.lineSpec.portName == "COM1";
    door.session.lineSpec.modemControlPort = com1 ? kCom1ModemControl : kCom2ModemControl;
    door.session.lineSpec.modemStatusPort = com1 ? kCom1ModemStatus : kCom2ModemStatus;
}

void overrideSpeed(Door& door) {
    if (door.session.lineSpec.lockedSpeed != 0 && numericValue(door.session.caller.connectSpeed) != 0) {
        door.session.caller.connectSpeed = numberText(door.session.lineSpec.lockedSpeed);
    }
}

void chooseLineFormat(Door& door) {
    LineSpec& s = door.session.lineSpec;
    if (s.eightBitLine) {
        s.lineParameters = ",N,8,1,CS,DS,CD";
        s.fossilParity = 2;
        s.fossilWordLength = 3;
    } else {
        s.lineParameters = ",E,7,1,CS,DS,CD";
        s.fossilParity = 3;
        s.fossilWordLength = 2;
    }
    s.fossilStopBits = 0;
}

// The drop file's facts about the line, in the line's description: its
// handle, its format, and the Opus local log-on as the port COM0.
void takeDropFileLine(Door& door) {
    const DropFileLine& drop = door.session.dropFileLine;
    LineSpec& s = door.session.lineSpec;
    if (drop.socketHandle) s.socketHandle = *drop.socketHandle;
    s.eightBitLine = drop.eightBitLine;
    if (drop.localLogOn) s.portName = "COM0";
}

// Whether the caller is on a stream the board connected (an inherited
// handle, or standard input and output) rather than on a serial line.
bool onStreamLine(const LineSpec& s) {
    return s.socketHandle >= 0 || namesStandardIo(s.portName);
}

// The line the sysop configured wins over the drop file's "local": /H=n
// names the caller's line whatever the port setting and the drop file say;
// with STDIO the caller is on standard input and output whatever the drop
// file says (comm type 0, COM0:, a handle); with COM0 and no /H=n the
// session is local, so a drop file's handle is no line either. On a stream
// the drop file's local log-on (speed 0) is a caller at 38400.
void takeConfiguredLine(Door& door) {
    LineSpec& s = door.session.lineSpec;
    if (!s.handleGiven && (namesStandardIo(s.portName) || s.portName == "COM0")) {
        s.socketHandle = -1;
    }
    std::string& speed = door.session.caller.connectSpeed;
    if (onStreamLine(s) && numericValue(speed) < 1) speed = numberText(kSpeedOfAStream);
}

// A caller named SYSOP is the sysop at the board: without carrier the
// session is local; either way the configured sysop name replaces it.
void sysopLogOn(Door& door) {
    Caller& caller = door.session.caller;
    if (caller.firstName != "SYSOP") return;
    // A caller on standard input/output or on a socket is connected by the
    // board itself; only a serial line has a carrier to test before it opens.
    if (!onStreamLine(door.session.lineSpec) && !door.line->carrierPresent()) {
        door.session.localMode = true;
    }
    caller.firstName = door.config.sysopFirstName;
    caller.lastName = door.config.sysopLastName;
}

void takeLineSpeed(Door& door) {
    const double speed = numericValue(door.session.caller.connectSpeed);
    door.session.lineSpec.lineSpeed = static_cast<int32_t>(roundToInteger(speed, INT32_MIN, INT32_MAX));
    if (speed < 1) door.session.localMode = true;
}

// COM0 is the local workstation, unless /H=n names the caller's line.
void localWorkstationNotice(Door& door) {
    if (door.session.lineSpec.portName != "COM0" || door.session.lineSpec.handleGiven) return;
    LocalScreen& screen = door.platform.console.screen();
    screen.clear();
    screen.setCursor(12, 30);
    screen.write("LOCAL WORKSTATION MODE");
    door.platform.console.present();
    door.platform.clock.pauseTicks(2);  // a short pause, well under a second
    door.session.localMode = true;
}

void chooseCommMode(Door& door) {
    LineSpec& s = door.session.lineSpec;
    s.commMode = door.session.localMode ? CommMode::Local
                 : s.fossilDriver       ? CommMode::Fossil
                                        : CommMode::ComDevice;
}

// The floors below reach the sysop keys, the time checks, the status line
// and the exits through these hooks.
void installHooks(Door& door) {
    DoorHooks& hooks = door.hooks;
    hooks.sysopKey = serveSysopKey;
    hooks.afterOutput = afterOutput;
    hooks.statusLine = drawStatusLine;
    hooks.carrierLost = carrierLostExit;
    hooks.interrupted = returnToBoard;
    hooks.idleTimeout = idleLogoffExit;
}

}  // namespace

void prepareStartup(Door& door) {
    buildColourMap(door);
    installHooks(door);
    door.sysopKeys.enabled = true;
}

void readCommandLine(Door& door, std::string_view commandTail) {
    door.trap.armed = true;
    door.session.title = std::string("Tarnwell ") + kVersion;
    door.output.printRow = 0;
    door.output.printColumn = 0;
    door.controls = ControlStrings{};
    door.commandLine = std::string(commandTail);
    parseCommandLine(door, commandTail);
    noteUnknownSwitches(door, commandTail);
}

void openLine(Door& door) {
    std::unique_ptr<CallerLine> line = makeCallerLine(door);
    line->open(door);
    door.line = std::move(line);
}

void runStartup(Door& door) {
    door.session.currentFile = kConfigFileName;
    readConfig(door);
    // /D= names the drop file in place of item 3, for every step after.
    if (!door.session.dropFileFromCommandLine.empty()) {
        door.config.dropFilePath = door.session.dropFileFromCommandLine;
    }
    {
        ScopeGuard scope(door, ErrorScope::PcBoard);
        chooseLineDriver(door);
        startFossil(door);
        chooseUartAddresses(door);
        installCallerLine(door);  // a local line until the line mode is chosen
    }
    readDropFile(door);

    ScopeGuard scope(door, ErrorScope::Rbbs);
    takeDropFileLine(door);
    takeConfiguredLine(door);
    splitName(door);
    overrideSpeed(door);
    chooseLineFormat(door);
    door.time.warningThreshold = 5;
    door.controls = ControlStrings{};
    door.session.localMode = false;
    sysopLogOn(door);
    takeLineSpeed(door);
    localWorkstationNotice(door);
    chooseCommMode(door);
    // The remote line takes over once it is open: a line that cannot be
    // opened ends the visit as a local one, with its pause and return line.
    if (!door.session.localMode) openLine(door);
    startSessionClock(door);
    capitaliseName(door.session.caller.firstName);
    capitaliseName(door.session.caller.lastName);
    door.session.startTime = door.platform.clock.timeText();
    if (door.session.localMode || door.session.caller.localDisplay != 0) drawStatusLine(door);
}

}  // namespace tarnwell
