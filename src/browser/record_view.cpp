/*
 * Draws a record on the screen as its layout file describes. recordView reads the layout entry by
 * entry; an entry with field 0 is a fixed label, and the others go through showField, which
 * fetches the stored text, prepares dates and memos, and lets placeText print and wrap it.
 * door.browse carries the state between the steps and between displays: the current record, the
 * last status, and how many lines each field entry took, so that a shorter text can wipe what a
 * longer one left behind.
 */
#include "browser/record_view.h"

#include <algorithm>

#include "browser/database_damage.h"
#include "common/basic_text.h"
#include "common/text_reader.h"
#include "dbase/dbase_status.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

// Values of door.fields.typeCode that showField treats specially; text of other types is shown as
// stored.
constexpr int kDateTypeCode = 3;
constexpr int kMemoTypeCode = 5;

// Layout numbers are 16-bit whole numbers, as the sysop's tools wrote them;
// larger values are taken as the largest, so that positions computed from
// them cannot overflow.
int layoutNumber(TextReader& reader) {
    return static_cast<int>(roundToInteger(reader.readNumber(), -32768, 32767));
}

}  // namespace

LayoutEntry readLayoutEntry(TextReader& reader) {
    LayoutEntry entry;
    // Taken before the reads below, which move the reader on. The order of the reads is the order
    // of the items in the file: field, row, column, label.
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

namespace {

// A text at column c takes the columns c to c + length - 1. The sum is made in double because a
// layout column may be negative, and adding that to a size_t would wrap round.
bool fits(int column, size_t length) {
    return static_cast<double>(column) + static_cast<double>(length) <= kLastTextColumn + 1;
}

// The field number comes from the layout file and can lie anywhere in the 16-bit range, so it is
// checked before it is used as an index; 0 stands for no special type.
int typeCodeOf(const Door& door, int field) {
    return field >= 1 && field <= kMaxFields ? door.fields.typeCode[field] : 0;
}

// The stored text of a field of currentRecord, raw; the status of the last
// operation goes to lastStatus.
std::string readFieldText(Door& door, int field) {
    BrowseState& browse = door.browse;
    const int table = door.database.tableHandle;
    // Views into the table's read buffer: only the field is copied.
    std::string_view record;
    std::string_view text;
    browse.lastStatus = tableStatus(
        door, door.dbase.ViewRecord(table, browse.currentRecord, record), browse.currentRecord);
    // A field number out of range yields empty text and an error status, so showField still prints
    // the label.
    if (field < 1 || field > kMaxFields) {
        browse.lastStatus = dbase_status::kNoSuchField;
        return std::string();
    }
    browse.lastStatus = door.dbase.ViewField(table, field, record, text);
    return std::string(text);
}

// The label and the memo text, or the label alone when the memo has no text;
// either way the display does not count as failed.
std::string memoTextToShow(Door& door, const std::string& label, const std::string& fieldText) {
    std::string memo;
    const int status =
        memoStatus(door, door.dbase.GetMemo(door.database.memoHandle, fieldText, memo), fieldText);
    door.browse.lastStatus = 0;
    if (status != 0) return label;
    return label + trimBlanks(removeLineBreaks(std::move(memo)));
}

void blankSurplusLines(Door& door, const LayoutEntry& entry, const PlacedText& placed,
                       int previousCount) {
    if (placed.lineCount >= previousCount) return;
    const int width = 80 - entry.column;
    if (width <= 0) return;
    // The rows the earlier text reached, capped at the last record row. If it took 4 lines from
    // row 5 (5 to 8) and the new one ends on row 6, rows 7 and 8 are blanked.
    const int lastRow = std::min(entry.row + previousCount - 1, kLastRecordRow);
    for (int row = placed.lastRow + 1; row <= lastRow; ++row) {
        printAt(door, row, entry.column, std::string(static_cast<size_t>(width), ' '));
    }
}

void showField(Door& door, const LayoutEntry& entry, int fieldEntry) {
    const int typeCode = typeCodeOf(door, entry.field);
    std::string text = readFieldText(door, entry.field);
    if (typeCode == kDateTypeCode) text = formatDate(text);
    const bool memo = typeCode == kMemoTypeCode;
    text = memo ? memoTextToShow(door, entry.label, text) : entry.label + text;
    // The label's length is the indent for continuation lines, which keeps wrapped text clear of
    // the label.
    const PlacedText placed =
        placeText(door, std::move(text), entry.row, entry.column, entry.label.size(), memo);
    // Field entries are numbered from 1. Those past the end of the count array are still shown,
    // but no line count is kept for them and no old lines are wiped.
    if (fieldEntry > kMaxFields) return;
    FieldLineCount& counts = door.browse.fieldLineCounts[fieldEntry];
    blankSurplusLines(door, entry, placed, counts.previous);
    // Stored only after the wiping above, which needs the count of the previous display.
    counts.current = placed.lineCount;
    counts.previous = placed.lineCount;
}

}  // namespace

// Turns "19870412" into "04/12/87". Short input is padded to 8 characters first, so the pieces can
// be cut without a range error; a date whose month starts with a blank becomes 8 blanks, the same
// width as a real one.
std::string formatDate(std::string_view stored) {
    std::string date(stored.substr(0, 8));
    date.resize(8, ' ');
    const std::string result =
        date.substr(4, 2) + "/" + date.substr(6, 2) + "/" + date.substr(2, 2);
    return result[0] == ' ' ? std::string(8, ' ') : result;
}

std::string removeLineBreaks(std::string text) {
    for (;;) {
        bool found = false;
        // Each pass removes the first of either mark and puts nothing in its place; the passes go
        // on until neither is left.
        for (const char mark : {'\x8d', '\r'}) {
            const size_t at = text.find(mark);
            if (at == std::string::npos) continue;
            text.erase(at, 2);  // the return and the byte after it, if any
            found = true;
        }
        if (!found) return text;
    }
}

PlacedText placeText(Door& door, std::string text, int row, int column, size_t labelLength,
                     bool memo) {
    PlacedText placed;
    placed.lastRow = row;
    // Blanks are given up only when the text is too long: first all leading ones, then trailing
    // ones until it fits.
    if (!fits(column, text.size())) {
        text = trimLeadingBlanks(text);
        while (!fits(column, text.size()) && !text.empty() && text.back() == ' ') text.pop_back();
    }
    if (fits(column, text.size())) {
        if (row > kLastRecordRow) return placed;
        if (memo) {
            // Fills a one-line memo up to the last text column, so that it covers a longer text
            // shown there before.
            const long padding = kLastTextColumn + 1 - column - static_cast<long>(text.size());
            if (padding > 0) text.append(static_cast<size_t>(padding), ' ');
        }
        printAt(door, row, column, text);
        return placed;
    }
    int current = column;
    while (!fits(current, text.size())) {
        const long room = kLastTextColumn + 1 - current;
        const size_t window = static_cast<size_t>(std::max(room, 0L));
        const size_t blank = text.substr(0, window).rfind(' ');
        // No blank in the room left: break the word at the column limit
        // (at least one character, so that the wrap always progresses).
        const size_t take = blank != std::string::npos ? blank + 1 : std::max<size_t>(window, 1);
        printAt(door, row, current, text.substr(0, take));
        text.erase(0, take);
        ++placed.lineCount;
        placed.lastRow = row;
        ++row;
        // Text that would go below the last record row is dropped; lastRow still names the last
        // row printed.
        if (row > kLastRecordRow) return placed;
        // With a label of 7 characters at column 10, continuation lines start at column 17.
        current = column + static_cast<int>(labelLength);
    }
    printAt(door, row, current, text);
    placed.lastRow = row;
    return placed;
}

bool recordView(Door& door) {
    // After a failed operation nothing is drawn and false is returned. Failures of single fields
    // further down do not change the result; they show only in lastStatus.
    if (door.browse.lastStatus != 0) return false;
    const std::string& name = door.database.displayLayoutFile;
    door.session.currentFile = name;
    TextReader reader(door.platform.files.readFile(name));
    door.browse.layoutLineCount = 0;
    int fieldEntry = 0;
    while (!reader.atEndOfEntries()) {
        const LayoutEntry entry = readLayoutEntry(reader);
        if (entry.field == 0) {
            printAt(door, entry.row, entry.column, entry.label);
        } else {
            // Only entries with a field advance this number, so a field keeps its slot in
            // fieldLineCounts however many labels stand before it.
            showField(door, entry, ++fieldEntry);
        }
        ++door.browse.layoutLineCount;
    }
    return true;
}

}  // namespace tarnwell
