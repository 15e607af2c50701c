#include "doorfiles/layout_file.h"

#include <utility>

#include "common/basic_text.h"

namespace tarnwell {

namespace {

// Layout numbers are 16-bit whole numbers, as the sysop's tools wrote them;
// larger values are taken as the largest, so that positions computed from
// them cannot overflow.
int layoutNumber(TextReader& reader) {
    return static_cast<int>(roundToInteger(reader.readNumber(), -32768, 32767));
}

}  // namespace

LayoutEntry readLayoutEntry(TextReader& reader) {
    LayoutEntry entry;
    entry.line = reader.lineOfNextEntry();
    entry.field = layoutNumber(reader);
    entry.row = layoutNumber(reader);
    entry.column = layoutNumber(reader);
    entry.label = reader.readItem();
    return entry;
}

std::vector<LayoutEntry> readLayoutEntries(std::string content) {
    TextReader reader(std::move(content));
    std::vector<LayoutEntry> entries;
    while (!reader.atEndOfEntries()) entries.push_back(readLayoutEntry(reader));
    return entries;
}

}  // namespace tarnwell
