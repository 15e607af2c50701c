#include "terminal/output.h"

#include <string>

#include "terminal/carrier.h"
#include "terminal/line.h"
#include "terminal/local_keys.h"
#include "terminal/local_output.h"

namespace tarnwell {

namespace {

// A 0 in either one means no position, so row 5 with column 0 prints at the cursor.
bool positioned(const Door& door) {
    return door.output.printRow != 0 && door.output.printColumn != 0;
}

// The text as the caller's terminal is to take it. A prompt ends with the
// local erase, whose character 29 only the local screen reads as a cursor
// left (an ANSI terminal ignores it, and a board that turns code page 437
// into UTF-8 shows it as a glyph): the caller gets, in place of each 29, the
// cursor-left its terminal knows, so that its cursor lands where the local
// screen's does.
std::string callerText(const Door& door, std::string_view text) {
    const std::string& erase = door.controls.localErase;
    if (!text.ends_with(erase)) return std::string(text);
    const std::string left = door.session.ansiOutput ? "\x1b[D" : "\b";
    std::string sent(text.substr(0, text.size() - erase.size()));
    for (const char c : erase) sent += c == '\x1d' ? left : std::string(1, c);
    return sent;
}

}  // namespace

void printOutput(Door& door, std::string_view text, bool lineEnd) {
    ScopeGuard scope(door, ErrorScope::Session);
    serviceSysopKeys(door);
    OutputState& out = door.output;
    out.lastOutput = std::string(text);
    if (door.session.ansiOutput) applyColour(door);

    if (mirrorsLocally(door)) {
        LocalScreen& screen = door.platform.console.screen();
        if (positioned(door)) screen.setCursor(out.printRow, out.printColumn);
        screen.write(text);
        if (lineEnd) screen.newLine();
        door.platform.console.present();
    }

    if (door.line->remote()) {
        if (positioned(door)) {
            sendRaw(door, "\x1b[" + std::to_string(out.printRow) + ";" +
                              std::to_string(out.printColumn) + "H");
        }
        const std::string sent = callerText(door, text);
        if (lineEnd) {
            sendLine(door, sent);
        } else {
            sendRaw(door, sent);
        }
        if (door.session.ansiOutput) sendRaw(door, door.controls.ansiReset);
        if (lineEnd) sendRaw(door, door.controls.lf);
        checkCarrier(door);
    }
    if (door.hooks.afterOutput) door.hooks.afterOutput(door);
}

void printLine(Door& door, std::string_view text) {
    ScopeGuard scope(door, ErrorScope::PrintLineWrapper);
    printOutput(door, text, true);
    door.output.printRow = 0;
    door.output.printColumn = 0;
}

void printText(Door& door, std::string_view text) {
    ScopeGuard scope(door, ErrorScope::PrintTextWrapper);
    printOutput(door, text, false);
    door.output.printRow = 0;
    door.output.printColumn = 0;
}

void printAt(Door& door, int row, int column, std::string_view text) {
    door.output.printRow = row;
    door.output.printColumn = column;
    printText(door, text);
}

void applyColour(Door& door) {
    OutputState& out = door.output;
    // Equal colours would hide the text: 4 on 4 becomes 4 on 0, and 0 on 0 becomes 7 on 0.
    if (out.foreground == out.background) {
        out.background = 0;
        if (out.foreground == 0) out.foreground = 7;
    }
    // Blink selects the upper half of the map: foreground 4 uses entry 4, or 20 when blinking. The
    // mask keeps the index within 0 to 31.
    const int index = out.foreground + (out.blink ? 16 : 0);
    door.platform.console.screen().setColours(door.colourMap[index & 31],
                                              door.colourMap[out.background & 31]);
    if (door.session.localMode) {
        out.blink = false;
        return;
    }
    // The masks keep the codes within 30-37 and 40-47; a blinking 7 on 1 gives ESC [37;41;5m.
    std::string sequence = "\x1b[3" + std::to_string(out.foreground & 7) + ";4" +
                           std::to_string(out.background & 7);
    if (out.blink) sequence += ";5";
    sequence += "m";
    // One send, without the checks that follow the FOSSIL driver's other
    // writes: the print that set the colour does them.
    door.line->send(sequence);
    out.blink = false;
}

void clearScreen(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    serviceSysopKeys(door);
    door.session.currentFile = "Clear Screen";
    checkCarrier(door);
    sendLine(door, "\x1b[2J");
    // Wider than mirrorsLocally: a localDisplay of 1 clears the local screen too, though prints
    // are not mirrored there.
    if (door.session.localMode || door.session.caller.localDisplay != 0) {
        door.platform.console.screen().clear();
        if (door.hooks.statusLine) door.hooks.statusLine(door);
        door.platform.console.present();
    }
}

}  // namespace tarnwell
