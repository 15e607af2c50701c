#include "terminal/input.h"

#include <algorithm>

#include "common/basic_text.h"
#include "terminal/caller_wait.h"
#include "terminal/carrier.h"
#include "terminal/line.h"
#include "terminal/local_keys.h"
#include "terminal/local_output.h"
#include "terminal/output.h"
#include "terminal/session_clock.h"

namespace tarnwell {

namespace {

constexpr size_t kMaxLineLength = 255;

// Backspace (8) and 7 rub out, and so does DEL (127), which the Backspace key
// of today's terminals sends (Linux console, xterm, PuTTY, telnet clients):
// nobody can type it as a letter there.
bool isRubOut(char c) { return c == 8 || c == 7 || c == 127; }

void rubOut(Door& door) {
    InputState& in = door.input;
    if (in.inputLine.empty()) return;
    in.inputLine.pop_back();
    localWrite(door, door.controls.localErase);
    sendRaw(door, door.controls.remoteErase);
}

void echo(Door& door, const std::string& c) {
    if (mirrorsLocally(door)) localWrite(door, c);
    sendRaw(door, c);
}

// How long readLine may sleep when nothing waits: for a remote caller until
// the second in which the idle deadline has passed; nothing else of the
// clock matters while a line is typed (the time limit is looked at after
// output).
std::chrono::milliseconds idleWaitLimit(Door& door) {
    if (door.session.localMode) return kLongestWait;
    return std::min(kLongestWait, untilPassed(door, door.input.idleDeadline));
}

// Moves everything from the first ";" on into typeAhead, each ";" there
// becoming an Enter, with one more Enter at the end.
void stackCommands(Door& door) {
    InputState& in = door.input;
    const size_t semicolon = in.inputLine.find(';');
    if (semicolon == std::string::npos) return;
    std::string rest = in.inputLine.substr(semicolon + 1);
    in.inputLine.resize(semicolon);
    for (char& c : rest) {
        if (c == ';') c = '\r';
    }
    in.typeAhead += rest;
    in.typeAhead += '\r';
}

}  // namespace

std::string nextChar(Door& door) {
    InputState& in = door.input;
    if (!in.typeAhead.empty()) {
        std::string c = in.typeAhead.substr(0, 1);
        in.typeAhead.erase(0, 1);
        return c;
    }
    checkCarrier(door);
    std::string key = takeLocalKey(door);
    if (!key.empty()) return key;
    if (const auto byte = receiveFromLine(door)) return std::string(1, *byte);
    return {};
}

std::string readLine(Door& door) {
    ScopeGuard wrapper(door, ErrorScope::ReadLineWrapper);
    ScopeGuard scope(door, ErrorScope::Session);
    InputState& in = door.input;
    in.inputLine.clear();
    in.idleDeadline = sessionSeconds(door) + numericValue(door.config.idleMinutes) * 60;
    for (;;) {
        if (!door.session.localMode && sessionSeconds(door) > in.idleDeadline) {
            printLine(door, "NO INPUT IN " + door.config.idleMinutes +
                                " MINUTES! YOU'RE LOGGED OFF!");
            if (door.hooks.idleTimeout) door.hooks.idleTimeout(door);
            throw ProgramEnd{};
        }
        const std::string c = nextChar(door);
        if (c.empty()) {
            waitForCallerOrKey(door, idleWaitLimit(door));
            continue;
        }
        if (c[0] == '\r') {
            printOutput(door, "", true);
            break;
        }
        if (isRubOut(c[0])) {
            rubOut(door);
            continue;
        }
        if (static_cast<unsigned char>(c[0]) < 32) continue;
        echo(door, c);
        if (in.inputLine.size() >= kMaxLineLength) continue;
        in.inputLine += c;
        door.output.lastOutput = c;
        checkCarrier(door);
    }
    stackCommands(door);
    return in.inputLine;
}

}  // namespace tarnwell
