// Display layout files: the entries of field number, row, column and label
// that lay out one record on the caller's screen.
#pragma once

#include <string>
#include <vector>

#include "common/text_reader.h"

namespace tarnwell {

// The last column a field's text may reach, and the last row of the record.
constexpr int kLastTextColumn = 77;
constexpr int kLastRecordRow = 22;

// One entry of a display layout file: field number (0 for a text-only
// entry), row, column and label, and the line where the entry starts.
struct LayoutEntry {
    int field = 0;
    int row = 0;
    int column = 0;
    std::string label;
    size_t line = 0;
};

// Reads the next entry of a layout file. Throws RunTimeError 62 when the
// text ends inside it.
LayoutEntry readLayoutEntry(TextReader& reader);

// Every entry of a layout file's text, read as recordView reads them (an
// empty text has none).
std::vector<LayoutEntry> readLayoutEntries(std::string content);

}  // namespace tarnwell
