#include "browser/screen_file.h"

#include <vector>

#include "common/basic_text.h"
#include "common/text_reader.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

struct ScreenItem {
    int row = 0;
    int column = 0;
    std::string text;
};

std::vector<ScreenItem> readScreenItems(Door& door, const std::string& name) {
    door.session.currentFile = name;
    TextReader reader(door.platform.files.readFile(name));
    std::vector<ScreenItem> items;
    do {
        ScreenItem item;
        item.row = roundToInt(reader.readNumber());
        item.column = roundToInt(reader.readNumber());
        item.text = reader.readItem();
        items.push_back(std::move(item));
    } while (!reader.atEndOfEntries());
    return items;
}

}  // namespace

void showScreenFile(Door& door, const std::string& name) {
    // All items are read before the first is printed, so a faulty file
    // draws nothing.
    for (const ScreenItem& item : readScreenItems(door, name)) {
        printAt(door, item.row, item.column, item.text);
    }
}

int centredColumn(int centre, size_t length) {
    return roundToInt(centre - static_cast<double>(length) / 2);
}

}  // namespace tarnwell
