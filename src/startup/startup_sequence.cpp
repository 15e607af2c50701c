#include "startup/startup_sequence.h"

#include <string>

#include "common/basic_text.h"
#include "common/version.h"
#include "errors/error_trap.h"
#include "errors/exits.h"
#include "platform/line_channel.h"
#include "startup/caller_name.h"
#include "startup/command_line.h"
#include "startup/config_file.h"
#include "startup/drop_file.h"
#include "supervision/status_line.h"
#include "supervision/sysop_keys.h"
#include "supervision/time_limit.h"
#include "terminal/caller_lines.h"

namespace tarnwell {

namespace {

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
    door.session.fossilDriver = true;
    setting = trimLeadingBlanks(setting).substr(0, 4);
    const std::string cut = trimTrailingBlanks(setting);
    const std::string last = cut.empty() ? std::string() : cut.substr(cut.size() - 1);
    door.session.fossilPort = roundToInt(numericValue(last) - 1);
}

void startFossil(Door& door) {
    if (!door.session.fossilDriver) return;
    FossilDriver& fossil = door.platform.fossil;
    fossil.setDtr(door.session.fossilPort, true);
    if (fossil.init(door.session.fossilPort) != FossilDriver::kSignature) {
        door.session.errorText = "Error initializing Fossil";
        writeErrorLog(door);
    }
}

void chooseUartAddresses(Door& door) {
    door.session.portName = door.config.portSetting;
    const bool com1 = door.session.portName == "COM1";
    door.session.modemControlPort = com1 ? kCom1ModemControl : kCom2ModemControl;
    door.session.modemStatusPort = com1 ? kCom1ModemStatus : kCom2ModemStatus;
}

void overrideSpeed(Door& door) {
    if (door.session.lockedSpeed != 0 && numericValue(door.session.connectSpeed) != 0) {
        door.session.connectSpeed = numberText(door.session.lockedSpeed);
    }
}

void chooseLineFormat(Door& door) {
    DoorSession& s = door.session;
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

// Whether the caller is on a stream the board connected (an inherited
// handle, or standard input and output) rather than on a serial line.
bool onStreamLine(const DoorSession& s) {
    return s.socketHandle >= 0 || namesStandardIo(s.portName);
}

// The line the sysop configured wins over the drop file's "local": /H=n
// names the caller's line whatever the port setting and the drop file say;
// with STDIO the caller is on standard input and output whatever the drop
// file says (comm type 0, COM0:, a handle); with COM0 and no /H=n the
// session is local, so a drop file's handle is no line either. On a stream
// the drop file's local log-on (speed 0) is a caller at 38400.
void takeConfiguredLine(Door& door) {
    DoorSession& s = door.session;
    if (!s.handleGiven && (namesStandardIo(s.portName) || s.portName == "COM0")) {
        s.socketHandle = -1;
    }
    if (onStreamLine(s) && numericValue(s.connectSpeed) < 1) {
        s.connectSpeed = numberText(kSpeedOfAStream);
    }
}

// A caller named SYSOP is the sysop at the board: without carrier the
// session is local; either way the configured sysop name replaces it.
void sysopLogOn(Door& door) {
    DoorSession& s = door.session;
    if (s.firstName != "SYSOP") return;
    // A caller on standard input/output or on a socket is connected by the
    // board itself; only a serial line has a carrier to test before it opens.
    if (!onStreamLine(s) && !door.line->carrierPresent()) s.localMode = true;
    s.firstName = door.config.sysopFirstName;
    s.lastName = door.config.sysopLastName;
}

void takeLineSpeed(Door& door) {
    const double speed = numericValue(door.session.connectSpeed);
    door.session.lineSpeed = static_cast<int32_t>(roundToInteger(speed, INT32_MIN, INT32_MAX));
    if (speed < 1) door.session.localMode = true;
}

// COM0 is the local workstation, unless /H=n names the caller's line.
void localWorkstationNotice(Door& door) {
    if (door.session.portName != "COM0" || door.session.handleGiven) return;
    LocalScreen& screen = door.platform.console.screen();
    screen.clear();
    screen.setCursor(12, 30);
    screen.write("LOCAL WORKSTATION MODE");
    door.platform.console.present();
    door.platform.clock.pauseTicks(2);  // a short pause, well under a second
    door.session.localMode = true;
}

void chooseCommMode(Door& door) {
    DoorSession& s = door.session;
    s.commMode = s.localMode      ? CommMode::Local
                 : s.fossilDriver ? CommMode::Fossil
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
    capitaliseName(door.session.firstName);
    capitaliseName(door.session.lastName);
    door.session.startTime = door.platform.clock.timeText();
    if (door.session.localMode || door.session.localDisplay != 0) drawStatusLine(door);
}

}  // namespace tarnwell
