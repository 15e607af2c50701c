#include "supervision/sysop_keys.h"

#include <cmath>

#include "common/basic_text.h"
#include "supervision/status_line.h"
#include "terminal/caller_wait.h"
#include "terminal/carrier.h"
#include "terminal/line.h"
#include "terminal/output.h"
#include "terminal/session_clock.h"

namespace tarnwell {

namespace {

constexpr char kEscape = 27;
constexpr double kIdleAfterChatSeconds = 240;

bool isKey(const std::string& key, char scanCode) {
    return key.size() == 2 && key[0] == '\0' && key[1] == scanCode;
}

// Runs the handler for a function key; false when the key is no sysop key.
bool serveFunctionKey(Door& door, const std::string& key) {
    SysopKeyState& keys = door.sysopKeys;
    struct Handler {
        char scanCode;
        bool SysopKeyState::*running;
        void (*run)(Door&);
    };
    static constexpr Handler kHandlers[] = {
        {scan::kF8, &SysopKeyState::forceOffRunning, sysopForceOff},
        {scan::kF9, &SysopKeyState::snoopRunning, toggleSnoop},
        {scan::kF10, &SysopKeyState::chatRunning, sysopChat},
    };
    for (const Handler& handler : kHandlers) {
        if (!isKey(key, handler.scanCode)) continue;
        if (keys.*handler.running) return true;  // not started twice; the key is dropped
        // The handler's prints must not take over the position that the
        // interrupted print set up.
        const int row = door.output.printRow;
        const int column = door.output.printColumn;
        door.output.printRow = door.output.printColumn = 0;
        keys.*handler.running = true;
        struct Reset {
            Door& door;
            bool SysopKeyState::*running;
            int row, column;
            ~Reset() {
                door.sysopKeys.*running = false;
                door.output.printRow = row;
                door.output.printColumn = column;
            }
        } reset{door, handler.running, row, column};
        handler.run(door);
        return true;
    }
    return false;
}

// The next key for a running handler's own input, straight from the
// keyboard: keys queued for the caller before the function key stay theirs.
std::string takeHandlerKey(Door& door) {
    std::string key = door.platform.console.readKey();
    if (key.empty()) return key;
    if (serveSysopKey(door, key)) return {};
    return key;
}

// The sysop's answer to the F8 question, typed at the local keyboard and
// ended by Enter; the caller's line is not read meanwhile.
std::string readSysopAnswer(Door& door) {
    std::string answer;
    for (;;) {
        const std::string key = takeHandlerKey(door);
        if (key.empty()) {
            // A caller who hangs up while the sysop ponders does not keep the
            // node busy.
            checkCarrier(door);
            waitForKey(door);
            continue;
        }
        const char c = key[0];
        if (c == '\r') break;
        if (c == 8) {
            if (!answer.empty()) {
                answer.pop_back();
                localWrite(door, door.controls.localErase);
            }
            continue;
        }
        if (static_cast<unsigned char>(c) < 32) continue;
        answer += c;
        localWrite(door, key);
    }
    door.platform.console.screen().newLine();
    door.platform.console.present();
    return trimLeadingBlanks(answer);
}

// One character of the chat, from either side: shown locally (a CR ends the
// local line) and sent to the caller, with LF after CR; 8 rubs out.
void chatCharacter(Door& door, const std::string& c) {
    const bool remote = door.line->remote();
    if (c[0] == 8) {
        localWrite(door, door.controls.localErase);
        if (remote) sendRaw(door, door.controls.remoteErase);
    } else {
        localWrite(door, c);
        if (remote) sendRaw(door, c);
    }
    if (c[0] == '\r' && remote) sendRaw(door, door.controls.lf);
}

}  // namespace

bool serveSysopKey(Door& door, const std::string& key) {
    return door.sysopKeys.enabled && serveFunctionKey(door, key);
}

void sysopForceOff(Door& door) {
    const double left = minutesLeft(door);
    localWrite(door, "Minutes till user forced off? [" + numberItem(left) + "] " + "? ");
    const std::string answer = readSysopAnswer(door);
    if (answer.empty()) return;
    const double minutes = numericValue(answer);
    printLine(door, "YOU MUST BE OFF in" + numberText(minutes) + " minutes!");
    printLine(door, "Please complete what you are doing within that time");
    door.session.endTime = sessionSeconds(door) + minutes * 60;
    if (door.time.warningThreshold < 5) door.time.warningThreshold = 5;
    printLine(door, "");
    door.input.inputLine.clear();
    door.input.typeAhead.clear();
}

void toggleSnoop(Door& door) {
    if (door.session.localMode) return;
    LocalScreen& screen = door.platform.console.screen();
    if (door.session.caller.localDisplay != -1) {
        screen.hideCursor();
        screen.setCursor(24, 1);
        screen.write("SNOOP ON");
        screen.newLine();
        drawStatusLine(door);
        door.session.caller.localDisplay = ~door.session.caller.localDisplay;
    } else {
        screen.hideCursor();
        door.session.caller.localDisplay = 0;
        screen.clear();
    }
    door.platform.console.present();
}

void sysopChat(Door& door) {
    const double remaining = door.session.endTime - sessionSeconds(door);
    const std::string saved = door.output.lastOutput;
    printOutput(door, "", true);
    printOutput(door, "", true);
    localLine(door, "SysOp - Hit ESC to exit chat mode");
    printOutput(door, "Hello!  This is " + door.config.sysopFirstName + ",", true);

    for (;;) {
        if (const auto byte = receiveFromLine(door)) {
            if (*byte == kEscape) break;
            chatCharacter(door, std::string(1, *byte));
            continue;
        }
        checkCarrier(door);
        const std::string key = takeHandlerKey(door);
        if (key.empty()) {
            waitForCallerOrKey(door);
            continue;
        }
        if (key[0] == kEscape) break;
        chatCharacter(door, key);
    }

    door.session.endTime = sessionSeconds(door) + remaining;
    door.input.idleDeadline = sessionSeconds(door) + kIdleAfterChatSeconds;
    printOutput(door, "", true);
    door.input.inputLine.clear();
    printOutput(door, "Chat mode terminated", true);
    printOutput(door, saved, true);
}

}  // namespace tarnwell
