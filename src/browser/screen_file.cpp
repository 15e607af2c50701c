#include "browser/screen_file.h"

#include <vector>

#include "common/basic_text.h"
#include "common/text_reader.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

std::vector<ScreenItem> readScreenFile(Door& door, const std::string& name) {
    door.session.currentFile = name;
    return readScreenItems(door.platform.files.readFile(name));
}

}  // namespace

std::vector<ScreenItem> readScreenItems(std::string content) {
    TextReader reader(std::move(content));
    std::vector<ScreenItem> items;
    do {
        ScreenItem item;
        item.line = reader.lineOfNextEntry();
        item.row = roundToInt(reader.readNumber());
        item.column = roundToInt(reader.readNumber());
        item.text = reader.readItem();
        items.push_back(std::move(item));
    } while (!reader.atEndOfEntries());
    return items;
}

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
