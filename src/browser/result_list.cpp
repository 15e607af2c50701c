/*
 * Pages through the index of a chosen search and returns the screen that comes next. Each page
 * walks the index one entry at a time, reads the record found there and prints a numbered row,
 * keeping the entry's key in a Page. A typed row number is turned back into a record by seeking
 * that key again. The position lives in door.browse and carries over from page to page, so the
 * caller must already stand on a found record.
 */
#include "browser/result_list.h"

#include <algorithm>
#include <array>

#include "browser/browse.h"
#include "browser/database_damage.h"
#include "browser/record_view.h"
#include "browser/screen_file.h"
#include "common/basic_text.h"
#include "errors/exits.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace tarnwell {

namespace {

struct Page {
    // One slot more than the rows, so a row number is its own index; slot 0 stays empty.
    std::array<std::string, kPageRows + 1> keys;  // rows 1 to 18
    bool endOfIndex = false;
};

// The record's first fields, full width, as shown; dates as MM/DD/YY. A
// field the table lacks gives an empty text; a record that cannot be read
// is a damaged database (the search's index led to it).
std::vector<std::string> rowFieldTexts(Door& door, const ChosenSearch& search, int fieldCount) {
    const int table = door.database.tableHandle;
    std::string record;
    // The read is judged before any field is taken, because the fields are cut out of this buffer.
    shownRecordStatus(door, door.dbase.ReadRecord(table, door.browse.currentRecord, record),
                      door.browse.currentRecord, search.indexHandle);
    std::vector<std::string> texts;
    for (int field = 1; field <= fieldCount; ++field) {
        std::string text;
        door.dbase.GetField(table, field, record, text);
        text = shownFieldText(text);
        if (door.fields.typeCode[field] == FieldType::Date) text = formatDate(text);
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string rowNumber(int row) {
    return (row < 10 ? "0" : "") + std::to_string(row);
}

// Moves to the row's index entry; false when the index has no more entries.
// The list's first row is the record the browse stands on; `continues`
// says that it has been taken.
bool takeRowEntry(Door& door, const ChosenSearch& search, Page& page, int row, bool& continues) {
    // Only the first row of the first page takes the standing entry. Later pages find continues
    // set, so their row 1 steps one entry on from row 18 of the page before.
    BrowseState& browse = door.browse;
    if (!continues) {
        continues = true;
        page.keys[1] = browse.currentKey;
        return true;
    }
    const int index = search.indexHandle;
    const int status = indexStatus(
        door, door.dbase.IndexMove(index, browse.workKey, +1, browse.currentRecord), index);
    page.keys[row] = browse.workKey;
    return status == 0;
}

Page buildPage(Door& door, const ChosenSearch& search, bool& continues) {
    Page page;
    clearScreen(door);
    // The layout's line count sets how many fields a row tries, held between 0 and
    // kMostListFields: a count of 14 gives 10.
    const int fieldCount = std::min(std::max(door.browse.layoutLineCount, 0), kMostListFields);
    for (int row = 1; row <= kPageRows; ++row) {
        if (!takeRowEntry(door, search, page, row, continues)) {
            printLine(door, "End of File encountered <Please press return>.");
            readLine(door);
            page.endOfIndex = true;
            break;
        }
        printAt(door, row, 1,
                rowNumber(row) + resultRowText(rowFieldTexts(door, search, fieldCount)));
    }
    return page;
}

void printCentred(Door& door, int row, std::string_view text) {
    printAt(door, row, centredColumn(40, text.size()), text);
}

Screen openRow(Door& door, const ChosenSearch& search, Page& page, int row) {
    clearScreen(door);
    BrowseState& browse = door.browse;
    // Listing has moved the browse to the page's last entry, so the chosen row is sought again by
    // its key.
    double recordNumber = browse.currentRecord;
    const int index = search.indexHandle;
    const int status =
        indexStatus(door, door.dbase.IndexMove(index, page.keys[row], 0, recordNumber), index);
    browse.currentRecord = recordNumber;
    browse.currentKey = page.keys[row];
    if (status != 0) return Screen::SearchMenu;
    return Screen::BrowseRecord;
}

}  // namespace

std::string resultRowText(const std::vector<std::string>& fieldTexts) {
    std::string row = " ";
    for (const std::string& text : fieldTexts) {
        // Texts of 40, 40 and 20 characters: the first makes the row 42 long, the second would
        // reach 82 and is left out, the third still fits.
        if (row.size() + text.size() < 79) row += text + " ";
    }
    return row;
}

Screen resultList(Door& door, const ChosenSearch& search) {
    // Declared outside the page loop, so that a new page goes on where the last one ended.
    bool continues = false;  // the first row has been taken
    for (;;) {
        Page page = buildPage(door, search, continues);
        for (;;) {
            printCentred(door, 22, "Enter Record # to display, <Enter> to Continue,");
            printCentred(door, 23, "(N)ew search, or (Q)uit the database: ");
            const std::string typed = readLine(door);
            const std::string answer = trimBlanks(upperCase(typed));
            const char choice = choiceOf(answer);
            if (choice == 'Q') returnToBoard(door);
            if (choice == 'N') {
                clearScreen(door);
                return Screen::SearchMenu;
            }
            // Enter leaves only the inner loop, which builds the next page; once the index has
            // ended, no further page is built.
            if (answer.empty() && !page.endOfIndex) break;
            const int row = roundToInt(numericValue(typed));
            if (row >= 1 && row <= kPageRows) return openRow(door, search, page, row);
        }
    }
}

}  // namespace tarnwell
