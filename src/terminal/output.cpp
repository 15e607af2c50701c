#include "terminal/output.h"

#include <string>

#include "errors/exits.h"
#include "supervision/status_line.h"
#include "supervision/sysop_keys.h"
#include "supervision/time_limit.h"
#include "terminal/line.h"

namespace tarnwell {

namespace {

bool localMirror(const Door& door) {
    return door.session.localMode || door.session.localDisplay == -1;
}

bool positioned(const Door& door) {
    return door.output.printRow != 0 && door.output.printColumn != 0;
}

}  // namespace

void localWrite(Door& door, std::string_view text) {
    door.platform.console.screen().write(text);
    door.platform.console.present();
}

void localLine(Door& door, std::string_view text) {
    LocalScreen& screen = door.platform.console.screen();
    screen.write(text);
    screen.newLine();
    door.platform.console.present();
}

void printOutput(Door& door, std::string_view text, bool lineEnd) {
    ScopeGuard scope(door, ErrorScope::Session);
    serviceSysopKeys(door);
    OutputState& out = door.output;
    out.lastOutput = std::string(text);
    if (door.session.ansiOutput) applyColour(door);

    if (localMirror(door)) {
        LocalScreen& screen = door.platform.console.screen();
        if (positioned(door)) screen.setCursor(out.printRow, out.printColumn);
        screen.write(text);
        if (lineEnd) screen.newLine();
        door.platform.console.present();
    }

    if (door.session.commMode != CommMode::Local) {
        if (positioned(door)) {
            sendRaw(door, "\x1b[" + std::to_string(out.printRow) + ";" +
                              std::to_string(out.printColumn) + "H");
        }
        if (lineEnd) {
            sendLine(door, text);
        } else {
            sendRaw(door, text);
        }
        if (door.session.ansiOutput) sendRaw(door, door.controls.ansiReset);
        if (lineEnd) sendRaw(door, door.controls.lf);
        checkCarrier(door);
    }
    afterOutput(door);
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
    if (out.foreground == out.background) {
        out.background = 0;
        if (out.foreground == 0) out.foreground = 7;
    }
    const int index = out.foreground + (out.blink ? 16 : 0);
    door.platform.console.screen().setColours(door.colourMap[index & 31],
                                              door.colourMap[out.background & 31]);
    if (door.session.localMode) {
        out.blink = false;
        return;
    }
    std::string sequence = "\x1b[3" + std::to_string(out.foreground & 7) + ";4" +
                           std::to_string(out.background & 7);
    if (out.blink) sequence += ";5";
    sequence += "m";
    switch (door.session.commMode) {
        case CommMode::ComDevice:
            sendRaw(door, sequence);
            break;
        case CommMode::Fossil:
            // One block, without the carrier and time checks of sendRaw.
            door.platform.fossil.writeBlock(door.session.fossilPort, sequence);
            break;
        case CommMode::Local:
            break;
    }
    out.blink = false;
}

void clearScreen(Door& door) {
    ScopeGuard scope(door, ErrorScope::Session);
    serviceSysopKeys(door);
    door.session.currentFile = "Clear Screen";
    checkCarrier(door);
    if (door.session.commMode != CommMode::Local) sendLine(door, "\x1b[2J");
    if (door.session.localMode || door.session.localDisplay != 0) {
        door.platform.console.screen().clear();
        drawStatusLine(door);
        door.platform.console.present();
    }
}

}  // namespace tarnwell
