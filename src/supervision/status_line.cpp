#include "supervision/status_line.h"

#include <string>

namespace tarnwell {

namespace {

// The name's columns: 1 to 34, so that the title always starts at column 35.
constexpr size_t kNameWidth = 34;

// Writes blanks up to the column; from beyond it, a line end comes first.
void moveToColumn(LocalScreen& screen, int column) {
    if (screen.cursorColumn() > column) {
        screen.newLine();
    }
    if (screen.cursorColumn() < column) {
        screen.write(std::string(column - screen.cursorColumn(), ' '));
    }
}

}  // namespace

void drawStatusLine(Door& door) {
    LocalScreen& screen = door.platform.console.screen();
    const DoorSession& s = door.session;
    // The session's text goes on where it was: the line is drawn aside.
    const int row = screen.cursorRow();
    const int column = screen.cursorColumn();
    // The local screen's own colour numbers: light cyan on blue.
    screen.setColours(11, 1);
    screen.setCursor(25, 1);
    screen.write((s.caller.firstName + " " + s.caller.lastName).substr(0, kNameWidth));
    moveToColumn(screen, 35);
    screen.write(s.title);
    moveToColumn(screen, 55);
    screen.write("Node: " + s.caller.nodeNumber);
    moveToColumn(screen, 70);
    screen.write(s.startTime + "  ");
    screen.setColours(7, 0);
    screen.setCursor(row, column);
    door.platform.console.present();
}

}  // namespace tarnwell
