#include "browser/screen_file.h"

#include <vector>

#include "common/basic_text.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

std::vector<ScreenItem> readScreenFile(Door& door, const std::string& name) {
    door.session.currentFile = name;
    return readScreenItems(door.platform.files.readFile(name));
}

}  // namespace

void showScreenFile(Door& door, const std::string& name) {
    // All items are read before the first is printed, so a faulty file
    // draws nothing.
    for (const ScreenItem& item : readScreenFile(door, name)) {
        printAt(door, item.row, item.column, item.text);
    }
}

int centredColumn(int centre, size_t length) {
    return roundToInt(centre - static_cast<double>(length) / 2);
}

}  // namespace tarnwell
