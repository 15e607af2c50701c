/*
 * Builds in memory the text files through which a door shows and searches one table, and writes
 * none of them to disk. makeDoorFiles first makes the configuration, drop, definition and title
 * files, then has layOut place the fields on the 22 rows once, for each layout file to reuse. What
 * follows depends on the count of searches: one screen and one layout, or a menu with a screen and
 * a layout for each search. A search is known throughout by its position, from 1, in the list
 * searchEntriesOf gives, so menu, title, screens and file names agree on it.
 */
#include "makedb/door_files.h"

#include <algorithm>
#include <vector>

#include "common/basic_text.h"
#include "doorfiles/config_file.h"
#include "doorfiles/definition_file.h"
#include "doorfiles/search_files.h"
#include "doorfiles/search_table.h"

namespace tarnwell {

namespace {

// Rows 1 and 2 of a layout hold its heading and the rule under it, which layoutFile writes, so
// fields start at row 3.
constexpr int kFirstFieldRow = 3;
constexpr int kLastFieldRow = 22;
constexpr int kLastColumn = 77;
constexpr int kBoxColumn = 10;
constexpr int kBoxWidth = 61;  // columns 10 to 70
// The menu's box takes rows 2 to 4 and row 5 stays blank; a box that moves or grows must move this
// row too.
constexpr int kMenuFirstRow = 6;

// Each item ends in CR LF, the last one included, so a file never stops in the middle of a line.
std::string lines(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += item + "\r\n";
    return text;
}

// A text safe inside the double quotes of a screen or layout item, and
// plain on any caller's screen: printable ASCII, a double quote made single.
std::string plainText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // One byte in gives one byte out, so widths measured afterwards hold; a character of two
        // bytes in UTF-8 becomes two question marks.
        out += c == '"' ? '\'' : (byte < 32 || byte > 126) ? '?' : c;
    }
    return out;
}

// The text goes between the quotes as it is, with no escaping, so it must not hold a double quote
// itself.
std::string item(int row, int column, const std::string& text) {
    return std::to_string(row) + "," + std::to_string(column) + ",\"" + text + "\"";
}

// The table's name as the screens show it: its file name without the
// extension, upper-cased.
std::string tableTitle(const DoorTable& table) {
    std::string name = table.tableFile;
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "A.B.DBF" gives "A.B". A name whose only dot comes first is
    // kept whole, as cutting there would leave an empty title.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return plainText(upperCase(name));
}

// Field numbers count from 1 here, as in the indexes, the layouts and keywordField, while the
// vector counts from 0; `field` must be at least 1.
std::string fieldName(const DoorTable& table, int field) {
    return table.fields[size_t(field - 1)].name;
}

// The list depends only on how many indexes there are and which field has the keywords. It is
// asked for anew at each use instead of being kept, so the callers share no state.
std::vector<SearchEntry> searchEntriesOf(const DoorTable& table) {
    return searchEntries({int(table.indexes.size()), table.keywordField});
}

int searchCount(const DoorTable& table) {
    return int(searchEntriesOf(table).size());
}

// The field the menu and title names of `entry` show: its name.
std::string namedField(const DoorTable& table, const SearchEntry& entry) {
    // entry.topic is read only for a search by key, where it is the index's number from 1; a
    // keyword search takes its field from the table instead.
    switch (entry.type->names) {
        case NamedField::TopicKey:
            return fieldName(table, table.indexes[size_t(entry.topic - 1)].field);
        case NamedField::KeywordField:
            return fieldName(table, table.keywordField);
    }
    return {};
}

// What search k (from 1) is called in the menu and on its screen.
std::string searchName(const DoorTable& table, int search) {
    // `search` must lie between 1 and searchCount(table), as the position is not checked.
    const SearchEntry entry = searchEntriesOf(table)[size_t(search - 1)];
    return entry.type->menuName.with(namedField(table, entry));
}

// What search k (from 1) is called in the title's list of searches.
std::string titleName(const DoorTable& table, int search) {
    const SearchEntry entry = searchEntriesOf(table)[size_t(search - 1)];
    return entry.type->titleName.with(namedField(table, entry));
}

// The three lines of a box at rows `row` to `row` + 2 around `title`.
std::vector<std::string> box(int row, const std::string& title) {
    const std::string rule = "+" + std::string(kBoxWidth - 2, '-') + "+";
    // The title is cut to 55 characters and the middle filled up to 59; with a bar on each side
    // that makes the 61 of the rule, so the right edge lines up whatever the title's length.
    std::string middle = "  " + title.substr(0, kBoxWidth - 6);
    middle.resize(kBoxWidth - 2, ' ');
    return {item(row, kBoxColumn, rule), item(row + 1, kBoxColumn, "|" + middle + "|"),
            item(row + 2, kBoxColumn, rule)};
}

std::string tarnwellDef(const DoorTable& table) {
    // The file names are the same constants makeDoorFiles names its files by, so the two cannot
    // drift apart. The only value taken from the table is its number of indexes.
    return lines({"Local", "Sysop", kDoorDropFile, "COM0", "The Local Board", kDoorDefinitionFile,
                  kDoorTitleFile, std::to_string(table.indexes.size()), kDoorMenuFile,
                  kDoorLayoutFile, "5", "60", "0"});
}

std::string dropFile() {
    return lines({"THE LOCAL BOARD", "LOCAL", "SYSOP", "COM0", "0 BAUD,N,8,1", "0", "LOCAL",
                  "CALLER", "Local", "2", "100", "60"});
}

std::string definitionFile(const DoorTable& table) {
    // The order is the table's file, its index files in index order, then a line for each field in
    // field order. Fields are not named here, so their place alone tells them apart.
    std::vector<std::string> out{table.tableFile};
    for (const DoorTable::Index& index : table.indexes) out.push_back(index.file);
    for (size_t k = 0; k < table.fields.size(); ++k) {
        // The keyword field is written with the keyword type whatever its own type letter is; the
        // other fields get their type from that letter.
        const FieldType type = int(k + 1) == table.keywordField
                                   ? FieldType::Keyword
                                   : fieldTypeOf(std::string(1, table.fields[k].type));
        out.push_back(std::to_string(static_cast<int>(type)) + ",0,0");
    }
    return lines(out);
}

// Splits `words` into lines of at most `width` characters.
std::vector<std::string> wrapWords(const std::string& words, size_t width) {
    std::vector<std::string> out;
    std::string line;
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        // A word longer than a whole line loses its tail rather than being carried over, which
        // keeps each line within `width`.
        const std::string word = words.substr(start, end - start).substr(0, width);
        // The 1 is the blank before the word. With a width of 10, "aaaa" and "bbbbb" share a line
        // (4 + 1 + 5 = 10), and a following "cc" starts the next.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

std::string titleFile(const DoorTable& table) {
    const size_t inner = kBoxWidth - 6;
    // This file has no row and column items, so the box is moved right with blanks: nine of them
    // put its edge at column 10, where the screens have theirs.
    const std::string indent(kBoxColumn - 1, ' ');
    const std::string rule = indent + "+" + std::string(kBoxWidth - 2, '-') + "+";
    const auto row = [&](const std::string& text) {
        std::string middle = "  " + text;
        middle.resize(kBoxWidth - 2, ' ');
        return indent + "|" + middle + "|";
    };
    std::vector<std::string> out{rule, row(""), row(tableTitle(table).substr(0, inner)), row("")};
    const std::string records = countOf(table.records, "record", "records") + ", " +
                                countOf(table.fields.size(), "field", "fields");
    out.push_back(row(records));
    std::string searches = "Look records up";
    for (int k = 1; k <= searchCount(table); ++k) {
        // The first search is tested before the last, so a single one gets a plain blank and no
        // "or". Three read as "Look records up A, B or C."
        searches += (k == 1 ? " " : k == searchCount(table) ? " or " : ", ") + titleName(table, k);
    }
    searches += ".";
    for (const std::string& piece : wrapWords(searches, inner)) {
        // Five lines are out before the searches, so at most eleven lines of them are kept; with
        // the blank row and the rule below, the title stays within 18 lines. A longer list is cut
        // here without a note.
        if (out.size() >= 16) break;
        out.push_back(row(piece));
    }
    out.push_back(row(""));
    out.push_back(rule);
    return lines(out);
}

std::string menuFile(const DoorTable& table) {
    std::vector<std::string> out = box(2, tableTitle(table) + ": choose a search");
    const int count = searchCount(table);
    const int rows = kLastFieldRow - kMenuFirstRow + 1;
    // Rounds up: the 17 rows from 6 to 22 hold 17 searches, so 18 of them need a second column.
    const int columns = (count + rows - 1) / rows;
    // Up to eight searches stand on every other row, the eighth at row 6 + 7 * 2 = 20. More than
    // that are set row by row, which the column count above relies on.
    const int step = count <= 8 ? 2 : 1;
    const int width = columns <= 1 ? 60 : 76 / columns;
    for (int k = 1; k <= count; ++k) {
        const int column = (k - 1) / rows;
        const int row = kMenuFirstRow + ((k - 1) % rows) * step;
        // With 20 searches there are two columns of width 38, at 3 and 41, and search 18 opens the
        // second one at row 6. The text is cut one short of the width to keep a blank between
        // columns.
        const int at = columns <= 1 ? 22 : 3 + column * width;
        const std::string text = std::to_string(k) + ".  " + searchName(table, k);
        out.push_back(item(row, at, text.substr(0, size_t(width - 1))));
    }
    return lines(out);
}

// The screen of search k (from 1), the search of a topic's key: a box, a
// hint, and the prompt the key is typed behind.
std::string keyScreen(const DoorTable& table, int search, int topic) {
    // `topic` picks the index, and through it the field; `search` serves only for the name in the
    // box.
    const DoorTable::Index& index = table.indexes[size_t(topic - 1)];
    const std::string name = fieldName(table, index.field);
    const char type = table.fields[size_t(index.field - 1)].type;
    std::vector<std::string> out =
        box(3, tableTitle(table) + ": find " + searchName(table, search));
    // The type is looked at before the case, so anyCase changes the hint only for a field that is
    // neither a number nor a date.
    const char* hint = type == 'N'     ? "Type a number: the first record of it or above is shown."
                       : type == 'D'   ? "Type a date as YYYYMMDD, or its first digits (1990)."
                       : index.anyCase ? "Type it, or its first letters; capitals do not matter."
                                       : "Type it, or its first letters, as the records write it.";
    out.push_back(item(8, 16, hint));
    out.push_back(item(9, 16, "Just press Enter to start at the first in order."));
    out.push_back(item(10, 16, "Then step through with (N)ext and (P)revious."));
    out.push_back(item(13, 16, name + ": "));
    return lines(out);
}

std::string keywordScreen(const DoorTable& table) {
    const std::string name = fieldName(table, table.keywordField);
    std::vector<std::string> out = box(3, tableTitle(table) + ": search the words in " + name);
    out.push_back(item(7, 14, "Type one or two words to look for in " + name + "."));
    out.push_back(item(8, 14, "Any part of a word matches, in capitals or not."));
    return lines(out);
}

// The screen of search k (from 1), in its row's form.
std::string searchScreen(const DoorTable& table, int search) {
    const SearchEntry entry = searchEntriesOf(table)[size_t(search - 1)];
    switch (entry.type->screen) {
        case SearchScreenForm::KeyPrompt:
            return keyScreen(table, search, entry.topic);
        case SearchScreenForm::KeywordPrompts:
            return keywordScreen(table);
    }
    return {};
}

// What a field shows at most: its stored width (a date as MM/DD/YY).
int shownWidth(const FieldSpec& field) { return field.type == 'D' ? 8 : field.width; }

// Rows a field's text takes at `column` behind a label of `label` places.
int rowsFor(const FieldSpec& field, int column, int label) {
    // The first row holds the label and the start of the text, the rows after it only text, set in
    // under the label. At column 2, with a label of 12 and a width of 200, the first row has 76
    // places and later ones 64: 1 + (212 - 76 + 63) / 64 = 4 rows.
    const int length = label + shownWidth(field);
    const int first = kLastColumn + 1 - column;
    if (length <= first) return 1;
    const int more = std::max(kLastColumn + 1 - column - label, 1);
    return 1 + (length - first + more - 1) / more;
}

// Where each field of a layout goes.
struct Placed {
    int field = 0;  // from 1
    int row = 0;
    int column = 0;
};

struct Layout {
    std::vector<Placed> placed;
    std::vector<int> leftOut;  // fields, from 1
};

// Lays out the fields that are not memos from row kFirstFieldRow on: one to
// a row at column 2, or, when they take more rows than `rows`, the short
// ones two to a row (columns 2 and 41). Empty when they do not fit.
std::vector<Placed> layFields(const DoorTable& table, const std::vector<int>& fields, int label,
                              bool twoToARow, int rows) {
    std::vector<Placed> placed;
    int row = kFirstFieldRow;
    const int last = kFirstFieldRow + rows - 1;
    // Measured at column 41, the tighter place with 37 columns against 76, so a field that passes
    // fits in either half of a row.
    const auto narrow = [&](int f) { return rowsFor(table.fields[size_t(f - 1)], 41, label) == 1; };
    for (size_t k = 0; k < fields.size(); ++k) {
        const int f = fields[k];
        const int taken = rowsFor(table.fields[size_t(f - 1)], 2, label);
        // Only neighbours are paired, which keeps the fields in order: a short field followed by a
        // long one gets a row to itself.
        if (twoToARow && narrow(f) && k + 1 < fields.size() && narrow(fields[k + 1])) {
            if (row > last) return {};
            placed.push_back({f, row, 2});
            placed.push_back({fields[k + 1], row, 41});
            ++k;
            ++row;
            continue;
        }
        // One field that does not fit empties the whole result, so the caller never gets part of a
        // layout.
        if (row + taken - 1 > last) return {};
        placed.push_back({f, row, 2});
        row += taken;
    }
    return placed;
}

int nextRow(const DoorTable& table, const std::vector<Placed>& placed, int label) {
    int row = kFirstFieldRow;
    for (const Placed& p : placed) {
        // The lowest row taken by any field counts, as a field may run over several rows and two
        // may share one.
        row = std::max(row, p.row + rowsFor(table.fields[size_t(p.field - 1)], p.column, label));
    }
    return row;
}

Layout layOut(const DoorTable& table, int label) {
    std::vector<int> plain, memos;
    for (size_t k = 0; k < table.fields.size(); ++k) {
        (table.fields[k].type == 'M' ? memos : plain).push_back(int(k + 1));
    }
    const int allRows = kLastFieldRow - kFirstFieldRow + 1;
    Layout layout;
    while (true) {
        // Each memo takes a row at least, after a blank row.
        const int memoRows = memos.empty() ? 0 : int(memos.size()) + (plain.empty() ? 0 : 1);
        // The memos' rows are set aside first, so the other fields are fitted into what remains.
        // With two memos and other fields that is 20 - 3 = 17 rows.
        const int rows = allRows - memoRows;
        if (rows >= 0) {
            std::vector<Placed> placed = layFields(table, plain, label, false, rows);
            if (placed.empty() && !plain.empty()) placed = layFields(table, plain, label, true, rows);
            // An empty result means "does not fit" only when there were fields to place. Each
            // round without a fit drops one field, and with none left this holds, so the loop
            // ends.
            if (!placed.empty() || plain.empty()) {
                layout.placed = placed;
                break;
            }
        }
        // Too many: the last field that is not a memo goes, then memos.
        if (!plain.empty()) {
            // The other fields are all given up before the first memo is, so memos are dropped
            // only when more than 20 of them stand alone.
            layout.leftOut.insert(layout.leftOut.begin(), plain.back());
            plain.pop_back();
        } else {
            layout.leftOut.insert(layout.leftOut.begin(), memos.back());
            memos.pop_back();
        }
    }
    // The memos share the rows left, in order, below the other fields.
    int row = plain.empty() ? kFirstFieldRow : nextRow(table, layout.placed, label) + 1;
    // The rows set aside above leave at least one for each memo. If the other fields end at row
    // 10, the memos start at 12 with 11 rows left: two get 5 each, at rows 12 and 17.
    const int left = kLastFieldRow - row + 1;
    const int each = memos.empty() ? 0 : std::max(left / int(memos.size()), 1);
    for (const int memo : memos) {
        layout.placed.push_back({memo, row, 2});
        row += each;
    }
    // Memos and other fields were dropped in separate runs, so sorting brings their numbers back
    // to table order for the note.
    std::sort(layout.leftOut.begin(), layout.leftOut.end());
    return layout;
}

int labelWidth(const DoorTable& table) {
    size_t longest = 1;
    for (const FieldSpec& field : table.fields) longest = std::max(longest, field.name.size());
    // The 2 is for the colon and at least one blank after the longest name, so the values line up
    // behind the labels.
    return int(longest) + 2;
}

std::string layoutFile(const DoorTable& table, const Layout& layout, int search) {
    const int label = labelWidth(table);
    std::string heading = tableTitle(table);
    // Search 0 stands for a layout with no menu before it, whose heading is the table's name
    // alone.
    if (search > 0) heading += " - " + searchName(table, search);
    // Both lines are given field number 0, as they belong to no field, and are at most 76 wide,
    // which from column 2 ends at column 77.
    std::vector<std::string> out{"0,1,2,\"" + heading.substr(0, 76) + "\"",
                                 "0,2,2,\"" + std::string(76, '-') + "\""};
    for (const Placed& p : layout.placed) {
        std::string name = fieldName(table, p.field) + ":";
        name.resize(size_t(label), ' ');
        out.push_back(std::to_string(p.field) + "," + std::to_string(p.row) + "," +
                      std::to_string(p.column) + ",\"" + name + "\"");
    }
    return lines(out);
}

}  // namespace

std::vector<DoorFile> makeDoorFiles(const DoorTable& table, std::vector<std::string>& notes) {
    std::vector<DoorFile> files{{kConfigFileName, tarnwellDef(table)},
                                {kDoorDropFile, dropFile()},
                                {kDoorDefinitionFile, definitionFile(table)},
                                {kDoorTitleFile, titleFile(table)}};
    // Placing the fields does not depend on the search, so one layout serves them all and the note
    // on fields left out is made once.
    const Layout layout = layOut(table, labelWidth(table));
    if (!layout.leftOut.empty()) {
        std::string names;
        for (const int f : layout.leftOut) names += (names.empty() ? "" : ", ") + fieldName(table, f);
        notes.push_back("the layouts have no room for " + names +
                        (layout.leftOut.size() == 1 ? " (rows 1 to 22 are full); it is"
                                                    : " (rows 1 to 22 are full); they are") +
                        " left out");
    }
    const int count = searchCount(table);
    if (count <= 1) {
        // No menu: the only search uses the menu's screen and layout files.
        files.push_back(
            {kDoorMenuFile, count == 1 ? searchScreen(table, 1) : keywordScreen(table)});
        files.push_back({kDoorLayoutFile, layoutFile(table, layout, 0)});
        return files;
    }
    files.push_back({kDoorMenuFile, menuFile(table)});
    for (int k = 1; k <= count; ++k) {
        // The number that forms the file names is the one the menu prints before the search, so
        // both must come from the same count.
        const std::string answer = std::to_string(k);
        files.push_back({searchFileName(kDoorMenuFile, answer), searchScreen(table, k)});
        files.push_back({searchFileName(kDoorLayoutFile, answer), layoutFile(table, layout, k)});
    }
    return files;
}

}  // namespace tarnwell
