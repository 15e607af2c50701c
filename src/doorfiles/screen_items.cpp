/*
 * Reads row, column and text in turn until no entries are left. The end test follows the first
 * item, so an empty text throws instead of giving an empty list.
 */
#include "doorfiles/screen_items.h"

#include <utility>

#include "common/basic_text.h"
#include "common/text_reader.h"

namespace tarnwell {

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

}  // namespace tarnwell
