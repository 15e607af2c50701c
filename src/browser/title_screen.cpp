#include "browser/title_screen.h"

#include <string>
#include <vector>

#include "browser/screen_file.h"
#include "common/text_reader.h"
#include "common/time_of_day.h"
#include "terminal/carrier.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

constexpr int kCreditRow = 22;

// At least one line; an empty title file is a file error for the trap.
std::vector<std::string> readTitleFile(Door& door) {
    const std::string& name = door.config.titleScreenFile;
    door.session.currentFile = name;
    return readTitleLines(door.platform.files.readFile(name));
}

// Lines beyond the 22th are not shown, so the first line never goes above
// row 1.
void showTitleLines(Door& door, std::vector<std::string> lines) {
    if (lines.size() > static_cast<size_t>(kTitleRows)) lines.resize(kTitleRows);
    const int count = static_cast<int>(lines.size());
    const int top = (24 - count) / 2;
    for (int i = 0; i < count; ++i) printAt(door, top + i, 1, lines[i]);
}

void printCentred(Door& door, int row, std::string_view text) {
    printAt(door, row, centredColumn(40, text.size()), text);
}

void showCredits(Door& door) {
    printCentred(door, kCreditRow,
                 "This door brought to you through:  Tarnwell, THE  Remote dBASE Solution");
    pauseSeconds(door, 3);
    printAt(door, kCreditRow, 1, door.controls.blankLine);
    printCentred(door, kCreditRow, "Support your Sysop:  Subscribe to this BBS today!");
}

}  // namespace

Screen titleScreen(Door& door) {
    clearScreen(door);
    showTitleLines(door, readTitleFile(door));
    showCredits(door);
    printCentred(door, 24, "<Press enter to continue>");
    readLine(door);
    clearScreen(door);
    return Screen::SearchMenu;
}

}  // namespace tarnwell
