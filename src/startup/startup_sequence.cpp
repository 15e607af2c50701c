#include "startup/startup_sequence.h"

#include <string>
#include <utility>

#include "common/basic_text.h"
#include "common/version.h"
#include "doorfiles/command_line.h"
#include "doorfiles/config_file.h"
#include "doorfiles/door_switches.h"
#include "doorfiles/line_plan.h"
#include "errors/error_trap.h"
#include "errors/exits.h"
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
    note += " ignored (the door's own are " + doorSwitchNames() + ")";
    door.trap.notices.push_back(note);
}

// Entry i is i with bits 0 and 2 exchanged: ANSI colour numbers have red in
// bit 0 and blue in bit 2, the local screen's the other way round.
void buildColourMap(Door& door) {
    for (int i = 0; i < 32; ++i) {
        door.colourMap[i] = (i & ~5) | ((i & 1) << 2) | ((i & 4) >> 2);
    }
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

// What the line plan is made from as start-up knows it: item 4 and the
// command line, and once it is read the drop file's facts.
LineFacts lineFactsOf(const Door& door, const StartupFacts& facts, bool dropFileRead) {
    LineFacts line;
    line.portSetting = door.config.portSetting;
    line.switches = facts.switches;
    if (dropFileRead) {
        line.dropFile = facts.dropFileLine;
        line.connectSpeed = door.session.caller.connectSpeed;
        line.callerIsSysop = door.session.caller.firstName == "SYSOP";
    }
    return line;
}

// The plan becomes the facts' and the session's line (the one the caller's
// line is made from).
void takeLinePlan(Door& door, StartupFacts& facts, LinePlan plan) {
    door.session.lineSpec = plan.line;
    door.session.linePlanned = true;
    facts.plan = std::move(plan);
}

// The plan once the drop file is read. For the sysop at the board on a
// serial line it depends on the carrier, which is asked of the driver only
// then (on a COM port that opens the device for the moment).
LinePlan planWithDropFile(Door& door, const StartupFacts& facts) {
    LineFacts line = lineFactsOf(door, facts, true);
    LinePlan plan = planCallerLine(line);
    if (plan.asksCarrier) {
        line.driverCarrier = door.line->carrierPresent();
        plan = planCallerLine(line);
    }
    return plan;
}

// A caller named SYSOP is the sysop at the board: the configured sysop name
// replaces it.
void takeSysopName(Door& door) {
    Caller& caller = door.session.caller;
    if (caller.firstName != "SYSOP") return;
    caller.firstName = door.config.sysopFirstName;
    caller.lastName = door.config.sysopLastName;
}

// COM0 is the local workstation (see LinePlan::localWorkstation).
void showLocalWorkstationNotice(Door& door) {
    LocalScreen& screen = door.platform.console.screen();
    screen.clear();
    screen.setCursor(12, 30);
    screen.write("LOCAL WORKSTATION MODE");
    door.platform.console.present();
    door.platform.clock.pauseTicks(2);  // a short pause, well under a second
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

CommandLine readCommandLine(Door& door, std::string_view commandTail) {
    door.trap.armed = true;
    door.session.title = std::string("Tarnwell ") + kVersion;
    door.output.printRow = 0;
    door.output.printColumn = 0;
    door.controls = ControlStrings{};
    CommandLine switches = parseCommandLine(door, commandTail);
    noteUnknownSwitches(door, commandTail);
    return switches;
}

void openLine(Door& door) {
    std::unique_ptr<CallerLine> line = makeCallerLine(door);
    line->open(door);
    door.line = std::move(line);
}

void runStartup(Door& door, StartupInputs inputs) {
    StartupFacts facts;
    facts.switches = readCommandLine(door, inputs.commandTail);
    readConfig(door, std::move(inputs.configText));
    // /D= names the drop file in place of item 3, for every step after.
    door.session.dropFilePath = dropFilePathOf(door.config, facts.switches);
    {
        ScopeGuard scope(door, ErrorScope::PcBoard);
        takeLinePlan(door, facts, planCallerLine(lineFactsOf(door, facts, false)));  // the driver
        startFossil(door);
        installCallerLine(door);  // a local line until the line mode is chosen
    }
    readDropFile(door, facts, std::move(inputs.firstLookDropFile));

    ScopeGuard scope(door, ErrorScope::Rbbs);
    splitName(door);
    door.time.warningThreshold = 5;
    door.controls = ControlStrings{};
    LinePlan plan = planWithDropFile(door, facts);
    takeSysopName(door);
    if (plan.localWorkstation) showLocalWorkstationNotice(door);
    takeLinePlan(door, facts, std::move(plan));
    door.session.caller.connectSpeed = facts.plan.connectSpeed;
    door.session.localMode = facts.plan.line.commMode == CommMode::Local;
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
