#include "browser/record_view.h"

#include <algorithm>

#include "browser/database_damage.h"
#include "common/basic_text.h"
#include "common/text_reader.h"
#include "dbase/dbase_status.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

// A text at column c takes the columns c to c + length - 1. The sum is made in double because a
// layout column may be negative, and adding that to a size_t would wrap round.
bool fits(int column, size_t length) {
    return static_cast<double>(column) + static_cast<double>(length) <= kLastTextColumn + 1;
}

FieldType fieldTypeAt(const Door& door, int field) {
    return field >= 1 && field <= kMaxFields ? door.fields.typeCode[field] : FieldType::None;
}

// A field's stored text, raw, and the status of taking it.
struct FieldText {
    std::string text;
    int status = 0;
};

// The text of field `field` of record `recordNumber` as shown, and the
// field's status. A record that cannot be read is a damaged database.
FieldText readFieldText(Door& door, const ChosenSearch& search, double recordNumber, int field) {
    const int table = door.database.tableHandle;
    // Views into the table's read buffer: only the field is copied.
    std::string_view record;
    std::string_view text;
    shownRecordStatus(door, door.dbase.ViewRecord(table, recordNumber, record), recordNumber,
                      search.indexHandle);
    if (field < 1 || field > kMaxFields) return {std::string(), dbase_status::kNoSuchField};
    const int status = door.dbase.ViewField(table, field, record, text);
    return {shownFieldText(text), status};
}

// The label and the memo text, or the label alone when the memo has no text;
// either way the display does not count as failed.
std::string memoTextToShow(Door& door, const std::string& label, const std::string& fieldText) {
    std::string memo;
    const int status =
        memoStatus(door, door.dbase.GetMemo(door.database.memoHandle, fieldText, memo), fieldText);
    if (status != 0) return label;
    return label + trimBlanks(removeLineBreaks(shownFieldText(memo)));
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

// Shows one field entry; returns the status of taking the field (0 for a
// memo field, whatever its memo text).
int showField(Door& door, const ChosenSearch& search, double recordNumber, const LayoutEntry& entry,
              int fieldEntry) {
    const FieldType typeCode = fieldTypeAt(door, entry.field);
    FieldText field = readFieldText(door, search, recordNumber, entry.field);
    std::string text = std::move(field.text);
    if (typeCode == FieldType::Date) text = formatDate(text);
    const bool memo = typeCode == FieldType::Memo;
    const int status = memo ? 0 : field.status;
    text = memo ? memoTextToShow(door, entry.label, text) : entry.label + text;
    const PlacedText placed =
        placeText(door, std::move(text), entry.row, entry.column, entry.label.size(), memo);
    if (fieldEntry > kMaxFields) return status;
    int& previousCount = door.browse.fieldLineCounts[fieldEntry];
    blankSurplusLines(door, entry, placed, previousCount);
    previousCount = placed.lineCount;
    return status;
}

}  // namespace

std::string shownFieldText(std::string_view stored) {
    std::string text(stored);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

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

namespace {

// A hard return (CR LF) ends a paragraph: the words on either side of it are
// kept apart by one blank, unless one of them already has a blank there.
bool hardReturnNeedsBlank(const std::string& text, size_t at) {
    if (at == 0 || at + 2 >= text.size() || text[at + 1] != '\n') return false;
    return text[at - 1] != ' ' && text[at + 2] != ' ';
}

}  // namespace

std::string removeLineBreaks(std::string text) {
    for (;;) {
        bool found = false;
        for (const char mark : {'\x8d', '\r'}) {
            const size_t at = text.find(mark);
            if (at == std::string::npos) continue;
            const bool blank = mark == '\r' && hardReturnNeedsBlank(text, at);
            text.erase(at, 2);  // the return and the byte after it, if any
            if (blank) text.insert(at, 1, ' ');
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

RecordDisplay recordView(Door& door, double recordNumber, const ChosenSearch& search) {
    // A record that cannot be read is never drawn, not even its layout's texts.
    std::string_view record;
    shownRecordStatus(door, door.dbase.ViewRecord(door.database.tableHandle, recordNumber, record),
                      recordNumber, search.indexHandle);
    const std::string& name = search.layoutFile;
    door.session.currentFile = name;
    TextReader reader(door.platform.files.readFile(name));
    RecordDisplay display;
    int fieldEntry = 0;
    while (!reader.atEndOfEntries()) {
        const LayoutEntry entry = readLayoutEntry(reader);
        if (entry.field == 0) {
            printAt(door, entry.row, entry.column, entry.label);
        } else {
            display.status = showField(door, search, recordNumber, entry, ++fieldEntry);
        }
        ++display.layoutLineCount;
    }
    return display;
}

}  // namespace tarnwell
